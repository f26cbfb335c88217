/*
 * Supplies the grid's in-place cell editors as a styled item delegate. createEditor picks a combo
 * box, a spin edit or a time line edit from the model's column kind, and tags the widget with its
 * field and kind as dynamic properties that every later call reads back. Values reach the model
 * only through EndEdit: it asks the model for a refusal, then sets FCommitting so that
 * setModelData writes once. Key presses in the editors are filtered here and turned into queued
 * requests to the host grid. Focus loss is swallowed, so leaving a cell stores nothing.
 */
#include "app/TagCellEditors.h"

#include "app/ACSimpleCapitalizer.h"
#include "app/ContentCacheManager.h"
#include "app/TagEditorModel.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "uikit/DRVSpinEditXP.h"
#include "uikit/GlyphExtents.h"
#include "uikit/UISeams.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

// Property names set on each editor widget, so the delegate needs no map from editor to field or
// kind.
constexpr char kFieldProperty[] = "vlkField";
constexpr char kKindProperty[] = "vlkKind";

// Null when the index belongs to another model; createEditor and EndEdit then return at once.
const TTagEditorModel* gridModel(const QModelIndex& AIndex)
{
    return qobject_cast<const TTagEditorModel*>(AIndex.model());
}

// A critical box with an empty caption and one OK button.
void refuse(QWidget* AParent, const QString& AText)
{
    vlk::ui::ShowMessageBox(AParent, QString(), AText, QMessageBox::Critical, QMessageBox::Ok);
}

// The kind that createEditor stored on the widget.
TVTEditNodeType kindOf(const QWidget* AEditor)
{
    return TVTEditNodeType(AEditor->property(kKindProperty).toInt());
}

} // namespace

TPropertyEditLink::TPropertyEditLink(TCellEditorHost* AHost, QObject* AParent)
    : QStyledItemDelegate(AParent)
    , FHost(AHost)
{
}

QSize TPropertyEditLink::sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
{
    QSize size = QStyledItemDelegate::sizeHint(AOption, AIndex);
    // Takes the base delegate's hint and only ever raises its height to RowHeight.
    size.setHeight(std::max(size.height(), RowHeight(AOption.font)));
    return size;
}

int TPropertyEditLink::RowHeight(const QFont& AFont)
{
    constexpr int kPadding = 1;
    // One pixel above and one below the whole glyph line: a 16-pixel line gives an 18-pixel row.
    return vlk::ui::WholeGlyphLineHeight(AFont) + 2 * kPadding;
}

QString TPropertyEditLink::TimeEditorText(double ASeconds)
{
    return TTagEditorModel::TimeText(ASeconds);
}

double TPropertyEditLink::ReadTimeText(const QString& AText)
{
    // A fraction is a decimal fraction: ".7" is 700 ms, as a person reads it.
    QString text = AText.trimmed();
    // The fraction is padded or cut to three digits: "1:02.7" becomes "1:02.700" and "1:02.12345"
    // becomes "1:02.123". Text without a dot passes unchanged.
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0) {
        QString fraction = text.mid(dot + 1).left(3);
        while (fraction.size() < 3)
            fraction += u'0';
        text = text.left(dot + 1) + fraction;
    }
    return TDRVClassHelper::GetResultingTimeMS(text);
}

QString TPropertyEditLink::StepTimeText(const QString& AText, bool AUp)
{
    // Adds or subtracts 0.1 from the value ReadTimeText returns; a negative result is clamped to 0
    // before formatting, so stepping down from 0.05 gives 0.
    const double value = ReadTimeText(AText) + (AUp ? 0.1 : -0.1);
    return TDRVClassHelper::TimeStampToStr(value < 0 ? 0.0 : value);
}

QWidget* TPropertyEditLink::createEditor(
    QWidget* AParent, const QStyleOptionViewItem&, const QModelIndex& AIndex) const
{
    const TTagEditorModel* model = gridModel(AIndex);
    if (!model)
        return nullptr;
    // The column's Hint is the field name. It is the key for the remembered values and is stored
    // on the editor for geometry and capitalizing.
    const QString field = model->Columns().at(size_t(AIndex.column())).Hint;
    const TVTEditNodeType kind = model->ColumnKind(AIndex.column());
    QWidget* editor = nullptr;
    QWidget* focusTarget = nullptr;
    // Column kinds other than these three get no editor, so such cells cannot be edited in place.
    switch (kind) {
    case TVTEditNodeType::entText: {
        auto* combo = new QComboBox(AParent);
        combo->setEditable(true);
        // Typed text is not added to the list; the list holds only the content cache's values.
        combo->setInsertPolicy(QComboBox::NoInsert);
        // The field may have no cache item, and then the list stays empty.
        if (const TContentCacheItem* item = TContentCacheManager::GetInstance()->FindCacheItem(field))
            combo->addItems(item->Contents());
        editor = combo;
        focusTarget = combo->lineEdit();
        break;
    }
    case TVTEditNodeType::entValue: {
        auto* spin = new TDRVSpinEditXP(AParent);
        // Four characters and the range 0..9999 agree, so any value that can be typed is in range.
        spin->SetMaxLength(4);
        spin->SetMinValue(0);
        spin->SetMaxValue(9999);
        editor = spin;
        focusTarget = spin->Edit();
        // Focus given to the spin widget goes to its inner edit, which is where keys arrive and
        // where the filter is installed.
        editor->setFocusProxy(focusTarget);
        break;
    }
    case TVTEditNodeType::entMSLength: {
        auto* edit = new QLineEdit(AParent);
        // A colon is required. Up to four minute digits, up to two second digits and an optional
        // dot with up to three digits are allowed: "12:05.5" passes, "12345:00" does not.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{0,4}:\\d{0,2}(\\.\\d{0,3})?")), edit));
        editor = edit;
        // The line edit is itself the editor widget, which the view already filters through this
        // delegate, so it needs no separate focus target.
        break;
    }
    default:
        return nullptr;
    }
    editor->setProperty(kFieldProperty, field);
    editor->setProperty(kKindProperty, int(kind));
    // createEditor is const, but installing the delegate as a filter needs a non-const pointer.
    // For the combo and spin, keys reach these inner edits, not the editor widget.
    if (focusTarget)
        focusTarget->installEventFilter(const_cast<TPropertyEditLink*>(this));
    // The session records the open editor; CloseEditor clears it again.
    if (VLKGlobal)
        VLKGlobal->Session()->SetEditControl(editor);
    return editor;
}

void TPropertyEditLink::setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const
{
    const TTagEditorModel* model = gridModel(AIndex);
    switch (kindOf(AEditor)) {
    case TVTEditNodeType::entText:
        static_cast<QComboBox*>(AEditor)->setEditText(model->DisplayText(AIndex.row(), AIndex.column()));
        break;
    case TVTEditNodeType::entValue:
        // Negative stored values are shown as 0, so the spin never starts outside 0..9999.
        static_cast<TDRVSpinEditXP*>(AEditor)->SetValue(
            std::max(0, model->GetContentIntByID(AIndex.column(), AIndex.row())));
        break;
    case TVTEditNodeType::entMSLength:
        static_cast<QLineEdit*>(AEditor)->setText(
            TimeEditorText(model->GetContentDoubleByID(AIndex.column(), AIndex.row())));
        break;
    default:
        break;
    }
}

void TPropertyEditLink::updateEditorGeometry(
    QWidget* AEditor, const QStyleOptionViewItem& AOption, const QModelIndex&) const
{
    QRect r = AOption.rect;
    // Text editors are widened 4 pixels to the left. Sort-order fields give up 20 pixels on the
    // right.
    if (kindOf(AEditor) == TVTEditNodeType::entText)
        r.setLeft(r.left() - 4);
    if (TVLQTreeHelper::IsSortOrderField(AEditor->property(kFieldProperty).toString()))
        r.setRight(r.right() - 20);
    AEditor->setGeometry(r);
}

void TPropertyEditLink::TypeFirstCharacter(QWidget* AEditor, const QString& AText)
{
    if (kindOf(AEditor) != TVTEditNodeType::entText)
        return;
    auto* combo = static_cast<QComboBox*>(AEditor);
    // Replaces the whole text with the typed character and puts the cursor at the end without
    // selecting, so further typing appends.
    combo->setEditText(AText);
    combo->lineEdit()->end(false);
}

QVariant TPropertyEditLink::editorValue(QWidget* AEditor)
{
    switch (kindOf(AEditor)) {
    case TVTEditNodeType::entText: {
        const QString field = AEditor->property(kFieldProperty).toString();
        // Capitalizes only when a session exists, its capitalizer is on, and the helper lists the
        // field as capitalized.
        const bool capitalize
            = VLKGlobal && VLKGlobal->Session()->UseCapitalizer() && TVLQTreeHelper::IsCapitalized(field);
        return TACSimpleCapitalizer::DoCapitalize(static_cast<QComboBox*>(AEditor)->currentText(), capitalize);
    }
    case TVTEditNodeType::entValue:
        return qint32(static_cast<TDRVSpinEditXP*>(AEditor)->Value());
    case TVTEditNodeType::entMSLength:
        return ReadTimeText(static_cast<QLineEdit*>(AEditor)->text());
    default:
        // An invalid value for unknown kinds; EndEdit treats it as nothing to store.
        return {};
    }
}

void TPropertyEditLink::setModelData(QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const
{
    // Writes only while EndEdit has set FCommitting, so commits from the view through this path
    // store nothing.
    if (FCommitting)
        AModel->setData(AIndex, editorValue(AEditor), Qt::EditRole);
}

bool TPropertyEditLink::EndEdit(QWidget* AEditor, const QModelIndex& AIndex)
{
    // The index only gives a const model; EndEdit needs it writable for MarkCellChanged and
    // setData.
    auto* model = const_cast<TTagEditorModel*>(gridModel(AIndex));
    if (!model || !AEditor)
        return false;
    const QVariant value = editorValue(AEditor);
    if (!value.isValid())
        return false;
    // An empty refusal means the value is accepted. Otherwise the user is shown the text, the cell
    // is marked, and nothing is written; this method closes no editor in either case.
    const QString refusal = model->EditRefusal(AIndex, value);
    if (!refusal.isEmpty()) {
        refuse(AEditor->parentWidget(), refusal);
        model->MarkCellChanged(AIndex.row(), AIndex.column());
        return false;
    }
    // The flag is set only around this call, so the value is written exactly once, here.
    FCommitting = true;
    setModelData(AEditor, model, AIndex);
    FCommitting = false;
    return true;
}

void TPropertyEditLink::CloseEditor(QWidget* AEditor)
{
    // Clears the session's control only if it is still this editor, so closing an old editor
    // leaves a newer one recorded.
    if (VLKGlobal && VLKGlobal->Session()->EditControl() == AEditor)
        VLKGlobal->Session()->SetEditControl(nullptr);
    // NoHint: the view moves to no other cell; moving is the host's job.
    emit closeEditor(AEditor, QAbstractItemDelegate::NoHint);
}

bool TPropertyEditLink::handleKey(QObject* AObject, QKeyEvent* AKey)
{
    const bool shift = AKey->modifiers() & Qt::ShiftModifier;
    const bool ctrl = AKey->modifiers() & Qt::ControlModifier;
    switch (AKey->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter moves to the next row (1), Shift+Enter to the previous row (2), Ctrl+Enter stays
        // (0). Shift wins when both are held.
        const int move = shift ? 2 : (ctrl ? 0 : 1);
        // Queued, so the host runs only after this filter has returned and the event is consumed.
        QMetaObject::invokeMethod(this, [this, move] { FHost->EndEditRequested(move); }, Qt::QueuedConnection);
        return true;
    }
    case Qt::Key_Escape:
        QMetaObject::invokeMethod(this, [this] { FHost->CancelEditRequested(); }, Qt::QueuedConnection);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Shift+Tab usually arrives as Backtab; either one means backwards.
        const bool back = shift || AKey->key() == Qt::Key_Backtab;
        QMetaObject::invokeMethod(this, [this, back] { FHost->TabRequested(back); }, Qt::QueuedConnection);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Only time line edits step on Up and Down; the spin and combo keep these keys for
        // themselves.
        if (auto* edit = qobject_cast<QLineEdit*>(AObject);
            edit && edit->property(kKindProperty).toInt() == int(TVTEditNodeType::entMSLength)) {
            edit->setText(StepTimeText(edit->text(), AKey->key() == Qt::Key_Up));
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TPropertyEditLink::eventFilter(QObject* AObject, QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::KeyPress:
        // The view's own filter on the editor would commit on Enter and Tab; ours decides.
        return handleKey(AObject, static_cast<QKeyEvent*>(AEvent));
    case QEvent::ShortcutOverride: {
        // Copy, Paste and Cut act on the grid's cells while an editor is open.
        auto* key = static_cast<QKeyEvent*>(AEvent);
        // Ignoring the override lets the window's Copy, Paste and Cut shortcuts fire instead of
        // the line edit's own.
        if (key->modifiers() == Qt::ControlModifier
            && (key->key() == Qt::Key_C || key->key() == Qt::Key_V || key->key() == Qt::Key_X)) {
            key->ignore();
            return true;
        }
        // Accepting the override makes these keys arrive as key presses, which handleKey then
        // turns into host requests.
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            key->accept();
            return true;
        }
        return false;
    }
    case QEvent::FocusOut:
        // A focus change ends nothing here; the grid cancels the edit when the cell changes.
        return true;
    default:
        return QStyledItemDelegate::eventFilter(AObject, AEvent);
    }
}

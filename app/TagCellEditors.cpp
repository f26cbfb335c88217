#include "app/TagCellEditors.h"

#include "app/ACSimpleCapitalizer.h"
#include "app/ContentCacheManager.h"
#include "app/TagEditorModel.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "uikit/DRVSpinEditXP.h"
#include "uikit/UISeams.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

namespace {

constexpr char kFieldProperty[] = "vlkField";
constexpr char kKindProperty[] = "vlkKind";

const TTagEditorModel* gridModel(const QModelIndex& AIndex)
{
    return qobject_cast<const TTagEditorModel*>(AIndex.model());
}

QString translated(int AIndex, const char* AFallback)
{
    return VLKGlobal ? VLKGlobal->TM()->MiscString(AIndex) : QString::fromLatin1(AFallback);
}

void refuse(QWidget* AParent, const QString& AText)
{
    vlk::ui::ShowMessageBox(AParent, QString(), AText, QMessageBox::Critical, QMessageBox::Ok);
}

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
    size.setHeight(std::max(size.height(), RowHeight(AOption.font)));
    return size;
}

int TPropertyEditLink::RowHeight(const QFont& AFont)
{
    constexpr int kPadding = 1;
    const QFontMetricsF metrics(AFont);
    const QRectF ink = metrics.boundingRect(QStringLiteral("\u00C5\u00C9\u00D6\u00C2\u00C7\u0160gjpqy|"));
    // The line is centred in the row, so the larger overshoot is kept free on both sides.
    const qreal overshoot
        = std::max({ qreal(0), -ink.top() - metrics.ascent(), ink.bottom() - metrics.descent() });
    return int(std::ceil(metrics.ascent() + metrics.descent() + 2 * overshoot)) + 2 * kPadding;
}

QString TPropertyEditLink::TimeEditorText(double ASeconds)
{
    return TTagEditorModel::TimeText(ASeconds);
}

double TPropertyEditLink::ReadTimeText(const QString& AText)
{
    // A fraction is a decimal fraction: ".7" is 700 ms, as a person reads it.
    QString text = AText.trimmed();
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
    const double value = ReadTimeText(AText) + (AUp ? 0.1 : -0.1);
    return TDRVClassHelper::TimeStampToStr(value < 0 ? 0.0 : value);
}

QWidget* TPropertyEditLink::createEditor(
    QWidget* AParent, const QStyleOptionViewItem&, const QModelIndex& AIndex) const
{
    const TTagEditorModel* model = gridModel(AIndex);
    if (!model)
        return nullptr;
    const QString field = model->Columns().at(size_t(AIndex.column())).Hint;
    const TVTEditNodeType kind = model->ColumnKind(AIndex.column());
    QWidget* editor = nullptr;
    QWidget* focusTarget = nullptr;
    switch (kind) {
    case TVTEditNodeType::entText: {
        auto* combo = new QComboBox(AParent);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        if (const TContentCacheItem* item = TContentCacheManager::GetInstance()->FindCacheItem(field))
            combo->addItems(item->Contents());
        editor = combo;
        focusTarget = combo->lineEdit();
        break;
    }
    case TVTEditNodeType::entValue: {
        auto* spin = new TDRVSpinEditXP(AParent);
        spin->SetMaxLength(4);
        spin->SetMinValue(0);
        spin->SetMaxValue(9999);
        editor = spin;
        focusTarget = spin->Edit();
        editor->setFocusProxy(focusTarget);
        break;
    }
    case TVTEditNodeType::entMSLength: {
        auto* edit = new QLineEdit(AParent);
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{0,4}:\\d{0,2}(\\.\\d{0,3})?")), edit));
        editor = edit;
        break;
    }
    default:
        return nullptr;
    }
    editor->setProperty(kFieldProperty, field);
    editor->setProperty(kKindProperty, int(kind));
    if (focusTarget)
        focusTarget->installEventFilter(const_cast<TPropertyEditLink*>(this));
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
    combo->setEditText(AText);
    combo->lineEdit()->end(false);
}

bool TPropertyEditLink::EndEdit(QWidget* AEditor, const QModelIndex& AIndex)
{
    auto* model = const_cast<TTagEditorModel*>(gridModel(AIndex));
    if (!model || !AEditor)
        return false;
    const int row = AIndex.row();
    const int column = AIndex.column();
    const QString field = AEditor->property(kFieldProperty).toString();
    switch (kindOf(AEditor)) {
    case TVTEditNodeType::entText: {
        const bool capitalize
            = VLKGlobal && VLKGlobal->Session()->UseCapitalizer() && TVLQTreeHelper::IsCapitalized(field);
        model->WriteCell(row, column,
            TACSimpleCapitalizer::DoCapitalize(static_cast<QComboBox*>(AEditor)->currentText(), capitalize));
        return true;
    }
    case TVTEditNodeType::entValue:
        model->WriteCell(row, column, qint32(static_cast<TDRVSpinEditXP*>(AEditor)->Value()));
        return true;
    case TVTEditNodeType::entMSLength: {
        const double seconds = ReadTimeText(static_cast<QLineEdit*>(AEditor)->text());
        const double total = VLKGlobal ? VLKGlobal->Session()->TotalLength() : 0.0;
        // Compared with the full-precision length: a time in the last partial second is inside.
        if (seconds > total + 1e-9) {
            refuse(AEditor->parentWidget(), translated(56, "The time lies beyond the end of the file."));
            model->MarkCellChanged(row, column);
            return false;
        }
        const bool isEnd = field == QLatin1String("cn_endofs");
        const bool isStart = field == QLatin1String("cn_startofs");
        const double start = model->GetContentDouble(QStringLiteral("cn_startofs"), row);
        const double end = model->GetContentDouble(QStringLiteral("cn_endofs"), row);
        if ((isEnd && seconds <= start) || (isStart && end > 0 && end <= seconds)) {
            refuse(AEditor->parentWidget(),
                translated(900, "The end of a track must lie after its start."));
            model->MarkCellChanged(row, column);
            return false;
        }
        model->WriteCell(row, column, seconds > 0 ? TCellValue(seconds) : TCellValue());
        return true;
    }
    default:
        return false;
    }
}

void TPropertyEditLink::CloseEditor(QWidget* AEditor)
{
    if (VLKGlobal && VLKGlobal->Session()->EditControl() == AEditor)
        VLKGlobal->Session()->SetEditControl(nullptr);
    emit closeEditor(AEditor, QAbstractItemDelegate::NoHint);
}

bool TPropertyEditLink::handleKey(QObject* AObject, QKeyEvent* AKey)
{
    const bool shift = AKey->modifiers() & Qt::ShiftModifier;
    const bool ctrl = AKey->modifiers() & Qt::ControlModifier;
    switch (AKey->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int move = shift ? 2 : (ctrl ? 0 : 1);
        QMetaObject::invokeMethod(this, [this, move] { FHost->EndEditRequested(move); }, Qt::QueuedConnection);
        return true;
    }
    case Qt::Key_Escape:
        QMetaObject::invokeMethod(this, [this] { FHost->CancelEditRequested(); }, Qt::QueuedConnection);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const bool back = shift || AKey->key() == Qt::Key_Backtab;
        QMetaObject::invokeMethod(this, [this, back] { FHost->TabRequested(back); }, Qt::QueuedConnection);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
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
        if (key->modifiers() == Qt::ControlModifier
            && (key->key() == Qt::Key_C || key->key() == Qt::Key_V || key->key() == Qt::Key_X)) {
            key->ignore();
            return true;
        }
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

/*
 * Routes message boxes, file dialogs and the beep through replaceable std::function handlers. Each
 * handler lives in a function-local static that is created on first use and shared by all callers;
 * when it holds a target, the public function calls it, and otherwise it falls back to Qt. The
 * setters swap in a new handler with std::exchange. The four file-dialog short forms all build a
 * FileDialogRequest and go through ShowFileDialog, so one handler answers them all.
 */
#include "uikit/UISeams.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QTextBoundaryFinder>

#include <algorithm>

#include <utility>

namespace vlk::ui {

namespace {

MessageBoxHandler& messageBoxHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

FileDialogHandler& fileDialogHandler()
{
    static FileDialogHandler handler;
    return handler;
}

BeepHandler& beepHandler()
{
    static BeepHandler handler;
    return handler;
}

// QLabel wraps only between words, so a word wider than the box (a time of 400 digits, a path
// without blanks) would run past its right edge. Such a word gets a chance to break after each of
// its characters; the words that fit a line keep theirs.
QString breakLongWords(const QString& AText, const QFontMetrics& AMetrics, int AWidth)
{
    QString result;
    result.reserve(AText.size());
    qsizetype at = 0;
    while (at < AText.size()) {
        qsizetype end = at;
        // A word is a run of non-space characters. The spaces after it are copied unchanged below,
        // so only overlong words change.
        while (end < AText.size() && !AText.at(end).isSpace())
            ++end;
        const QString word = AText.mid(at, end - at);
        if (AMetrics.horizontalAdvance(word) <= AWidth) {
            result += word;
        } else {
            // Breaking at grapheme boundaries keeps a letter with its accents, and a surrogate
            // pair, together.
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
            qsizetype from = 0;
            // toNextBoundary() returns -1 past the end, which stops the loop. Example: "abc" that
            // is too wide becomes a, U+200B, b, U+200B, c; U+200B is an invisible zero-width space
            // at which QLabel may break a line.
            for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
                if (from > 0)
                    result += QChar(0x200B);
                result += QStringView(word).mid(from, next - from);
                from = next;
            }
        }
        for (at = end; at < AText.size() && AText.at(at).isSpace(); ++at)
            result += AText.at(at);
    }
    return result;
}

int realMessageBox(const MessageBoxRequest& r)
{
    // The text is left empty here and set below, because wrapping it needs the box's own font and
    // style.
    QMessageBox box(r.icon, r.caption, QString(), r.buttons, r.parent);
    // Messages carry names from files and sheets: they are never read as markup.
    box.setTextFormat(Qt::PlainText);
    // A box whose text wraps is at least half the screen wide, or 500 pixels; a word as wide as
    // what is left of that beside the icon fits on a line of its own.
    const QScreen* screen = r.parent ? r.parent->screen() : QGuiApplication::primaryScreen();
    const int narrowest = screen ? std::min(screen->availableGeometry().width() / 2, 500) : 500;
    const int icon = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    // Example: a 1920-pixel screen gives min(960, 500) = 500, and a 32-pixel icon leaves 500 - 64
    // = 436 pixels per word. The floor of one icon width keeps the limit positive on a narrow
    // screen.
    box.setText(breakLongWords(r.text, box.fontMetrics(), std::max(narrowest - 2 * icon, icon)));
    if (r.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(r.defaultButton);
    // exec() returns the StandardButton pressed, as a MessageBoxHandler answers.
    return box.exec();
}

QStringList realFileDialog(const FileDialogRequest& r)
{
    switch (r.kind) {
    case FileDialogKind::OpenFile: {
        const QString name = QFileDialog::getOpenFileName(r.parent, r.caption, r.directory, r.filter, r.selectedFilter);
        // A cancelled dialog gives an empty name; mapping it to an empty list keeps one rule for
        // every kind: empty means cancelled.
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    case FileDialogKind::OpenFiles:
        return QFileDialog::getOpenFileNames(r.parent, r.caption, r.directory, r.filter, r.selectedFilter);
    case FileDialogKind::SaveFile: {
        const QString name = QFileDialog::getSaveFileName(r.parent, r.caption, r.directory, r.filter, r.selectedFilter);
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    case FileDialogKind::PickFolder: {
        // Folders take no filter, so r.filter and r.selectedFilter are not passed.
        const QString name = QFileDialog::getExistingDirectory(r.parent, r.caption, r.directory);
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    }
    // This is reached only for a kind outside the enumerators, and it reads as a cancel.
    return {};
}

QString firstOf(const QStringList& AList)
{
    return AList.isEmpty() ? QString() : AList.first();
}

} // namespace

int ShowMessageBox(QWidget* parent, const QString& caption, const QString& text, QMessageBox::Icon icon,
                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // Packing the arguments into one request gives a handler exactly what the real box would show.
    const MessageBoxRequest request{parent, caption, text, icon, buttons, defaultButton};
    if (messageBoxHandler())
        return messageBoxHandler()(request);
    return realMessageBox(request);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler AHandler)
{
    return std::exchange(messageBoxHandler(), std::move(AHandler));
}

QStringList ShowFileDialog(const FileDialogRequest& ARequest)
{
    if (fileDialogHandler())
        return fileDialogHandler()(ARequest);
    return realFileDialog(ARequest);
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler AHandler)
{
    return std::exchange(fileDialogHandler(), std::move(AHandler));
}

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filter,
                        QString* selectedFilter)
{
    // firstOf turns an empty list, meaning a cancel, into an empty string.
    return firstOf(ShowFileDialog({FileDialogKind::OpenFile, parent, caption, directory, filter, selectedFilter}));
}

QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& directory,
                             const QString& filter, QString* selectedFilter)
{
    return ShowFileDialog({FileDialogKind::OpenFiles, parent, caption, directory, filter, selectedFilter});
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filter,
                        QString* selectedFilter)
{
    return firstOf(ShowFileDialog({FileDialogKind::SaveFile, parent, caption, directory, filter, selectedFilter}));
}

QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& directory)
{
    return firstOf(ShowFileDialog({FileDialogKind::PickFolder, parent, caption, directory, {}, nullptr}));
}

void Beep()
{
    if (beepHandler())
        beepHandler()();
    else
        QApplication::beep();
}

BeepHandler SetBeepHandler(BeepHandler AHandler)
{
    return std::exchange(beepHandler(), std::move(AHandler));
}

} // namespace vlk::ui

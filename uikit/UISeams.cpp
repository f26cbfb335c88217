#include "uikit/UISeams.h"

#include <QApplication>
#include <QFileDialog>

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

int realMessageBox(const MessageBoxRequest& r)
{
    QMessageBox box(r.icon, r.caption, r.text, r.buttons, r.parent);
    if (r.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(r.defaultButton);
    return box.exec();
}

QStringList realFileDialog(const FileDialogRequest& r)
{
    switch (r.kind) {
    case FileDialogKind::OpenFile: {
        const QString name = QFileDialog::getOpenFileName(r.parent, r.caption, r.directory, r.filter, r.selectedFilter);
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    case FileDialogKind::OpenFiles:
        return QFileDialog::getOpenFileNames(r.parent, r.caption, r.directory, r.filter, r.selectedFilter);
    case FileDialogKind::SaveFile: {
        const QString name = QFileDialog::getSaveFileName(r.parent, r.caption, r.directory, r.filter, r.selectedFilter);
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    case FileDialogKind::PickFolder: {
        const QString name = QFileDialog::getExistingDirectory(r.parent, r.caption, r.directory);
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    }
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

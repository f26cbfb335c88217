#pragma once

// The few places where a window asks the desktop for something a test must be able to answer:
// message boxes, file dialogs and the warning beep. Each goes through one replaceable function;
// an empty handler restores the real dialog. Addresses go through TVLKGlobal::SetUrlOpener.

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vlk::ui {

struct MessageBoxRequest {
    QWidget* parent = nullptr;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers with the QMessageBox::StandardButton pressed.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

int ShowMessageBox(QWidget* parent, const QString& caption, const QString& text, QMessageBox::Icon icon,
                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// Returns the handler it replaces, so a test can put it back.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler AHandler);

enum class FileDialogKind { OpenFile, OpenFiles, SaveFile, PickFolder };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::OpenFile;
    QWidget* parent = nullptr;
    QString caption;
    // The starting folder, or for a file dialog a proposed file path.
    QString directory;
    // Qt's filter form: "Audio files (*.mp3 *.flac);;All files (*)". Unused for folders.
    QString filter;
    // In: the filter to preselect; out: the filter the user chose.
    QString* selectedFilter = nullptr;
};

// The chosen paths; empty when the user cancelled. One path except for OpenFiles.
using FileDialogHandler = std::function<QStringList(const FileDialogRequest&)>;

QStringList ShowFileDialog(const FileDialogRequest& ARequest);
FileDialogHandler SetFileDialogHandler(FileDialogHandler AHandler);

// Short forms of ShowFileDialog; an empty result means cancelled.
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& directory = {},
                        const QString& filter = {}, QString* selectedFilter = nullptr);
QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& directory = {},
                             const QString& filter = {}, QString* selectedFilter = nullptr);
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& directory = {},
                        const QString& filter = {}, QString* selectedFilter = nullptr);
QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& directory = {});

// The warning sound a control gives when it refuses input.
using BeepHandler = std::function<void()>;
void Beep();
BeepHandler SetBeepHandler(BeepHandler AHandler);

} // namespace vlk::ui

#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class TElidedLabel;

// A small modal window for a job on a worker thread: status text, a progress bar with Cancel or
// a marquee bar, and optionally the file being worked on. It shows the busy cursor while open and
// frees itself when closed, so its user keeps a QPointer to it and never deletes it.
class TSmallProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TSmallProgressForm(QWidget* AParent = nullptr);
    ~TSmallProgressForm() override;

    // AMax -1 hides the bar and Cancel; a new AMax sets the range 1..AMax; an empty ACaption keeps
    // the window's caption.
    void SetParams(int ACurrent, int AMax, const QString& AText, const QString& ACaption);
    void ActivateFilename(bool AHideCancel);
    void ShowMarquee(bool ACancel);
    void SetStatusTextMode(const QString& AText);
    // One step on and "Item %d of %d".
    void UpdateUI();
    void SetMaxvalue();
    void AdjustFont();

    QLabel* StaticLabel() const { return FStaticLabel; }
    QPushButton* CancelButton() const { return FCancelButton; }
    TElidedLabel* FilenameLabel() const { return FFilenameLabel; }
    QProgressBar* ProgressBar() const { return FProgressBar; }
    QProgressBar* MarqueeBar() const { return FMarqueeBar; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void done(int AResult) override;

private:
    void restoreCursor();

    QLabel* FStaticLabel;
    QPushButton* FCancelButton;
    TElidedLabel* FFilenameLabel;
    QProgressBar* FProgressBar;
    QProgressBar* FMarqueeBar;
    bool FCursorSet = false;
};

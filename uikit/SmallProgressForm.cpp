/*
 * Builds a fixed-size progress dialog whose widgets are placed at absolute positions: a status
 * label, a progress bar with Cancel beside it, a hidden marquee bar in the same row and a hidden
 * elided filename row below. The public methods switch which of these show and set the bar's range
 * and text. The busy cursor is pushed when the dialog first shows and popped by whichever comes
 * first of close, done and the destructor. FCursorSet keeps that push and pop paired.
 */
#include "uikit/SmallProgressForm.h"

#include "uikit/ElidedLabel.h"
#include "uikit/StyleManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TSmallProgressForm::TSmallProgressForm(QWidget* AParent)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("SmallProgressForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Working..."));
    // Only the title shows in the title bar, without the system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont font(QStringLiteral("MS Shell Dlg 2"));
    font.setPixelSize(12);
    setFont(font);
    // ActivateFilename later grows the height to 72, which makes room for the filename row at y
    // 50.
    setFixedSize(428, 66);

    FStaticLabel = new QLabel(QStringLiteral("Working..."), this);
    FStaticLabel->setObjectName(QStringLiteral("StaticLabel"));
    FStaticLabel->move(8, 8);
    FStaticLabel->resize(412, 16);
    FCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Cancel starts at x 343, to the right of the 329-wide bar (8 + 329 = 337), leaving a gap of
    // 6.
    FCancelButton->setGeometry(343, 25, 75, 22);
    FFilenameLabel = new TElidedLabel(Qt::ElideMiddle, this);
    FFilenameLabel->setObjectName(QStringLiteral("FilenameLabel"));
    FFilenameLabel->setGeometry(8, 50, 412, 15);
    FFilenameLabel->hide();
    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setGeometry(8, 27, 329, 17);
    FProgressBar->setRange(0, 100);
    FProgressBar->setValue(0);
    FProgressBar->setAlignment(Qt::AlignCenter);
    QFont barFont(QStringLiteral("Tahoma"));
    barFont.setPixelSize(11);
    barFont.setBold(true);
    FProgressBar->setFont(barFont);
    FMarqueeBar = new QProgressBar(this);
    FMarqueeBar->setObjectName(QStringLiteral("MarqueeBar"));
    FMarqueeBar->setGeometry(8, 27, 412, 17);
    // A range of 0..0 makes the bar show as busy, without a position.
    FMarqueeBar->setRange(0, 0);
    FMarqueeBar->setTextVisible(false);
    FMarqueeBar->hide();

    // Applied once the children exist, because the style manager walks the children; the white
    // window colour is set afterwards so it is the one that stays.
    TDRVStyleManager::GetInstance()->ApplyStyleToControls(this, hhLeaveAsIs);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
}

TSmallProgressForm::~TSmallProgressForm()
{
    restoreCursor();
}

void TSmallProgressForm::SetParams(int ACurrent, int AMax, const QString& AText, const QString& ACaption)
{
    // isVisibleTo checks the marquee's own flag, so leaving marquee mode works even before the
    // dialog is shown.
    if (FMarqueeBar->isVisibleTo(this)) {
        FMarqueeBar->hide();
        FProgressBar->show();
        FCancelButton->show();
    }
    if (!ACaption.isEmpty())
        setWindowTitle(ACaption);
    if (AMax == -1) {
        FProgressBar->hide();
        FCancelButton->hide();
    } else {
        // The range changes only when AMax changes. From the default 0..100, SetParams(0, 10, ...)
        // gives 1..10, and 0 is raised to 1, which shows as empty.
        if (AMax != FProgressBar->maximum()) {
            FProgressBar->setMinimum(1);
            FProgressBar->setMaximum(AMax);
        }
        // The bar cannot stand outside its range; a position below it shows as empty.
        FProgressBar->setValue(qBound(FProgressBar->minimum(), ACurrent, FProgressBar->maximum()));
    }
    FStaticLabel->setText(AText);
    FProgressBar->update();
}

void TSmallProgressForm::ActivateFilename(bool AHideCancel)
{
    FFilenameLabel->show();
    setFixedSize(428, 72);
    // Hiding Cancel frees its space, so the bar widens to the full 412.
    if (AHideCancel) {
        FCancelButton->hide();
        FProgressBar->resize(412, FProgressBar->height());
    }
}

void TSmallProgressForm::ShowMarquee(bool ACancel)
{
    FMarqueeBar->show();
    FProgressBar->hide();
    FCancelButton->setVisible(ACancel);
    // At 329 the marquee leaves room for Cancel, as the bar does.
    if (ACancel)
        FMarqueeBar->resize(329, FMarqueeBar->height());
}

void TSmallProgressForm::SetStatusTextMode(const QString& AText)
{
    FProgressBar->hide();
    FFilenameLabel->hide();
    FStaticLabel->setText(AText);
}

void TSmallProgressForm::UpdateUI()
{
    // Counts on from the bar's current value; in 1..10 at 3, the text becomes "Item 4 of 10".
    FProgressBar->setValue(FProgressBar->value() + 1);
    FStaticLabel->setText(QStringLiteral("Item %1 of %2").arg(FProgressBar->value()).arg(FProgressBar->maximum()));
}

void TSmallProgressForm::SetMaxvalue()
{
    FProgressBar->setValue(FProgressBar->maximum());
    // repaint draws at once, without waiting for the event loop.
    FProgressBar->repaint();
}

void TSmallProgressForm::AdjustFont()
{
    const TDRVStyleManager* style = TDRVStyleManager::GetInstance();
    QFont font = FStaticLabel->font();
    font.setFamily(style->WindowFontName());
    // A point size replaces the 12-pixel size set in the constructor, at the style manager's
    // window size.
    font.setPointSize(style->WindowFontSize());
    FStaticLabel->setFont(font);
    FStaticLabel->repaint();
}

void TSmallProgressForm::showEvent(QShowEvent* AEvent)
{
    // The flag keeps a later show from pushing the cursor a second time.
    if (!FCursorSet) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FCursorSet = true;
    }
    QDialog::showEvent(AEvent);
}

void TSmallProgressForm::restoreCursor()
{
    // The override cursor is a stack, so it is popped only when this dialog pushed it.
    if (FCursorSet) {
        QApplication::restoreOverrideCursor();
        FCursorSet = false;
    }
}

void TSmallProgressForm::closeEvent(QCloseEvent* AEvent)
{
    // A close may come without done, and done without a close; the flag makes whichever comes
    // second do nothing.
    restoreCursor();
    QDialog::closeEvent(AEvent);
}

void TSmallProgressForm::done(int AResult)
{
    restoreCursor();
    QDialog::done(AResult);
}

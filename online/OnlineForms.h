#pragma once

// Layout and message boxes shared by the online windows, which stand on the toolkit's base dialog.

#include <QMessageBox>
#include <QString>

class QHBoxLayout;
class QVBoxLayout;
class TUIBaseForm;

namespace onlineforms {

// The base dialog's content area and button strip as layouts.
QVBoxLayout* contentLayout(TUIBaseForm& AForm);
QHBoxLayout* buttonLayout(TUIBaseForm& AForm);

// After the descendant has built its controls: its texts from the language files, the header
// title from the (translated) caption, the size its layout needs (at least AMinimum), and the
// place, over ACentre when given, else on the screen.
void finishForm(TUIBaseForm& AForm, QSize AMinimum, QWidget* ACentre);

// A message box under the program's name, through the toolkit's replaceable seam.
int message(QWidget* AParent, const QString& AText, QMessageBox::Icon AIcon,
    QMessageBox::StandardButtons AButtons = QMessageBox::Ok);

} // namespace onlineforms

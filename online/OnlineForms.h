#pragma once

// What the online windows share until they stand on the toolkit's base dialog.

#include <QDialog>
#include <QMessageBox>
#include <QString>

class QBoxLayout;
class QVBoxLayout;
class QHBoxLayout;
class QLabel;

// A fixed dialog with a header line, a content area and a strip of buttons below it.
class OnlineFormBase : public QDialog {
    Q_OBJECT
public:
    explicit OnlineFormBase(QWidget* AParent, const QString& AObjectName, const QString& ACaption);

    QLabel* HeaderInfoLabel() const { return m_headerInfo; }

protected:
    QVBoxLayout* content() const { return m_content; }
    QHBoxLayout* buttons() const { return m_buttons; }
    // Fixes the size the layout asks for (a fixed dialog border).
    void fixSize();

private:
    QLabel* m_headerInfo;
    QVBoxLayout* m_content;
    QHBoxLayout* m_buttons;
};

// The one way these windows put a message box up.
int ShowOnlineMessage(QWidget* AParent, const QString& AText, QMessageBox::Icon AIcon,
                      QMessageBox::StandardButtons AButtons = QMessageBox::Ok);

#include "online/OnlineForms.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

OnlineFormBase::OnlineFormBase(QWidget* AParent, const QString& AObjectName, const QString& ACaption)
    : QDialog(AParent)
{
    setObjectName(AObjectName);
    setWindowTitle(ACaption);
    auto* outer = new QVBoxLayout(this);
    m_headerInfo = new QLabel(this);
    m_headerInfo->setObjectName(QStringLiteral("HeaderInfoLabel"));
    outer->addWidget(m_headerInfo);
    m_content = new QVBoxLayout;
    outer->addLayout(m_content, 1);
    m_buttons = new QHBoxLayout;
    outer->addLayout(m_buttons);
}

void OnlineFormBase::fixSize()
{
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

int ShowOnlineMessage(QWidget* AParent, const QString& AText, QMessageBox::Icon AIcon,
                      QMessageBox::StandardButtons AButtons)
{
    QMessageBox box(AIcon, QApplication::applicationName(), AText, AButtons, AParent);
    return box.exec();
}

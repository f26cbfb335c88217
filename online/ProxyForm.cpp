/*
 * Builds the proxy dialog from four labelled fields, an information note and OK/Cancel buttons. It
 * copies the four values between those fields and the registry keys ProxyAddress, ProxyUser,
 * ProxyPassword and ProxyPort. ChangeProxySettings fills the fields with LoadProxySettings and
 * shows the form modally. It writes the values back with SaveProxySettings only when the form is
 * accepted, so Cancel leaves the registry as it was. Values are stored as typed, without any
 * check.
 */
#include "online/ProxyForm.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/VLKGlobal.h"
#include "online/OnlineForms.h"
#include "uikit/DRVSpinEditXP.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TProxyForm::TProxyForm(QWidget* AOwner)
    : TUIBaseForm(QStringLiteral("ProxyForm"), AOwner, false)
{
    SetCaption(QStringLiteral("Proxy Options"));
    QWidget* embed = EmbedPanel();
    ProxyAddressEdit = new QLineEdit(embed);
    ProxyAddressEdit->setObjectName(QStringLiteral("ProxyAddressEdit"));
    ProxyUserNameEdit = new QLineEdit(embed);
    ProxyUserNameEdit->setObjectName(QStringLiteral("ProxyUserNameEdit"));
    ProxyPasswordNameEdit = new QLineEdit(embed);
    ProxyPasswordNameEdit->setObjectName(QStringLiteral("ProxyPasswordNameEdit"));
    // Masking only changes what is shown; SaveProxySettings still writes the text exactly as
    // typed.
    ProxyPasswordNameEdit->setEchoMode(QLineEdit::Password);
    ProxyPortEdit = new TDRVSpinEditXP(embed);
    ProxyPortEdit->setObjectName(QStringLiteral("ProxyPortEdit"));
    // This 0 only stands until LoadProxySettings puts the stored port in.
    ProxyPortEdit->SetValue(0);

    auto* fields = new QFormLayout;
    // Each row pairs a label's object name and caption with its field, so the loop below builds
    // the four form rows in this order.
    const struct {
        const char* name;
        const char* text;
        QWidget* field;
    } rows[] = {
        { "AddressLabel", "Address", ProxyAddressEdit },
        { "UsernameLabel", "Username", ProxyUserNameEdit },
        { "PasswordLabel", "Password", ProxyPasswordNameEdit },
        { "PortLabel", "Port", ProxyPortEdit },
    };
    for (const auto& row : rows) {
        auto* label = new QLabel(QLatin1String(row.text), embed);
        label->setObjectName(QLatin1String(row.name));
        fields->addRow(label, row.field);
    }
    // The note and the buttons go into layouts that the onlineforms helpers supply for this form;
    // finishForm completes it at the end.
    QVBoxLayout* content = onlineforms::contentLayout(*this);
    content->addLayout(fields);

    auto* info = new QHBoxLayout;
    auto* icon = new QLabel(embed);
    icon->setObjectName(QStringLiteral("InfoImage"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* infoText
        = new QLabel(QStringLiteral("These settings are used when downloading information from the Internet. "
                                    "Default settings is empty fields and Port 0."),
            embed);
    infoText->setObjectName(QStringLiteral("InfoLabel"));
    infoText->setWordWrap(true);
    info->addWidget(icon, 0, Qt::AlignTop);
    info->addWidget(infoText, 1);
    content->addLayout(info);

    OKButton = new QPushButton(QStringLiteral("OK"), ButtonStrip());
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), ButtonStrip());
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // accept and reject set the result of exec, which ChangeProxySettings tests before saving.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    QHBoxLayout* buttons = onlineforms::buttonLayout(*this);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    onlineforms::finishForm(*this, QSize(400, 0), AOwner);
}

void TProxyForm::LoadProxySettings()
{
    const TACRegistryUnit& reg = *VLKGlobal->Reg();
    ProxyAddressEdit->setText(reg.GetString(QStringLiteral("ProxyAddress")));
    ProxyUserNameEdit->setText(reg.GetString(QStringLiteral("ProxyUser")));
    ProxyPasswordNameEdit->setText(reg.GetString(QStringLiteral("ProxyPassword")));
    // A missing ProxyPort reads as -1, and that value is handed to the spin edit unchanged.
    ProxyPortEdit->SetValue(reg.GetInteger(QStringLiteral("ProxyPort"), -1));
}

void TProxyForm::SaveProxySettings()
{
    TACRegistryUnit& reg = *VLKGlobal->Reg();
    reg.SetString(QStringLiteral("ProxyAddress"), ProxyAddressEdit->text());
    reg.SetString(QStringLiteral("ProxyUser"), ProxyUserNameEdit->text());
    reg.SetString(QStringLiteral("ProxyPassword"), ProxyPasswordNameEdit->text());
    reg.SetInteger(QStringLiteral("ProxyPort"), ProxyPortEdit->Value());
}

void TProxyForm::ChangeProxySettings(QWidget* AParent)
{
    // Loading after construction makes the fields show the stored values instead of the
    // constructor's empty texts and port 0.
    TProxyForm form(AParent);
    form.LoadProxySettings();
    if (form.exec() == QDialog::Accepted)
        form.SaveProxySettings();
}

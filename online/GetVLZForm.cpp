/*
 * Builds a modal dialog recommending a sibling product and ties its "Do not show again" box to the
 * registry value ShowGetVLZ, read inverted in the constructor and written back inverted in the
 * destructor. The third label works as a link: an event filter on it turns a left-button release
 * into Label3Click, which opens the discount address. GetVelkin is the usual way in: it builds the
 * dialog on the stack, recolours the link, runs it, and then lets the destructor store the choice.
 */
#include "online/GetVLZForm.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/VLKGlobal.h"
#include "online/OnlineForms.h"
#include "uikit/DesktopOpen.h"
#include "uikit/ElidedLabel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

TGetVLZForm::TGetVLZForm(QWidget* AOwner)
    : TUIBaseForm(QStringLiteral("GetVLZForm"), AOwner, false)
{
    SetCaption(QStringLiteral("Get Velkin Archivist"));
    // No button answers Escape.
    SetIgnoreEscape(true);
    QWidget* embed = EmbedPanel();
    Label1 = new QLabel(QStringLiteral("Do you like this product?"), embed);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(
        QStringLiteral("Then you should check out Velkin Archivist which is a music organizer that can "
                       "rip, play, burn, rename, manage playlists, search and stream your music. It "
                       "allows you to have access to your entire music library within one application."),
        embed);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label3
        = new QLabel(QStringLiteral("Click here to get Velkin Archivist Premium at a 50% discount!"), embed);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    // Without this filter the label would report no clicks; eventFilter below is where they
    // arrive.
    Label3->installEventFilter(this);
    DNSACheckBox = new QCheckBox(QStringLiteral("Do not show again"), embed);
    DNSACheckBox->setObjectName(QStringLiteral("DNSACheckBox"));
    CloseButton = new QPushButton(QStringLiteral("Close"), ButtonStrip());
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // As the default button it answers Enter, and accept ends exec in GetVelkin.
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    QVBoxLayout* content = onlineforms::contentLayout(*this);
    content->addWidget(Label1);
    content->addWidget(Label2);
    content->addWidget(Label3);
    content->addStretch();
    content->addWidget(DNSACheckBox);
    QHBoxLayout* buttons = onlineforms::buttonLayout(*this);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    onlineforms::finishForm(*this, QSize(536, 278), nullptr);
    HeaderInfoLabel()->setText(TVLKGlobal::GetBaseURL());
    // The box shows the opposite of the stored flag: ShowGetVLZ true leaves it unchecked, false
    // checks it.
    DNSACheckBox->setChecked(!VLKGlobal->Reg()->GetBoolean(QStringLiteral("ShowGetVLZ")));
}

TGetVLZForm::~TGetVLZForm()
{
    // The inverse of the read in the constructor, so a box the user never touched writes back the
    // value it found.
    VLKGlobal->Reg()->SetBoolean(QStringLiteral("ShowGetVLZ"), !DNSACheckBox->isChecked());
}

void TGetVLZForm::GetVelkin(QWidget* AParent)
{
    // The form lives on the stack, so its destructor, and with it the saving of the checkbox, runs
    // when GetVelkin returns after exec.
    TGetVLZForm form(AParent);
    // The palette is copied, changed and set back, which gives only this label a navy text colour.
    QPalette navy = form.Label3->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    form.Label3->setPalette(navy);
    form.exec();
}

void TGetVLZForm::Label3Click()
{
    // The address keeps its "%s": it is passed on without formatting.
    vlk::ui::ExecuteDocument(this, TVLKGlobal::GetDiscountURL());
}

bool TGetVLZForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Only a left-button release on the link label is taken and consumed; presses, other buttons
    // and other widgets' events go on to the base form.
    if (AWatched == Label3 && AEvent->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        Label3Click();
        return true;
    }
    return TUIBaseForm::eventFilter(AWatched, AEvent);
}

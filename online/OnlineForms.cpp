/*
 * Helpers that give the online dialogs their layouts, final size and position, and message boxes
 * under the program's title. finishForm must come last, once every control sits in its layout.
 */
#include "online/OnlineForms.h"

#include "foundation/ACTranslationEngine.h"
#include "foundation/VLKGlobal.h"
#include "uikit/UIBaseForm.h"
#include "uikit/UISeams.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace onlineforms {

QVBoxLayout* contentLayout(TUIBaseForm& AForm)
{
    auto* layout = new QVBoxLayout(AForm.EmbedPanel());
    layout->setContentsMargins(8, 6, 8, 6);
    return layout;
}

QHBoxLayout* buttonLayout(TUIBaseForm& AForm)
{
    auto* layout = new QHBoxLayout(AForm.ButtonStrip());
    layout->setContentsMargins(0, 7, 0, 7);
    return layout;
}

void finishForm(TUIBaseForm& AForm, QSize AMinimum, QWidget* ACentre)
{
    // Translation runs first, since translated texts change the size hints used below.
    AForm.TranslateControls();
    // Word-wrapped labels need their height for the final width, not for their preferred one.
    const int width = std::max(AForm.sizeHint().width(), AMinimum.width());
    QLayout* layout = AForm.layout();
    // Example: a hint 400 wide and a minimum of 536 give a width of 536, and the height is what
    // the layout needs at 536, raised to the minimum height if smaller.
    const int height = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                             : AForm.sizeHint().height();
    AForm.resize(width, std::max(height, AMinimum.height()));
    if (ACentre)
        AForm.move(ACentre->geometry().center() - AForm.rect().center());
    else
        AForm.centreOnScreen();
}

int message(
    QWidget* AParent, const QString& AText, QMessageBox::Icon AIcon, QMessageBox::StandardButtons AButtons)
{
    return vlk::ui::ShowMessageBox(AParent, QStringLiteral("Velkin Audio Diradudo"), AText, AIcon, AButtons);
}

} // namespace onlineforms

/*
 * Fetches translated texts by index from the translation engine's misc or property tables, falling
 * back to the built-in UTF-8 text, and keeps buttons in step with actions.
 */
#include "app/AppTexts.h"

#include "foundation/ACTranslationEngine.h"
#include "foundation/CheckedFormat.h"
#include "foundation/VLKGlobal.h"

#include <QAbstractButton>
#include <QAction>

namespace vlk::app {

namespace {

QString lookUp(bool AMisc, int AIndex, const char* ANative)
{
    QString text;
    if (VLKGlobal && VLKGlobal->TM())
        text = AMisc ? VLKGlobal->TM()->MiscString(AIndex) : VLKGlobal->TM()->PropString(AIndex);
    // An empty translation counts as missing, so a language file with a gap still shows the
    // built-in text.
    return text.isEmpty() ? QString::fromUtf8(ANative) : text;
}

} // namespace

QString MiscText(int AIndex, const char* ANative) { return lookUp(true, AIndex, ANative); }
QString PropText(int AIndex, const char* ANative) { return lookUp(false, AIndex, ANative); }

QString MiscFormat(int AIndex, const char* ANative, const QVariantList& AArgs)
{
    return vlk::CheckedFormat(MiscText(AIndex, ANative), QString::fromUtf8(ANative), AArgs);
}

QString PropFormat(int AIndex, const char* ANative, const QVariantList& AArgs)
{
    return vlk::CheckedFormat(PropText(AIndex, ANative), QString::fromUtf8(ANative), AArgs);
}

void FollowAction(QAbstractButton* AButton, QAction* AAction)
{
    const auto sync = [AButton, AAction] {
        AButton->setText(AAction->text());
        AButton->setEnabled(AAction->isEnabled());
    };
    sync();
    // The button is the connection's context, so the lambda holding both raw pointers is dropped
    // when the button is destroyed.
    QObject::connect(AAction, &QAction::changed, AButton, sync);
    QObject::connect(AButton, &QAbstractButton::clicked, AAction, &QAction::trigger);
}

} // namespace vlk::app

#include "app/AppTexts.h"

#include "foundation/ACTranslationEngine.h"
#include "foundation/CheckedFormat.h"
#include "foundation/VLKGlobal.h"

namespace vlk::app {

namespace {

QString lookUp(bool AMisc, int AIndex, const char* ANative)
{
    QString text;
    if (VLKGlobal && VLKGlobal->TM())
        text = AMisc ? VLKGlobal->TM()->MiscString(AIndex) : VLKGlobal->TM()->PropString(AIndex);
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

} // namespace vlk::app

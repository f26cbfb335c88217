/*
 * Joins the format name and the reason into one journal line.
 */
#include "taglib/model/ParseStop.h"

#include "foundation/Logger.h"

void ParseStopped(const char* AFormat, const QString& AReason)
{
    LogMessage(QString::fromLatin1(AFormat) + QStringLiteral(": ") + AReason, elData, true);
}

#pragma once

#include <QString>
#include <QVariantList>

// The translated texts of the property windows, with the reference English text used when no
// language is loaded (tests, early start) or a translated format string does not fit its values.
namespace vlk::app {

QString MiscText(int AIndex, const char* ANative);
QString PropText(int AIndex, const char* ANative);
QString MiscFormat(int AIndex, const char* ANative, const QVariantList& AArgs);
QString PropFormat(int AIndex, const char* ANative, const QVariantList& AArgs);

} // namespace vlk::app

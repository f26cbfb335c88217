#pragma once

#include <QString>
#include <QVariantList>

// The analyser window's translated texts, with the English text used when no language is loaded
// or a translated format string does not fit its values.
namespace vlk::analyser {

QString MPEGAText(int AIndex);
QString MPEGAFormat(int AIndex, const QVariantList& AArgs);
// The English reference text of an index ("" for one the window does not use).
QString NativeMPEGAText(int AIndex);

} // namespace vlk::analyser

#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// Format strings come from language files that translators edit: a translated text whose
// placeholders do not match the values would print garbage or read past them. This formatter
// knows %d, %s, %.nf (n digits after the point), %% and the index forms %1:d / %0:s; each
// placeholder must meet a value of its kind (integers for %d, texts for %s, numbers for %f).
namespace vlk {

// True when AFormat's placeholders match AArgs in count and kind; AResult then holds the text.
bool TryFormat(const QString& AFormat, const QVariantList& AArgs, QString& AResult);

// ATranslated when it fits the values, else ANative (the reference English text), else the
// bare values separated by blanks.
QString CheckedFormat(const QString& ATranslated, const QString& ANative, const QVariantList& AArgs);

} // namespace vlk

/*
 * Fills a format text's placeholders from a list of values, checking each placeholder against its
 * value's type. TryFormat walks the format once, taking values in turn or by an explicit
 * zero-based index, and fails on any mismatch or unused value. CheckedFormat tries the translated
 * text, then the native one, and else joins the bare values with spaces.
 */
#include "foundation/CheckedFormat.h"

#include <QStringList>

namespace vlk {

namespace {

// Booleans, QChar and char types other than UChar are not counted, so %d rejects them.
bool isIntegerKind(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isNumberKind(const QVariant& v)
{
    return isIntegerKind(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

QString bareText(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g');
    return v.toString();
}

} // namespace

bool TryFormat(const QString& AFormat, const QVariantList& AArgs, QString& AResult)
{
    QString out;
    int next = 0;
    QList<bool> used(AArgs.size(), false);
    const qsizetype n = AFormat.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = AFormat.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // A lone '%' at the end of the format fails the whole text.
        if (++i >= n)
            return false;
        if (AFormat.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // An index form "%1:d" names its value; otherwise values are taken in turn.
        int index = next;
        qsizetype j = i;
        while (j < n && AFormat.at(j).isDigit())
            ++j;
        // Digits count as an index only when a colon follows; in "%12d" the '1' is taken as the
        // kind, and that fails.
        if (j > i && j < n && AFormat.at(j) == QLatin1Char(':')) {
            bool ok = false;
            index = AFormat.mid(i, j - i).toInt(&ok);
            if (!ok)
                return false;
            i = j + 1;
            if (i >= n)
                return false;
        }
        int precision = -1;
        if (AFormat.at(i) == QLatin1Char('.')) {
            qsizetype k = i + 1;
            while (k < n && AFormat.at(k).isDigit())
                ++k;
            // A precision needs one or two digits and a kind after it: "%.2f" passes, while
            // "%.123f" and "%.f" fail.
            if (k == i + 1 || k >= n || k - i > 3)
                return false;
            precision = AFormat.mid(i + 1, k - i - 1).toInt();
            i = k;
        }
        const QChar kind = AFormat.at(i).toLower();
        if (index < 0 || index >= AArgs.size())
            return false;
        const QVariant& value = AArgs.at(index);
        // Only %f takes a precision, with 2 by default; for example, 3.14159 with "%.3f" gives
        // "3.142".
        if (kind == QLatin1Char('d') && precision < 0 && isIntegerKind(value)) {
            out += QString::number(value.toLongLong());
        } else if (kind == QLatin1Char('s') && precision < 0 && value.typeId() == QMetaType::QString) {
            out += value.toString();
        } else if (kind == QLatin1Char('f') && isNumberKind(value)) {
            out += QString::number(value.toDouble(), 'f', precision < 0 ? 2 : precision);
        } else {
            return false;
        }
        used[index] = true;
        // After "%2:s", the next plain placeholder takes the value at index 3.
        next = index + 1;
    }
    // A text that drops a value hides something the user should see.
    for (bool u : used)
        if (!u)
            return false;
    // AResult is written only on success, so a failed try leaves it untouched for the next one.
    AResult = out;
    return true;
}

QString CheckedFormat(const QString& ATranslated, const QString& ANative, const QVariantList& AArgs)
{
    QString result;
    if (TryFormat(ATranslated, AArgs, result) || TryFormat(ANative, AArgs, result))
        return result;
    // Doubles come out in 'g' form, so 0.5 stays "0.5" rather than "0.50".
    QStringList parts;
    for (const QVariant& v : AArgs)
        parts << bareText(v);
    return parts.join(QLatin1Char(' '));
}

} // namespace vlk

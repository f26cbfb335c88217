/*
 * Turns tag date texts into year, month, day and time parts, and converts dates to and from the
 * user's locale date mask. The constructor derives order, separator and masks from the locale's
 * short date format once per format and thread; the conversions to and from dates read and write
 * text through that mask. ParseStringToISO8601Date cuts the parts at fixed positions and, when
 * asked, has FillOut complete them from the clock and clamp them into a valid calendar date.
 */
#include "taglib/model/DRVDateHelperClass.h"

#include "foundation/ConvertError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <limits>

namespace {

// The calendar day of a value; the epoch for a value that names no day.
QDate dateFromOle(TDateTime ADate)
{
    const QDateTime value = oleDateToDateTime(ADate);
    return value.isValid() ? value.date() : QDate(1899, 12, 30);
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool isLeapYear(int year)
{
    // Gregorian rule; year 0 counts as leap, so a year clamped to 0000 in FillOut still allows 29
    // February.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month)
{
    switch (month) {
    case 2:
        return isLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

// Characters of s at the positions where mask holds letter, in order.
QString pickByMask(const QString& mask, const QString& s, QChar letter)
{
    QString out;
    // Stops at the shorter text, so an input shorter than the mask yields short or empty parts.
    for (int i = 0; i < mask.size() && i < s.size(); ++i) {
        if (mask.at(i) == letter)
            out += s.at(i);
    }
    return out;
}

struct LocaleMasks {
    QString format;
    QString order;
    QString separator;
    QString mask;
    QString dateString;
    QString numericalMask;
};

LocaleMasks masksFor(const QString& format)
{
    LocaleMasks m;
    m.format = format;
    QString day, month, year;
    // Repeated letters lengthen their part, and only a letter's first appearance fixes its place
    // in the order; the first character that is neither a letter nor a quote becomes the
    // separator.
    for (const QChar c : format) {
        if (c == u'D' || c == u'M' || c == u'Y') {
            if (!m.order.contains(c))
                m.order += c;
            (c == u'D' ? day : c == u'M' ? month : year) += c;
        } else if (m.separator.isEmpty() && !c.isLetter() && c != u'\'') {
            m.separator = c;
        }
    }
    // Short parts are widened, so "M/D/YY" gives order "MDY", separator "/" and mask "MM/DD/YYYY".
    if (year.size() < 4)
        year = QStringLiteral("YYYY");
    if (month.size() < 2)
        month = QStringLiteral("MM");
    if (day.size() < 2)
        day = QStringLiteral("DD");
    // A format missing a part still gets one so that the masks stay complete.
    for (const QChar c : { u'D', u'M', u'Y' }) {
        if (!m.order.contains(c))
            m.order += c;
    }
    if (m.separator.isEmpty())
        m.separator = QStringLiteral("/");

    QStringList maskParts, sampleParts;
    for (const QChar c : m.order) {
        maskParts << (c == u'D' ? day : c == u'M' ? month : year);
        sampleParts << (c == u'Y' ? QStringLiteral("2001") : QStringLiteral("01"));
    }
    m.mask = maskParts.join(m.separator);
    m.dateString = sampleParts.join(m.separator);
    QString numerical = m.mask;
    for (QChar& c : numerical) {
        if (c == u'D' || c == u'M' || c == u'Y')
            c = u'9';
    }
    // Every mask letter becomes the digit placeholder 9, so "DD.MM.YYYY" gives "!99.99.9999;1;0".
    m.numericalMask = QStringLiteral("!") + numerical + QStringLiteral(";1;0");
    return m;
}

} // namespace

int ParseStrictDecimal(const QString& AText, bool* ok)
{
    *ok = false;
    int i = 0;
    bool negative = false;
    if (i < AText.size() && (AText.at(i) == u'-' || AText.at(i) == u'+')) {
        negative = AText.at(i) == u'-';
        ++i;
    }
    if (i >= AText.size())
        return 0;
    qint64 value = 0;
    for (; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
        // Stopping at INT_MAX + 1 keeps the qint64 from overflowing on long input, yet still lets
        // "-2147483648" through; the positive "2147483648" is rejected below.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return 0;
    *ok = true;
    return int(value);
}

TDRVDateHelperClass::TDRVDateHelperClass()
{
    // A helper is made for every date a tag reader parses; the masks depend on the locale's date
    // format alone, so they are worked out once for each format a thread meets.
    thread_local LocaleMasks cached;
    const QString format = QLocale().dateFormat(QLocale::ShortFormat).toUpper();
    // Rebuilt only when the locale's format differs from the one cached for this thread, or
    // nothing is cached yet.
    if (cached.mask.isEmpty() || cached.format != format)
        cached = masksFor(format);
    FOrder = cached.order;
    FSeparator = cached.separator;
    FMask = cached.mask;
    FDateString = cached.dateString;
    FNumericalMask = cached.numericalMask;
}

QString TDRVDateHelperClass::Order() const
{
    QStringList letters;
    for (const QChar c : FOrder)
        letters << QString(c);
    // Each letter of the order on its own, so "DMY" with "." gives "D.M.Y".
    return letters.join(FSeparator);
}

QString TDRVDateHelperClass::ParseStringToISO8601Date(const QString& AString, bool AFillOut)
{
    FYear.clear();
    FMonth.clear();
    FDay.clear();
    FHour.clear();
    FMinute.clear();
    FSecond.clear();

    // Positions from 1 in the table of forms; mid() takes them from 0.
    const qsizetype n = AString.size();
    // Example: "2009-05-12T20:15" (16 characters) sets year "2009", month "05", day "12", hour
    // "20" and minute "15", and leaves the second empty.
    if (n == 4) {
        FYear = AString.mid(0, 4);
    } else if (n == 5) {
        FMonth = AString.mid(0, 2);
        FDay = AString.mid(3, 2);
    } else if (n >= 7 && n <= 20) {
        FYear = AString.mid(0, 4);
        FMonth = AString.mid(5, 2);
        if (n >= 10)
            FDay = AString.mid(8, 2);
        if (n >= 13)
            FHour = AString.mid(11, 2);
        if (n >= 16)
            FMinute = AString.mid(14, 2);
        if (n >= 19)
            FSecond = AString.mid(17, 2);
    }
    if (AFillOut)
        FillOut();
    // Always empty; callers read the parts through the accessors.
    return QString();
}

void TDRVDateHelperClass::FillOut()
{
    const QDateTime now = QDateTime::currentDateTime();
    if (FYear.isEmpty())
        FYear = QString::number(now.date().year());
    if (FMonth.isEmpty())
        FMonth = twoDigits(now.date().month());
    if (FDay.isEmpty())
        FDay = twoDigits(now.date().day());
    if (FHour.isEmpty())
        FHour = twoDigits(now.time().hour());
    if (FMinute.isEmpty())
        FMinute = twoDigits(now.time().minute());
    if (FSecond.isEmpty())
        FSecond = twoDigits(now.time().second());

    bool ok = false;
    int year = ParseStrictDecimal(FYear, &ok);
    // A valid year from 1 to 9999 keeps its text unpadded; anything else becomes "9999" or "0000".
    if (ok && year > 9999) {
        FYear = QStringLiteral("9999");
        year = 9999;
    } else if (!ok || year < 1) {
        FYear = QStringLiteral("0000");
        year = 0;
    }

    int month = ParseStrictDecimal(FMonth, &ok);
    if (ok && month > 12) {
        FMonth = QStringLiteral("12");
        month = 12;
    } else if (!ok || month < 1) {
        FMonth = QStringLiteral("01");
        month = 1;
    }

    int day = ParseStrictDecimal(FDay, &ok);
    if (!ok || day < 1)
        day = 1;
    // The day is cut to the month's length, so year 2009, month 02 and day 31 give "28", and year
    // 2008 gives "29"; hour, minute and second are not checked.
    day = std::min(day, daysInMonth(year, month));
    FDay = twoDigits(day);
}

QString TDRVDateHelperClass::ConvertDateToStr(TDateTime ADate) const
{
    const QDate d = dateFromOle(ADate);
    return QStringLiteral("%1%2%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

int TDRVDateHelperClass::ConvertDateToInt(TDateTime ADate) const
{
    bool ok = false;
    // Example: 12 May 2009 gives "20090512" and so 20090512.
    const int value = ParseStrictDecimal(ConvertDateToStr(ADate), &ok);
    return ok ? value : 0;
}

TDateTime TDRVDateHelperClass::ConvertStrToDate(const QString& s) const
{
    bool ok = false;
    // Example: with mask "DD.MM.YYYY", "12.05.2009" yields Y "2009", M "05" and D "12".
    int year = ParseStrictDecimal(pickByMask(FMask, s, u'Y'), &ok);
    if (!ok)
        year = 2001;
    int month = ParseStrictDecimal(pickByMask(FMask, s, u'M'), &ok);
    if (!ok)
        month = 1;
    int day = ParseStrictDecimal(pickByMask(FMask, s, u'D'), &ok);
    if (!ok)
        day = 1;
    const QDate date(year, month, day);
    // A date that cannot exist, such as 31.02.2009, or a year outside 1..9999 raises
    // EConvertError; otherwise the result is that day at midnight.
    if (year < 1 || year > 9999 || !date.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return dateTimeToOleDate(QDateTime(date, QTime(0, 0)));
}

QString TDRVDateHelperClass::ConvertIntToStr(int i) const
{
    return ConvertString(QString::number(i));
}

QString TDRVDateHelperClass::ConvertString(const QString& s) const
{
    QString out = FMask;
    // Example: with mask "DD.MM.YYYY", "20090512" gives "12.05.2009"; the pieces are digits, so
    // the later replacements never match text from earlier ones.
    out.replace(QStringLiteral("YYYY"), s.mid(0, 4), Qt::CaseInsensitive);
    out.replace(QStringLiteral("MM"), s.mid(4, 2), Qt::CaseInsensitive);
    out.replace(QStringLiteral("DD"), s.mid(6, 2), Qt::CaseInsensitive);
    return out;
}

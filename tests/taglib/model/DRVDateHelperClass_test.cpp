/*
 * Tests TDRVDateHelperClass, which cuts date-time text into year, month, day, hour, minute and
 * second strings. It also builds locale-dependent date masks and converts between day numbers,
 * yyyymmdd integers and masked text. The free function ParseStrictDecimal is tested as well.
 * Parsing results are read back through the part accessors after ParseStringToISO8601Date, so one
 * object can be parsed again and its parts replaced. Tests that depend on masks derive from
 * DateHelper, which pins the German locale for their duration.
 */
#include "taglib/model/DRVDateHelperClass.h"

#include "foundation/ConvertError.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// The masks follow the user's locale, so every test pins one and puts the old one back.
class DateHelper : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    // Built with the fixture, before SetUp changes the default, so it holds the locale to restore.
    QLocale m_saved;
};

struct ParseCase {
    const char* text;
    bool fillOut;
    const char* parts[6]; // year, month, day, hour, minute, second
};

// Lets GoogleTest name a failing row by its input text instead of raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"' << (c.fillOut ? " filled out" : "");
}

class DateParsing : public DateHelper, public ::testing::WithParamInterface<ParseCase> { };

TEST_P(DateParsing, CutsThePartsByLength)
{
    const ParseCase& c = GetParam();
    TDRVDateHelperClass h;
    // Parsing returns an empty string in every row, including the rejected ones, so success shows
    // only in the parts.
    EXPECT_EQ(h.ParseStringToISO8601Date(QString::fromUtf8(c.text), c.fillOut), QString());
    const QStringList got { h.Year(), h.Month(), h.Date(), h.Hour(), h.Minute(), h.Second() };
    QStringList want;
    for (const char* p : c.parts)
        want << QString::fromUtf8(p);
    EXPECT_EQ(got.join(u'|').toStdString(), want.join(u'|').toStdString());
}

// Parts are cut at fixed positions, so "12.05.2009" gives "12.0", ".2" and "09". The
// eleven-character "99999-01-01" is cut into "9999", "-0" and "-0", while lengths 3, 6 and 23
// leave every part empty. Filling out clamps month 13 to 12 and a day to its month's length:
// February 29 in 2008 and in year 0000, 28 in 2009 and 1900. It also turns an unreadable year into
// 0000 and a zero month and day into 01.
INSTANTIATE_TEST_SUITE_P(Forms, DateParsing,
    ::testing::Values(ParseCase { "2009-05-12T20:15:00", false, { "2009", "05", "12", "20", "15", "00" } },
        ParseCase { "2009-05-12T20:15:00Z", false, { "2009", "05", "12", "20", "15", "00" } },
        ParseCase { "2009", false, { "2009", "", "", "", "", "" } },
        ParseCase { "05-12", false, { "", "05", "12", "", "", "" } },
        ParseCase { "2009-05", false, { "2009", "05", "", "", "", "" } },
        ParseCase { "2009-05-12", false, { "2009", "05", "12", "", "", "" } },
        ParseCase { "2009-05-12T20", false, { "2009", "05", "12", "20", "", "" } },
        ParseCase { "2009-05-12T20:15", false, { "2009", "05", "12", "20", "15", "" } },
        ParseCase { "12.05.2009", false, { "12.0", ".2", "09", "", "", "" } },
        ParseCase { "2009-13-45", false, { "2009", "13", "45", "", "", "" } },
        ParseCase { "200", false, { "", "", "", "", "", "" } },
        ParseCase { "200905", false, { "", "", "", "", "", "" } },
        ParseCase { "2009-05-12T20:15:00.000", false, { "", "", "", "", "", "" } },
        ParseCase { "2009-13-45T01:02:03", true, { "2009", "12", "31", "01", "02", "03" } },
        ParseCase { "2008-02-30T01:02:03", true, { "2008", "02", "29", "01", "02", "03" } },
        ParseCase { "2009-02-30T01:02:03", true, { "2009", "02", "28", "01", "02", "03" } },
        ParseCase { "0000-02-29T01:02:03", true, { "0000", "02", "29", "01", "02", "03" } },
        ParseCase { "1900-02-29T01:02:03", true, { "1900", "02", "28", "01", "02", "03" } },
        ParseCase { "2009-04-31T01:02:03", true, { "2009", "04", "30", "01", "02", "03" } },
        ParseCase { "99999-01-01", false, { "9999", "-0", "-0", "", "", "" } },
        ParseCase { "xxxx-00-00T01:02:03", true, { "0000", "01", "01", "01", "02", "03" } }));

TEST_F(DateHelper, FilledOutTheMissingPartsComeFromTheClock)
{
    TDRVDateHelperClass h;
    // Reading the date before and after the parse allows for midnight passing in between.
    const QDate before = QDate::currentDate();
    h.ParseStringToISO8601Date(QString(), true);
    const QDate after = QDate::currentDate();
    const QDate got(h.Year().toInt(), h.Month().toInt(), h.Date().toInt());
    EXPECT_TRUE(got == before || got == after) << h.Year().toStdString();
    // Filled-out time parts are two digits wide.
    EXPECT_EQ(h.Hour().size(), 2);
    EXPECT_EQ(h.Second().size(), 2);

    // 99999-01-01 cuts month and day "-0": filled out they become the first.
    h.ParseStringToISO8601Date(QStringLiteral("99999-01-01"), true);
    EXPECT_EQ(h.Year(), QStringLiteral("9999"));
    EXPECT_EQ(h.Month(), QStringLiteral("01"));
    EXPECT_EQ(h.Date(), QStringLiteral("01"));
}

TEST_F(DateHelper, MasksFollowTheLocale)
{
    TDRVDateHelperClass german;
    EXPECT_EQ(german.Order(), QStringLiteral("D.M.Y"));
    EXPECT_EQ(german.Mask(), QStringLiteral("DD.MM.YYYY"));
    EXPECT_EQ(german.DateString(), QStringLiteral("01.01.2001"));
    EXPECT_EQ(german.NumericalMask(), QStringLiteral("!99.99.9999;1;0"));

    // TearDown restores the saved locale, so this change does not leak into later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TDRVDateHelperClass american;
    EXPECT_EQ(american.Order(), QStringLiteral("M/D/Y"));
    EXPECT_EQ(american.Mask(), QStringLiteral("MM/DD/YYYY"));
}

TEST_F(DateHelper, ConversionsBetweenDatesAndTheMask)
{
    TDRVDateHelperClass h;
    // 39945 days after 1899-12-30 is 2009-05-12; the time of day is ignored.
    EXPECT_EQ(h.ConvertDateToStr(39945.75), QStringLiteral("20090512"));
    EXPECT_EQ(h.ConvertDateToInt(39945.0), 20090512);
    // The German mask reads the day first, giving back day number 39945.
    EXPECT_EQ(h.ConvertStrToDate(QStringLiteral("12.05.2009")), 39945.0);
    // Placeholder characters read as the mask's default date, 01.01.2001.
    EXPECT_EQ(
        h.ConvertStrToDate(QStringLiteral("xx.xx.xxxx")), h.ConvertStrToDate(QStringLiteral("01.01.2001")));
    // A well-formed but impossible date throws EConvertError.
    EXPECT_THROW(h.ConvertStrToDate(QStringLiteral("31.02.2009")), EConvertError);
    // yyyymmdd integers come back in the locale's mask.
    EXPECT_EQ(h.ConvertIntToStr(20090512), QStringLiteral("12.05.2009"));
    EXPECT_EQ(h.ConvertString(QStringLiteral("20090512")), QStringLiteral("12.05.2009"));
}

TEST(StrictDecimal, AcceptsOnlySignAndDigits)
{
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[]
        = { { "09", true, 9 }, { "-0", true, 0 }, { "+7", true, 7 }, { "-2147483648", true, -2147483647 - 1 },
              { "2147483648", false, 0 }, { "", false, 0 }, { "-", false, 0 }, { " 5", false, 0 },
              { "5 ", false, 0 }, { "12.0", false, 0 }, { "99999999999999999999", false, 0 } };
    for (const auto& c : cases) {
        // Starting ok at the opposite of the expected value shows whether the function sets it
        // every time.
        bool ok = !c.ok;
        // Rejected text yields 0. The lowest int is accepted while one past the highest is
        // refused, and surrounding spaces or a decimal point fail.
        EXPECT_EQ(ParseStrictDecimal(QString::fromLatin1(c.text), &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

} // namespace

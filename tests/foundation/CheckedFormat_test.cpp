/*
 * Tests vlk::CheckedFormat, which fills printf-style placeholders (%d, %s, %.1f, %% and zero-based
 * %N:s forms) from a QVariantList. The translated format is used when its placeholders fit the
 * values in count and kind, the native format otherwise, and when both fail the values are joined
 * by spaces.
 */
#include "foundation/CheckedFormat.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    const char* name;
    const char* translated;
    const char* native;
    QVariantList args;
    const char* expected;
};

} // namespace

TEST(CheckedFormat, TranslatedNativeOrBareValues)
{
    // A format is rejected when it leaves a value unused, needs more values than given, ends on a
    // bare '%', or indexes past the list (%3:d with one value).
    const FormatCase cases[] = {
        { "integer", "%d bytes", "%d bytes", { 42 }, "42 bytes" },
        { "two texts", "%s (%s)", "%s (%s)", { QStringLiteral("TIT2"), QStringLiteral("x") }, "TIT2 (x)" },
        { "precision", "%.1f dB", "%.1f dB", { -6.54 }, "-6.5 dB" },
        { "percent sign", "100%% of %d", "", { 3 }, "100% of 3" },
        { "index forms reorder", "%1:s then %0:d", "", { 7, QStringLiteral("a") }, "a then 7" },
        { "mixed FLAC picture line", "%s, %s, %dx%d, %d bit", "",
          { QStringLiteral("image/png"), QStringLiteral("Other"), 10, 20, 24 }, "image/png, Other, 10x20, 24 bit" },
        { "wrong kind falls back to native", "%s bytes", "%d bytes", { 5 }, "5 bytes" },
        { "too many placeholders fall back", "%d of %d", "%d items", { 5 }, "5 items" },
        { "a dropped value falls back", "bytes", "%d bytes", { 5 }, "5 bytes" },
        { "both broken give bare values", "%s %s %s", "%x", { 5, QStringLiteral("t") }, "5 t" },
        { "dangling percent", "50%", "%d%%", { 50 }, "50%" },
        { "index out of range", "%3:d", "%0:d", { 9 }, "9" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vlk::CheckedFormat(QString::fromUtf8(c.translated), QString::fromUtf8(c.native), c.args),
                  QString::fromUtf8(c.expected))
            << c.name;
    }
}

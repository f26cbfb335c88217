#include "GridTestSupport.h"

#include "foundation/ACRegistryUnit.h"
#include "support/test_support.h"

#include <QFile>

using gridtest::GridFrame;

namespace {

using MainFormSettings = GridFrame;

TEST_F(MainFormSettings, IntegersOutsideTheirControlReadAsTheDefault)
{
    struct Case {
        const char* key;
        int stored;
        int expected;
    };
    const Case cases[] = {
        { "ActiveEncoderType", -1, 3 },
        { "ActiveEncoderType", 10, 3 },
        { "ActiveEncoderType", 9, 9 },
        { "ActiveEncoderType", 0, 0 },
        { "AS_Volume", 256, 127 },
        { "AS_Volume", -1, 127 },
        { "AS_Volume", 255, 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        VLKGlobal->Reg()->SetInteger(QString::fromLatin1(c.key), c.stored);
        const TMainFormValues values = TVLKMainFormSettings::LoadSettings();
        EXPECT_EQ(QByteArray(c.key) == "AS_Volume" ? values.Volume : values.ActiveEncoderType, c.expected);
    }
}

TEST_F(MainFormSettings, SavingWritesKeysRememberedValuesAndLayout)
{
    TMainFormValues values = TVLKMainFormSettings::LoadSettings();
    EXPECT_TRUE(values.ShowWaveForm);
    EXPECT_TRUE(values.UseCapitalizer);
    values.SaveToFolder = QStringLiteral("/music/out/");
    values.Volume = 200;
    values.UseCapitalizer = false;
    values.PostAnalyse = true;
    frame->AddSplitItemWithMS(0, 10);
    frame->SetContent(QStringLiteral("cn_artist"), QStringLiteral("Nina"), 0);
    frame->HeaderClick(column("cn_artist"));

    ASSERT_TRUE(TVLKMainFormSettings::SaveSettings(values, *frame));
    const TMainFormValues back = TVLKMainFormSettings::LoadSettings();
    EXPECT_EQ(back.SaveToFolder, values.SaveToFolder);
    EXPECT_EQ(back.Volume, 200);
    EXPECT_FALSE(back.UseCapitalizer);
    EXPECT_TRUE(back.PostAnalyse);
    EXPECT_TRUE(vlktest::readFileBytes(TVLKGlobal::ColumnsFilename()).startsWith(QByteArray::fromHex("FFFFFFFF06000000")));
    EXPECT_TRUE(vlktest::readFileBytes(TVLKGlobal::GetContentManagerFile()).contains("<Item>Nina</Item>"));
}

} // namespace

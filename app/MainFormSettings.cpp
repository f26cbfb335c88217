#include "app/MainFormSettings.h"

#include "app/ColumnLayout.h"
#include "app/KeepAside.h"
#include "app/TagEditorFrame.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/FileReplace.h"
#include "foundation/VLKGlobal.h"

#include <QFile>

namespace {

struct DefaultColumn {
    const char* Field;
    int Width;
};

constexpr DefaultColumn kDefaultColumns[] = { { "cn_index", 40 }, { "cn_startofs", 100 }, { "cn_endofs", 100 },
    { "cn_lengthd", 100 }, { "cn_artist", 100 }, { "cn_title", 100 }, { "cn_subtitle", 100 }, { "cn_remix", 100 },
    { "cn_album", 100 }, { "cn_genre", 100 }, { "cn_comment", 100 }, { "cn_year", 100 } };


// A stored integer inside [AMin, AMax], else the store's own default for the key.
int boundedInteger(const TACRegistryUnit& AReg, const QString& AKey, int AMin, int AMax)
{
    const int value = AReg.GetInteger(AKey, -1);
    if (value >= AMin && value <= AMax)
        return value;
    const TRegValueItem* fallback = AReg.DefaultItem(AKey);
    return fallback ? fallback->Value.toInt() : AMin;
}

} // namespace

TMainFormValues TVLKMainFormSettings::LoadSettings()
{
    TMainFormValues values;
    if (!VLKGlobal)
        return values;
    const TACRegistryUnit& reg = *VLKGlobal->Reg();
    values.SaveToFolder = reg.GetString(QStringLiteral("SaveToFolder"));
    values.ActiveEncoderType = boundedInteger(reg, QStringLiteral("ActiveEncoderType"), 0, kEncoderTypeCount - 1);
    values.OutputToSameFolder = reg.GetBoolean(QStringLiteral("OutputToSameFolder"));
    values.ShowWaveForm = reg.GetBoolean(QStringLiteral("AS_ShowWaveForm"));
    values.Volume = boundedInteger(reg, QStringLiteral("AS_Volume"), 0, 255);
    values.PostAnalyse = reg.GetBoolean(QStringLiteral("PostAnalyse"));
    values.UseCapitalizer = reg.GetBoolean(QStringLiteral("AS_CapitalizeWords"));
    return values;
}

bool TVLKMainFormSettings::SaveSettings(const TMainFormValues& AValues, TTagEditorFrame& AFrame)
{
    if (VLKGlobal) {
        TACRegistryUnit& reg = *VLKGlobal->Reg();
        reg.SetString(QStringLiteral("SaveToFolder"), AValues.SaveToFolder);
        reg.SetInteger(QStringLiteral("ActiveEncoderType"), AValues.ActiveEncoderType);
        reg.SetBoolean(QStringLiteral("OutputToSameFolder"), AValues.OutputToSameFolder);
        reg.SetBoolean(QStringLiteral("AS_ShowWaveForm"), AValues.ShowWaveForm);
        reg.SetInteger(QStringLiteral("AS_Volume"), AValues.Volume);
        reg.SetBoolean(QStringLiteral("PostAnalyse"), AValues.PostAnalyse);
        reg.SetBoolean(QStringLiteral("AS_CapitalizeWords"), AValues.UseCapitalizer);
    }
    const bool stored = AFrame.StoreTextualContents();
    return SaveColumnLayout(AFrame) && stored;
}

void TVLKMainFormSettings::CreateDefaultColumns(TTagEditorFrame& AFrame)
{
    std::vector<TGridColumn> columns;
    int number = 1;
    for (const DefaultColumn& d : kDefaultColumns) {
        TGridColumn c;
        c.Hint = QString::fromLatin1(d.Field);
        c.Text = VLKGlobal ? VLKGlobal->TM()->ColumnString(number) : c.Hint;
        c.Width = d.Width;
        c.Options = coVisible | coResizable | coDraggable;
        columns.push_back(c);
        ++number;
    }
    TColumnLayout layout;
    layout.Columns = std::move(columns);
    for (qint32 i = 0; i < qint32(layout.Columns.size()); ++i)
        layout.Positions.push_back(i);
    TColumnLayoutFile::Apply(AFrame, layout);
}

void TVLKMainFormSettings::LoadColumnLayout(TTagEditorFrame& AFrame, const QString& AFilename)
{
    const QString name = AFilename.isEmpty() ? TVLKGlobal::ColumnsFilename() : AFilename;
    QFile file(name);
    if (!file.exists()) {
        CreateDefaultColumns(AFrame);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        TVLKGlobal::AddToLog(QStringLiteral("%1 could not be opened: %2").arg(name, file.errorString()));
        CreateDefaultColumns(AFrame);
        return;
    }
    // The largest valid layout is far below this; a bigger file is damaged and not read whole.
    constexpr qint64 kLargestLayout = 1 << 20;
    const QByteArray bytes = file.read(kLargestLayout + 1);
    file.close();
    QString reason;
    std::optional<TColumnLayout> layout;
    if (bytes.size() > kLargestLayout)
        reason = QStringLiteral("larger than any layout");
    else
        layout = TColumnLayoutFile::Read(bytes, &reason);
    if (!layout) {
        KeepUnreadableFileAside(name, reason);
        CreateDefaultColumns(AFrame);
        return;
    }
    TColumnLayoutFile::Apply(AFrame, *layout);
}

bool TVLKMainFormSettings::SaveColumnLayout(const TTagEditorFrame& AFrame, const QString& AFilename)
{
    const QString name = AFilename.isEmpty() ? TVLKGlobal::ColumnsFilename() : AFilename;
    QString error;
    if (!writeFileReplacing(name, TColumnLayoutFile::Write(TColumnLayoutFile::Capture(AFrame)), &error)) {
        TVLKGlobal::AddToLog(QStringLiteral("The column layout could not be saved to %1: %2").arg(name, error));
        return false;
    }
    return true;
}

/*
 * Wraps the filename-to-tag engine: creating it, reading and saving its settings file, and
 * choosing and matching templates. FSettings holds the parsed settings of FTemplateFile, and the
 * engine loads the same file separately. Loading, saving and converting therefore update both,
 * with the settings object read first. GetResultSet remembers the template it used in
 * FActiveTemplate.
 */
#include "app/DVFN2TClass.h"

#include "app/FN2TSelectTemplateForm.h"

#include <QFileInfo>

#include <exception>

std::unique_ptr<TDVFN2TClass> TDVFN2TClass::CreateWithTemplate(const QString& ATemplate)
{
    auto facade = std::make_unique<TDVFN2TClass>();
    // Only FSettings reads the template here. The engine does not load the file until
    // LoadTemplateFile or a reloading save.
    facade->FFN2T = CoCorvantaFN2TLib::Create();
    facade->FTemplateFile = ATemplate;
    if (!ATemplate.isEmpty() && QFileInfo::exists(ATemplate))
        facade->FSettings.LoadFromFile(ATemplate);
    return facade;
}

TDVFN2TClass* TDVFN2TClass::GetInstance()
{
    // Created on the first call, with no template file.
    static std::unique_ptr<TDVFN2TClass> instance = CreateWithTemplate(QString());
    return instance.get();
}

void TDVFN2TClass::LoadTemplateFile(const QString& AFilename)
{
    // An empty name reloads the current file.
    if (!AFilename.isEmpty())
        FTemplateFile = AFilename;
    // If FSettings throws, the engine's load is skipped as well.
    try {
        FSettings.LoadFromFile(FTemplateFile);
        FFN2T->LoadSettingsFile(FTemplateFile);
    } catch (const std::exception&) {
        // An engine without settings still matches templates.
    }
}

void TDVFN2TClass::SaveTemplateFile(bool AReload)
{
    // Reading back after a failed write would drop the unsaved changes as well.
    if (!FSettings.SaveToFile(FTemplateFile, FExtractMode) || !AReload)
        return;
    FSettings.LoadFromFile(FTemplateFile);
    try {
        FFN2T->LoadSettingsFile(FTemplateFile);
    } catch (const std::exception&) {
    }
}

TFN2TResultSetPtr TDVFN2TClass::GetResultSetByTemplate(const QString& ATemplate, const QString& AFilename)
{
    try {
        return FFN2T->MatchTemplate(ATemplate, AFilename);
    } catch (const std::exception&) {
        return nullptr;
    }
}

TFN2TResultSetPtr TDVFN2TClass::GetResultSet(const QString& AFilename, bool AVerbose,
    const std::function<QString(const QString&, const QStringList&)>& AChoose)
{
    QString chosen;
    if (AVerbose) {
        const QStringList lines = FFN2T->GetMatchingTemplates(AFilename).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // With no matching lines, the chosen template stays empty.
        if (lines.size() == 1)
            chosen = lines.first();
        else if (lines.size() > 1)
            chosen = AChoose ? AChoose(AFilename, lines) : TFN2TSelectTemplateForm::SelectFN2TTemplate(AFilename, lines);
    } else {
        chosen = FFN2T->GetTemplateForName(AFilename);
    }
    // This is recorded even when empty. Unlike GetResultSetByTemplate, exceptions from the engine
    // are not caught here.
    FActiveTemplate = chosen;
    return FFN2T->MatchTemplate(chosen, AFilename);
}

bool TDVFN2TClass::CheckTemplateMatch(const QString& ATemplate, const QString& AFilename)
{
    return FFN2T->CheckTemplate(ATemplate, AFilename);
}

QString TDVFN2TClass::GetStrippedFilename(const QString& AFilename)
{
    return FFN2T->StripFilename(AFilename);
}

void TDVFN2TClass::ConvertOldTemplate(const QString& AFilename, const QString& ANewFile)
{
    // The old document's entries are appended to the current lists. They are then written under
    // the new name and read back into both the settings and the engine.
    FSettings.ImportOldDocument(AFilename);
    FTemplateFile = ANewFile;
    SaveTemplateFile(true);
}

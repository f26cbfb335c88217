#pragma once

#include "app/DVFN2TSettings.h"
#include "app/FN2TEngine.h"

#include <functional>
#include <memory>

// The program's way to the filename-to-tag engine: owns the engine and its settings file.
class TDVFN2TClass {
public:
    // Throws EVLKException when the engine cannot be made.
    static std::unique_ptr<TDVFN2TClass> CreateWithTemplate(const QString& ATemplate);
    // The process-wide facade without a settings file, made on first use.
    static TDVFN2TClass* GetInstance();

    void LoadTemplateFile(const QString& AFilename = QString());
    void SaveTemplateFile(bool AReload);
    void SetExtractMode(bool AValue) { FExtractMode = AValue; }

    // Null when the engine fails.
    TFN2TResultSetPtr GetResultSetByTemplate(const QString& ATemplate, const QString& AFilename);
    // With AVerbose and several matching templates, AChoose picks one; without it the template
    // dialog asks the user.
    TFN2TResultSetPtr GetResultSet(const QString& AFilename, bool AVerbose,
        const std::function<QString(const QString&, const QStringList&)>& AChoose = {});
    bool CheckTemplateMatch(const QString& ATemplate, const QString& AFilename);
    QString GetStrippedFilename(const QString& AFilename);
    void ConvertOldTemplate(const QString& AFilename, const QString& ANewFile);

    TDVFN2TSettings& Settings() { return FSettings; }
    QString TemplateFile() const { return FTemplateFile; }
    QString ActiveTemplate() const { return FActiveTemplate; }

private:
    std::unique_ptr<ICorvantaFN2TLib> FFN2T;
    TDVFN2TSettings FSettings;
    QString FTemplateFile;
    QString FActiveTemplate;
    bool FExtractMode = false;
};

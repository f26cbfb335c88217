#pragma once

#include "foundation/RTTranslationManager.h"

#include <QString>

#include <memory>

class QObject;
class TRTComponent;
class TRTForm;

// The translation service: numbered strings by category, and the texts of whole forms set on
// live objects by form and object name (QObject::objectName) through their declared properties.
// The chosen language file answers first; the reference file "native.xml" fills its gaps.
class TACTranslationEngine {
public:
    TACTranslationEngine();
    ~TACTranslationEngine();
    TACTranslationEngine(const TACTranslationEngine&) = delete;
    TACTranslationEngine& operator=(const TACTranslationEngine&) = delete;

    bool Loaded() const { return FLoaded; }
    // Raises EVLKException "File not found: %s" when the reference file is missing. A chosen file
    // that is missing or unreadable is logged and left out: the reference texts then apply.
    void LoadTranslation(const QString& ANativeFile, const QString& ALanguageFile);

    QString MiscString(int AIndex) const { return categoryString(QStringLiteral("MiscStrings"), AIndex); }
    QString ColumnString(int AIndex) const { return categoryString(QStringLiteral("VLKColumns"), AIndex); }
    QString MPEGAString(int AIndex) const { return categoryString(QStringLiteral("MPEGA"), AIndex); }
    QString PropString(int AIndex) const { return categoryString(QStringLiteral("Properties"), AIndex); }
    QString FRWDialogString(int AIndex) const
    {
        return categoryString(QStringLiteral("FRW Dialog Strings"), AIndex);
    }
    QString TranslatedFRWString(int AIndex) const
    {
        return categoryString(QStringLiteral("FRW Strings"), AIndex);
    }
    QString FormatString(int AIndex) const { return categoryString(QStringLiteral("Formats"), AIndex); }
    // From the reference file only.
    QString FRWString(int AIndex) const;

    // -1 when neither file has the category.
    int StringCount(const QString& ACategoryName) const;
    int StringCountNative(const QString& ACategoryName) const;
    // By position from 0; empty when the category or the position is missing.
    QString GetStringByIndex(const QString& ACategoryName, int AIndex) const;
    QString GetStringByIndexNative(const QString& ACategoryName, int AIndex) const;
    QString GetStringByControlname(const QString& AForm, const QString& AControl, const QString& AName) const;

    // Translates AComponent and the objects below it with the texts of the form named like it.
    // A value that cannot be set is logged and the rest of that object skipped; it never stops
    // the translation of the others.
    void Translate(QObject* AComponent);
    void TranslateByName(QObject* AComponent, const QString& AFormName);
    void TranslateColumnsByName(QObject* AComponent, const QString& AFormName);

private:
    enum class Steps { All, ColumnsOnly };

    QString categoryString(const QString& ACategory, int AIndex) const;
    // The reference file's text; "<not found>" when its category lacks the index, empty without it.
    QString referenceString(const QString& ACategory, int AIndex) const;
    TRTForm* findForm(const QString& AName) const;
    void translateObjects(QObject* AComponent, TRTForm* AForm, Steps ASteps);
    void applyProperties(QObject* AObject, TRTComponent* AEntry);
    void applyStringList(QObject* AObject, const TRTComponent* AEntry);
    void applyColumns(QObject* AObject, const TRTComponent* AEntry);

    bool FLoaded = false;
    std::unique_ptr<TRTTranslationManager> FNativeManager;
    std::unique_ptr<TRTTranslationManager> FLanguageManager;
};

#pragma once

#include "app/DVFN2TSettings.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// What one template made of one text: the values by template code ("%art" -> "Artist").
class ICorvantaFN2TResultSet {
public:
    bool Matched() const { return FMatched; }
    QString Value(const QString& ACode) const { return FValues.value(ACode); }
    QString Artist() const { return Value(QStringLiteral("%art")); }
    QString Title() const { return Value(QStringLiteral("%tit")); }
    QString Subtitle() const { return Value(QStringLiteral("%sti")); }
    QString Remix() const { return Value(QStringLiteral("%rmx")); }
    QString Comment() const { return Value(QStringLiteral("%com")); }
    QString Album() const { return Value(QStringLiteral("%alb")); }
    QString CurrentTrack() const { return Value(QStringLiteral("%ctr")); }
    QString TotalTracks() const { return Value(QStringLiteral("%ttr")); }
    QString CurrentCD() const { return Value(QStringLiteral("%ccd")); }
    QString TotalCDs() const { return Value(QStringLiteral("%tcd")); }
    QString RecordingYear() const { return Value(QStringLiteral("%rcy")); }
    QString ReleaseYear() const { return Value(QStringLiteral("%rly")); }
    QString BPM() const { return Value(QStringLiteral("%bpm")); }
    QString Genre() const { return Value(QStringLiteral("%gen")); }

    bool FMatched = false;
    QHash<QString, QString> FValues;
};
using TFN2TResultSetPtr = std::shared_ptr<ICorvantaFN2TResultSet>;

// The filename-to-tag engine's six calls. Failures are thrown as EVLKException.
class ICorvantaFN2TLib {
public:
    virtual ~ICorvantaFN2TLib() = default;
    virtual void LoadSettingsFile(const QString& AFilename) = 0;
    virtual QString GetTemplateForName(const QString& AText) = 0;
    virtual TFN2TResultSetPtr MatchTemplate(const QString& ATemplate, const QString& AText) = 0;
    virtual QString StripFilename(const QString& AText) = 0;
    virtual bool CheckTemplate(const QString& ATemplate, const QString& AText) = 0;
    // One template per line.
    virtual QString GetMatchingTemplates(const QString& AText) = 0;
};

// The program's own engine. A template is literal text and "%xxx" codes matched against the
// whole text in one pass (no backtracking, so hostile input costs linear time per separator).
class TFN2TEngine : public ICorvantaFN2TLib {
public:
    void LoadSettingsFile(const QString& AFilename) override;
    QString GetTemplateForName(const QString& AText) override;
    TFN2TResultSetPtr MatchTemplate(const QString& ATemplate, const QString& AText) override;
    QString StripFilename(const QString& AText) override;
    bool CheckTemplate(const QString& ATemplate, const QString& AText) override;
    QString GetMatchingTemplates(const QString& AText) override;

    const TDVFN2TSettings& Settings() const { return FSettings; }

private:
    TDVFN2TSettings FSettings;
};

class CoCorvantaFN2TLib {
public:
    using Factory = std::function<std::unique_ptr<ICorvantaFN2TLib>()>;
    // Throws EVLKException when the engine cannot be made.
    static std::unique_ptr<ICorvantaFN2TLib> Create();
    // Replaces how engines are made (tests make one that fails); an empty factory restores ours.
    // Answers the previous factory.
    static Factory SetFactory(Factory AFactory);
};

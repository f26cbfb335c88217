/*
 * Keeps the program's settings as named, typed text values. The constructor seeds them with
 * built-in defaults, LoadSettings overlays the XML options file, and SaveSettings writes them back
 * in first-entry order. Each built-in key has one item in FKeyList and a separate twin in
 * FDefaultKeyList; reads look in the current list before the default one. Every set and every
 * successful load moves a revision counter shared by all stores. A load overwrites the values of
 * keys already present, so values set before it are replaced by the file's.
 */
#include "foundation/ACRegistryUnit.h"

#include "foundation/DRVClassHelper.h"
#include "foundation/DRVXMLHelper.h"
#include "foundation/FileRewrite.h"
#include "foundation/Logger.h"
#include "foundation/MSXMLHelper.h"
#include "foundation/OleDate.h"
#include "foundation/SystemRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cmath>

namespace {

const QString kTrue = QStringLiteral("-1");
const QString kFalse = QStringLiteral("0");

QString boolText(bool value)
{
    return value ? kTrue : kFalse;
}

// Whole days since 30 December 1899, halves to the even day (as the stored day numbers are).
int todayAsDayNumber()
{
    return int(std::nearbyint(dateTimeToOleDate(QDateTime::currentDateTime())));
}

} // namespace

QString TRegValueItem::ToXML(const QString& AKey) const
{
    // The name and the value are escaped, and the type is written as its ordinal, e.g. rtBoolean
    // gives type="3".
    return QStringLiteral("<item name=\"%1\" type=\"%2\">%3</item>")
        .arg(TDRVXMLHelper::PrepareXMLString(AKey))
        .arg(int(ValueType))
        .arg(TDRVXMLHelper::PrepareXMLString(Value));
}

QString TACRegistryUnit::ReadInstalledLanguage()
{
    QString value;
    // Empty when the value cannot be read; otherwise the text read is returned as it is.
    if (!readSystemRegistryString(
            QStringLiteral("SOFTWARE\\Dravonic Software\\VLK"), QStringLiteral("Active Language"), value))
        return {};
    return value;
}

QString TACRegistryUnit::SystemTempPath()
{
    // "/tmp" becomes "/tmp/", while a path already ending in "/" is left alone.
    QString path = QDir::tempPath().trimmed();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

TACRegistryUnit::TACRegistryUnit()
{
    // Bumped before any value exists, so even a store that is never loaded or set has a revision
    // no other store shows.
    bumpRevision();
    using T = TRegValueType;
    // Read once and used as the default of all three temporary-folder keys.
    const QString temp = SystemTempPath();
    addDefault(QStringLiteral("SaveToFolder"), T::rtString, TDRVClassHelper::MyMusicPath());
    addDefault(QStringLiteral("ActiveEncoderType"), T::rtInteger, QStringLiteral("3"));
    addDefault(QStringLiteral("OutputToSameFolder"), T::rtBoolean, kFalse);
    addDefault(QStringLiteral("PostAnalyse"), T::rtBoolean, kFalse);
    addDefault(QStringLiteral("AddFolderFormats"), T::rtString,
        QStringLiteral("*.MP3;*.MP2;*.MPC;*.MP+;*.OGG;*.WMA;*.flac;*.fla;*.ape;*.m4a;*.m4p;*.mp4;*.m4b;*.wav;"
                       "*.wave;*.wv;*.wvc;*.aac"));
    addDefault(QStringLiteral("ConflictingFilename"), T::rtInteger, QStringLiteral("1"));
    addDefault(QStringLiteral("DeleteSourceFiles"), T::rtBoolean, kFalse);
    addDefault(QStringLiteral("PerformConversionPreChecks"), T::rtBoolean, kFalse);
    addDefault(QStringLiteral("PrecheckOption"), T::rtInteger, QStringLiteral("0"));
    addDefault(QStringLiteral("AutoCheckForUpdates"), T::rtBoolean, kTrue);
    addDefault(QStringLiteral("UpdateCheckInterval"), T::rtInteger, QStringLiteral("30"));
    // A day number 30 days ahead, matching the default UpdateCheckInterval; e.g. a day number of
    // 45000 today gives 45030.
    addDefault(QStringLiteral("NextUpdateCheck"), T::rtInteger, QString::number(todayAsDayNumber() + 30));
    addDefault(QStringLiteral("ProxyAddress"), T::rtString, QString());
    addDefault(QStringLiteral("ProxyUser"), T::rtString, QString());
    addDefault(QStringLiteral("ProxyPassword"), T::rtString, QString());
    addDefault(QStringLiteral("ProxyPort"), T::rtInteger, QStringLiteral("80"));
    // May be empty when the machine-wide value cannot be read.
    addDefault(QStringLiteral("ActiveLanguage"), T::rtString, ReadInstalledLanguage());
    addDefault(QStringLiteral("TempPath"), T::rtString, temp);
    addDefault(QStringLiteral("ShowGetVLZ"), T::rtBoolean, kTrue);
    addDefault(QStringLiteral("AAC_VBRQuality"), T::rtInteger, QStringLiteral("3"));
    addDefault(QStringLiteral("MP3_EncodeInCBR"), T::rtBoolean, kTrue);
    addDefault(QStringLiteral("MP3_CBRPreset"), T::rtInteger, QStringLiteral("5"));
    addDefault(QStringLiteral("MP3_VBRPreset"), T::rtInteger, QStringLiteral("4"));
    addDefault(QStringLiteral("MP3_UseMP3Gain"), T::rtBoolean, kFalse);
    addDefault(QStringLiteral("MP3_UseTrackGain"), T::rtBoolean, kTrue);
    addDefault(QStringLiteral("MPC_Quality"), T::rtInteger, QStringLiteral("2"));
    addDefault(QStringLiteral("OGG_Quality"), T::rtInteger, QStringLiteral("4"));
    addDefault(QStringLiteral("OGG_UseVorbisGain"), T::rtBoolean, kFalse);
    addDefault(QStringLiteral("OGG_UseTrackGain"), T::rtBoolean, kTrue);
    addDefault(QStringLiteral("WMA_Frequency"), T::rtInteger, QStringLiteral("44100"));
    addDefault(QStringLiteral("WMA_Channels"), T::rtInteger, QStringLiteral("2"));
    addDefault(QStringLiteral("WMA_EncodeInCBR"), T::rtBoolean, kTrue);
    addDefault(QStringLiteral("WMA_CBRBitrate"), T::rtInteger, QStringLiteral("128"));
    addDefault(QStringLiteral("WMA_VBRBitrate"), T::rtInteger, QStringLiteral("100"));
    addDefault(QStringLiteral("WAVPACK_Quality"), T::rtInteger, QStringLiteral("1"));
    addDefault(QStringLiteral("WAVPACK_UseVolumeGain"), T::rtBoolean, kFalse);
    addDefault(QStringLiteral("WAVPACK_UseTrackGain"), T::rtBoolean, kTrue);
    addDefault(QStringLiteral("MP4_VBRQuality"), T::rtInteger, QStringLiteral("3"));
    addDefault(QStringLiteral("M4A_VBRQuality"), T::rtInteger, QStringLiteral("3"));
    addDefault(QStringLiteral("FLAC_Compression"), T::rtInteger, QStringLiteral("4"));
    addDefault(QStringLiteral("FLAC_UseFLACGain"), T::rtBoolean, kFalse);
    addDefault(QStringLiteral("InsertSilenceSeconds"), T::rtInteger, QStringLiteral("0"));
    addDefault(QStringLiteral("GenerateCueFile"), T::rtBoolean, kTrue);
    addDefault(QStringLiteral("WarnMixedFileModes"), T::rtBoolean, kTrue);
    addDefault(QStringLiteral("VLXRightSidebarWidth"), T::rtInteger, QStringLiteral("236"));
    addDefault(QStringLiteral("CapitalizeWords"), T::rtBoolean, kTrue);
    addDefault(QStringLiteral("AJ_TempPath"), T::rtString, temp);
    addDefault(QStringLiteral("AS_CapitalizeWords"), T::rtBoolean, kTrue);
    addDefault(QStringLiteral("AS_ShowWaveForm"), T::rtBoolean, kTrue);
    addDefault(QStringLiteral("AS_Volume"), T::rtInteger, QStringLiteral("127"));
    addDefault(QStringLiteral("AS_CharCapitalization"), T::rtString, QStringLiteral("-) ./:([]\""));
    addDefault(QStringLiteral("AS_TempPath"), T::rtString, temp);
    addDefault(QStringLiteral("AS_WordCapitalization"), T::rtString,
        QStringLiteral(
            "ABBA|ACDC|BBC|CJ|CoRo|D'Arby|DB|DeBarge|DJ|DJs@Work|feat|GB|II|III|INXS|IV|KLF|LaBelle|"
            "LP|MacColl|MC|McCoy|McLean|MCs|MTV|N'Sync|O'Connor|'Oh|O'Sullivan|R&B|RMB|Run-DMC|"
            "S'Express|TV|UB40|UK|USA|VIII|VNV|vs|"));
}

void TACRegistryUnit::bumpRevision()
{
    // One counter for every store, so that no two stores, nor a store made where another was,
    // ever show the same revision.
    static std::atomic<quint64> next{1};
    FRevision = next.fetch_add(1, std::memory_order_relaxed);
}

TACRegistryUnit::~TACRegistryUnit()
{
    FDefaultKeyList.clear();
    FKeyList.clear();
}

void TACRegistryUnit::addDefault(const QString& AName, TRegValueType AType, const QString& AValue)
{
    // Two separate items are built because setValue changes the current item in place; DefaultItem
    // then still returns the built-in value.
    FDefaultKeyList[AName] = TRegValueItem::CreateItem(AType, AValue);
    FKeyList[AName] = TRegValueItem::CreateItem(AType, AValue);
    // FKeyOrder fixes the order in which SaveSettings writes the keys.
    FKeyOrder.append(AName);
}

const TRegValueItem* TACRegistryUnit::Item(const QString& AName) const
{
    const auto it = FKeyList.find(AName);
    // Null for an unknown name; PropertyExists relies on that.
    return it == FKeyList.end() ? nullptr : it->second.get();
}

const TRegValueItem* TACRegistryUnit::DefaultItem(const QString& AName) const
{
    const auto it = FDefaultKeyList.find(AName);
    return it == FDefaultKeyList.end() ? nullptr : it->second.get();
}

const TRegValueItem* TACRegistryUnit::effectiveItem(const QString& AName) const
{
    // The current item wins; the default list answers only for a name absent from the current
    // list.
    if (const TRegValueItem* item = Item(AName))
        return item;
    return DefaultItem(AName);
}

QString TACRegistryUnit::GetString(const QString& AName) const
{
    const TRegValueItem* item = effectiveItem(AName);
    return item ? item->Value : QString();
}

int TACRegistryUnit::GetInteger(const QString& AName, int ADefault) const
{
    const TRegValueItem* item = effectiveItem(AName);
    if (!item)
        return ADefault;
    bool ok = false;
    // Decimal only: "3" gives 3, while "", "0x10" or "12abc" give ADefault.
    const int value = item->Value.toInt(&ok, 10);
    return ok ? value : ADefault;
}

bool TACRegistryUnit::GetBoolean(const QString& AName) const
{
    const TRegValueItem* item = effectiveItem(AName);
    if (!item)
        return false;
    bool ok = false;
    // Any number counts: "-1" and "0.5" are true and "0" is false. Text that is not a number is
    // true only when it is "True" in any case, so "yes" is false.
    const double number = item->Value.toDouble(&ok);
    if (ok)
        return number != 0;
    return item->Value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

void TACRegistryUnit::setValue(const QString& AName, TRegValueType ANewType, const QString& AValue)
{
    // The revision moves even when the new text equals the old one.
    bumpRevision();
    auto it = FKeyList.find(AName);
    // An existing key keeps its type and only its text changes; e.g. SetBoolean on a string key
    // stores "-1" under rtString.
    if (it != FKeyList.end()) {
        it->second->Value = AValue;
        return;
    }
    FKeyList[AName] = TRegValueItem::CreateItem(ANewType, AValue);
    FKeyOrder.append(AName);
}

void TACRegistryUnit::SetString(const QString& AName, const QString& AValue)
{
    setValue(AName, TRegValueType::rtString, AValue);
}

void TACRegistryUnit::SetInteger(const QString& AName, int AValue)
{
    setValue(AName, TRegValueType::rtInteger, QString::number(AValue));
}

void TACRegistryUnit::SetBoolean(const QString& AName, bool AValue)
{
    setValue(AName, TRegValueType::rtBoolean, boolText(AValue));
}

bool TACRegistryUnit::PropertyExists(const QString& AName) const
{
    return Item(AName) != nullptr;
}

void TACRegistryUnit::LoadSettings(const QString& AFilename)
{
    // With no file, the defaults stay as they are and the revision does not move.
    if (!QFileInfo::exists(AFilename))
        return;
    const std::unique_ptr<XmlDocument> doc = TMSXMLHelper::NewXMLDoc(false);
    // Values are taken exactly as stored, blanks included.
    doc->setPreserveWhiteSpace(true);
    if (!doc->load(AFilename)) {
        // Keep the user's settings for a look by hand instead of overwriting them at exit.
        const QString aside = AFilename + QStringLiteral(".bad");
        // The old ".bad" copy is removed first because QFile::rename does not overwrite an
        // existing target.
        QFile::remove(aside);
        const bool kept = QFile::rename(AFilename, aside);
        LogMessage(QStringLiteral("Settings file %1 could not be read (%2); %3")
                       .arg(AFilename, doc->parseError(),
                           kept ? QStringLiteral("kept as ") + aside : QStringLiteral("it could not be kept aside")),
            elInformation, false);
        return;
    }
    // Bumped only after a successful parse, so a rejected file leaves the revision unchanged.
    bumpRevision();
    for (const XmlNode& node : doc->documentElement().childNodes()) {
        // Comments, text nodes and elements without a name are skipped.
        if (node.nodeType() != XmlNode::Element || !node.hasAttribute(QStringLiteral("name")))
            continue;
        const QString key = node.attribute(QStringLiteral("name"));
        const QString value = node.text();
        auto it = FKeyList.find(key);
        // A known key keeps its current type; the file's type attribute is used only for keys the
        // store does not have yet.
        if (it != FKeyList.end()) {
            it->second->Value = value;
            continue;
        }
        bool ok = false;
        // A missing or non-numeric type gives rtUndefined. The cast keeps the low byte, so "258"
        // becomes 2, which is rtInteger.
        const int type = node.attribute(QStringLiteral("type")).toInt(&ok);
        FKeyList[key] = TRegValueItem::CreateItem(TRegValueType(quint8(ok ? type : 0)), value);
        FKeyOrder.append(key);
    }
}

bool TACRegistryUnit::SaveSettings(const QString& AFilename)
{
    QStringList lines;
    lines.append(TDRVXMLHelper::GetXMLProcessingInstruction());
    lines.append(QStringLiteral("<items>"));
    // Every key in FKeyOrder was entered into FKeyList at the same time and none is ever removed,
    // so at() finds each one.
    for (const QString& key : FKeyOrder)
        lines.append(FKeyList.at(key)->ToXML(key));
    lines.append(QStringLiteral("</items>"));
    // The escaped text is 7-bit, so Latin-1 writes it unchanged.
    const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
    // The result is not checked here; a folder that cannot be made shows up as a failure of the
    // rewrite below.
    QDir().mkpath(QFileInfo(AFilename).absolutePath());
    QString error;
    // The settings may hold account details: readable by the owner only, whatever the old mode.
    const FileRewrite::Options ownerOnly{false, QFileDevice::ReadOwner | QFileDevice::WriteOwner};
    // The whole file is written as one chunk, and the error text is filled only when Apply fails.
    if (!FileRewrite::Apply(AFilename, FileRewrite::Plan().Add(bytes), ownerOnly, &error)) {
        LogMessage(QStringLiteral("Settings could not be saved: ") + error, elInformation, false);
        return false;
    }
    return true;
}

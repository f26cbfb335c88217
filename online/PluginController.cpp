/*
 * Keeps a plugin manager and a list of the plugins it describes, and answers lookups through them.
 * ReadPlugins builds a new manager with the stored time-outs, initialises it on the plugin folder
 * and copies each description into FList, so index i in FList is plugin i of the manager. The
 * Download methods return empty text until a load has made the manager; after that they call the
 * manager and check its XML answers with the plugin XML parser. The GetAllPlugins methods filter
 * the manager's descriptions by capability, and the GetSelected list methods turn names into
 * indices through GetPluginIndexByName.
 */
#include "online/PluginController.h"

#include "foundation/IntegerList.h"
#include "foundation/VLKGlobal.h"
#include "online/PluginXMLParserUnit.h"

namespace {

// The capabilities that make up SupportString, in its order, with their texts.
struct SupportText {
    PluginCapability capability;
    const char* text;
};

// Each text ends in a comma; supportString joins the matches and drops the last comma. AudioCDInfo
// and AlbumByMBID have no entry here, so they never show in SupportString.
constexpr SupportText kSupportTexts[] = {
    { PluginCapability::ArtistPictures, "Artist Pictures," },
    { PluginCapability::AlbumPictures, "Album Pictures," },
    { PluginCapability::TrackInfoFiles, "Track Information (files)," },
    { PluginCapability::Configuration, "Configuration," },
    { PluginCapability::Lyrics, "Lyrics," },
    { PluginCapability::ArtistInfo, "Artist/Group Information," },
    { PluginCapability::TrackInfoAudioCD, "Track Information (Audio CD)," },
    { PluginCapability::AlbumReview, "Album Review," },
    { PluginCapability::ArtistInfoByMBID, "Artist/Group Information by MBID," },
};

QString supportString(const PluginDescription& plugin)
{
    // Example: a plugin with ArtistPictures and Lyrics gives "Artist Pictures,Lyrics," and then
    // "Artist Pictures,Lyrics"; with no match the text stays empty and chop does nothing.
    QString text;
    for (const SupportText& entry : kSupportTexts) {
        if (plugin.Supports(entry.capability))
            text += QLatin1String(entry.text);
    }
    text.chop(1);
    return text;
}

QString withoutTrailingSlash(QString folder)
{
    // At least one character is kept, so "/" survives, while "/plugins//" becomes "/plugins".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace

// Only stores the folder; nothing is loaded until ReadPlugins or EnsurePlugins.
TPluginController::TPluginController(const QString& ADirectory)
    : FDirectory(ADirectory)
{
}

std::unique_ptr<TPluginController> TPluginController::CreateWithDirectory(const QString& ADirectory)
{
    return std::unique_ptr<TPluginController>(new TPluginController(ADirectory));
}

void TPluginController::InstallAsContextHost()
{
    // Each call of the factory makes a new controller for the folder it is given; the returned
    // pointer converts to one owning a PluginHost, which requires TPluginController to derive from
    // it.
    TVLKGlobal::SetPluginHostFactory(
        [](const QString& folder) -> std::unique_ptr<PluginHost> { return CreateWithDirectory(folder); });
}

int TPluginController::VisiblePluginCount() const
{
    int count = 0;
    // Type 0 counts as visible; any other type is left out, as GetAllPluginsSupportingArtistInfo
    // does when internal plugins are not wanted.
    for (const TNetPlugin& plugin : FList)
        count += plugin.InternalPluginType == 0 ? 1 : 0;
    return count;
}

void TPluginController::ReadPlugins()
{
    // Cleared first so the list indices keep matching those of the new manager.
    FList.clear();
    LoadPluginsFromEngine();
}

void TPluginController::EnsurePlugins()
{
    // Loads only when nothing is listed, so a folder without plugins is read again on every call.
    if (FList.empty())
        ReadPlugins();
}

void TPluginController::SetManagerTimeouts(int ADescribeMs, int ACallMs)
{
    // Only stored here; they reach a manager at the next load.
    FDescribeTimeoutMs = ADescribeMs;
    FCallTimeoutMs = ACallMs;
}

void TPluginController::LoadPluginsFromEngine()
{
    // A new manager replaces and destroys any earlier one, so indices taken before no longer
    // apply; the time-outs are set before Initialize runs.
    FNETPluginEngine = std::make_unique<TPluginManager>();
    FNETPluginEngine->SetTimeouts(FDescribeTimeoutMs, FCallTimeoutMs);
    const QString folder = withoutTrailingSlash(FDirectory);
    TVLKGlobal::AddToLog(QStringLiteral("InitPluginEngine: ") + folder);
    FNETPluginEngine->Initialize(folder);
    TVLKGlobal::AddToLog(QStringLiteral("AfterInit"));
    // Plugins are appended in the manager's order, which keeps FList and manager indices the same.
    for (int i = 0; i < FNETPluginEngine->Count(); ++i) {
        const PluginDescription& described = *FNETPluginEngine->Plugin(i);
        TNetPlugin plugin;
        plugin.PluginName = described.name;
        plugin.Version = described.version;
        plugin.Filename = described.filename;
        plugin.InternalPluginType = described.type;
        plugin.SupportString = supportString(described);
        TVLKGlobal::AddToLog(QStringLiteral("PluginFound: ") + plugin.PluginName);
        FList.push_back(plugin);
    }
}

int TPluginController::GetPluginIndexByName(const QString& AName) const
{
    // Case-insensitive substring match, first hit wins: "lyr" finds "Lyrics Source", and an empty
    // name matches the first plugin if there is one. Returns -1 when nothing matches.
    const QString wanted = AName.toLower();
    for (size_t i = 0; i < FList.size(); ++i) {
        if (FList[i].PluginName.toLower().contains(wanted))
            return int(i);
    }
    return -1;
}

QString TPluginController::DownloadLyricsResult(
    int APluginIndex, const QString& AItemID, const QString& AData) const
{
    if (!FNETPluginEngine)
        return {};
    // Empty when there is no manager, no answer, or the parsed answer is not a lyrics result.
    const QString answer = FNETPluginEngine->LyricsResult(APluginIndex, AItemID, AData);
    if (answer.isEmpty())
        return {};
    auto parser = TPluginXMLParser::CreateWithContent(answer);
    parser->ProcessDocument();
    return parser->LyricsResult() ? parser->Lyrics() : QString();
}

QString TPluginController::DownloadAlbumReviewUsingAllPlugins(
    const QString& AArtist, const QString& ATitle) const
{
    if (!FNETPluginEngine)
        return {};
    // Plugins are asked in manager order and skipped without AlbumReview or with an empty answer;
    // the manager call takes the title before the artist.
    for (int i = 0; i < FNETPluginEngine->Count(); ++i) {
        if (!FNETPluginEngine->Plugin(i)->Supports(PluginCapability::AlbumReview))
            continue;
        const QString answer = FNETPluginEngine->AlbumReview(i, ATitle, AArtist);
        if (answer.isEmpty())
            continue;
        auto parser = TPluginXMLParser::CreateWithContent(answer);
        parser->ProcessDocument();
        // The first review document ends the search, even one that says it has no data.
        if (parser->AlbumReviewResult())
            return parser->AlbumReview();
    }
    return {};
}

QString TPluginController::DownloadAudioCD(const QString& ADrive) const
{
    if (!FNETPluginEngine)
        return {};
    // The selected Audio CD track-information plugins are tried in list order; the first whose
    // search parses to at least one hit is asked for its first hit's data, and that answer is
    // returned unparsed.
    TIntegerList indices;
    GetSelectedTrackInfoAudioCDPluginsAsList(indices);
    std::vector<TSearchResultItem> hits;
    for (int n = 0; n < indices.Count(); ++n) {
        const int index = indices.Get(n);
        const QString answer = FNETPluginEngine->FindAudioCD(index, ADrive, 0);
        if (answer.isEmpty())
            continue;
        TSearchResultParser::ParseResult(answer, hits, index);
        if (hits.empty())
            continue;
        return FNETPluginEngine->AudioCDHit(index, hits.front().ID, hits.front().Data);
    }
    return {};
}

QString TPluginController::DownloadAudioCDInfo(int APluginIndex, const QString& ADrive) const
{
    if (!FNETPluginEngine)
        return {};
    // Plugin may return null, which is checked before the capability. The raw answer is what comes
    // back; the parse serves only to reject an empty document.
    const PluginDescription* plugin = FNETPluginEngine->Plugin(APluginIndex);
    if (!plugin || !plugin->Supports(PluginCapability::AudioCDInfo))
        return {};
    const QString answer = FNETPluginEngine->AudioCDInfo(APluginIndex, ADrive);
    if (answer.isEmpty())
        return {};
    auto parser = TPluginXMLParser::CreateWithContent(answer);
    parser->ProcessDocument();
    return parser->IsEmptyDoc() ? QString() : answer;
}

template <typename Test> void TPluginController::namesWhere(QStringList& AList, Test ATest) const
{
    // The list is cleared before anything else, so a missing manager yields an empty list; names
    // follow manager order.
    AList.clear();
    if (!FNETPluginEngine)
        return;
    for (int i = 0; i < FNETPluginEngine->Count(); ++i) {
        const PluginDescription& plugin = *FNETPluginEngine->Plugin(i);
        if (ATest(plugin))
            AList.append(plugin.name);
    }
}

bool TPluginController::AnyPluginsSupportingLyrics() const
{
    // True when at least one plugin supports lyrics.
    QStringList names;
    GetAllPluginsSupportingLyrics(names);
    return !names.isEmpty();
}

void TPluginController::GetAllPluginsSupportingAlbumPicture(QStringList& AList) const
{
    namesWhere(AList, [](const PluginDescription& p) { return p.Supports(PluginCapability::AlbumPictures); });
}

void TPluginController::GetAllPluginsSupportingArtistPicture(QStringList& AList) const
{
    namesWhere(
        AList, [](const PluginDescription& p) { return p.Supports(PluginCapability::ArtistPictures); });
}

void TPluginController::GetAllPluginsSupportingArtistInfo(QStringList& AList, bool AIncludeInternal) const
{
    // With AIncludeInternal false only type 0 plugins qualify.
    namesWhere(AList, [AIncludeInternal](const PluginDescription& p) {
        return p.Supports(PluginCapability::ArtistInfo) && (AIncludeInternal || p.type == 0);
    });
}

void TPluginController::GetAllPluginsSupportingLyrics(QStringList& AList) const
{
    namesWhere(AList, [](const PluginDescription& p) { return p.Supports(PluginCapability::Lyrics); });
}

void TPluginController::GetAllPluginsSupportingTrackInfo(QStringList& AList) const
{
    // Type 0 plugins only, whatever other plugins support.
    namesWhere(AList, [](const PluginDescription& p) {
        return p.Supports(PluginCapability::TrackInfoFiles) && p.type == 0;
    });
}

void TPluginController::GetAllPluginsSupportingTrackInfoAudioCD(QStringList& AList) const
{
    namesWhere(
        AList, [](const PluginDescription& p) { return p.Supports(PluginCapability::TrackInfoAudioCD); });
}

void TPluginController::GetAllPluginsSupportingAlbumReview(QStringList& AList) const
{
    namesWhere(AList, [](const PluginDescription& p) { return p.Supports(PluginCapability::AlbumReview); });
}

void TPluginController::GetAllPluginsSupportingArtistMBID(QStringList& AList) const
{
    namesWhere(
        AList, [](const PluginDescription& p) { return p.Supports(PluginCapability::ArtistInfoByMBID); });
}

void TPluginController::GetAllPluginsSupportingAlbumMBID(QStringList& AList) const
{
    namesWhere(AList, [](const PluginDescription& p) { return p.Supports(PluginCapability::AlbumByMBID); });
}

void TPluginController::NamesToIndices(const QStringList& ANames, TIntegerList& AList) const
{
    // One index per name in the same order, -1 for a name no plugin matches; duplicates are kept.
    AList.Clear();
    for (const QString& name : ANames)
        AList.Add(GetPluginIndexByName(name));
}

// The text members add nothing; the list members turn those (absent) names into indices.
void TPluginController::GetSelectedAlbumPicturePluginsAsText(QStringList&) const { }
void TPluginController::GetSelectedArtistInfoPluginsAsText(QStringList&) const { }
void TPluginController::GetSelectedArtistPicturePluginsAsText(QStringList&) const { }
void TPluginController::GetSelectedLyricsPluginsAsText(QStringList&) const { }
void TPluginController::GetSelectedTrackInfoPluginsAsText(QStringList&) const { }
void TPluginController::GetSelectedTrackInfoAudioCDPluginsAsText(QStringList&) const { }
void TPluginController::GetSelectedAlbumReviewPluginsAsText(QStringList&) const { }
void TPluginController::GetSelectedArtistMBIDPluginsAsText(QStringList&) const { }
void TPluginController::GetSelectedAlbumMBIDPluginsAsText(QStringList&) const { }

// Each list member follows the same steps: fetch the selected names from its text member, then map
// them with NamesToIndices, which clears AList first.
void TPluginController::GetSelectedAlbumPicturesPluginsAsList(TIntegerList& AList) const
{
    QStringList names;
    GetSelectedAlbumPicturePluginsAsText(names);
    NamesToIndices(names, AList);
}

void TPluginController::GetSelectedArtistInfoPluginsAsList(TIntegerList& AList) const
{
    QStringList names;
    GetSelectedArtistInfoPluginsAsText(names);
    NamesToIndices(names, AList);
}

void TPluginController::GetSelectedArtistPicturePluginsAsList(TIntegerList& AList) const
{
    QStringList names;
    GetSelectedArtistPicturePluginsAsText(names);
    NamesToIndices(names, AList);
}

void TPluginController::GetSelectedLyricsPluginsAsList(TIntegerList& AList) const
{
    QStringList names;
    GetSelectedLyricsPluginsAsText(names);
    NamesToIndices(names, AList);
}

void TPluginController::GetSelectedTrackInfoPluginsAsList(TIntegerList& AList) const
{
    QStringList names;
    GetSelectedTrackInfoPluginsAsText(names);
    NamesToIndices(names, AList);
}

void TPluginController::GetSelectedTrackInfoAudioCDPluginsAsList(TIntegerList& AList) const
{
    QStringList names;
    GetSelectedTrackInfoAudioCDPluginsAsText(names);
    NamesToIndices(names, AList);
}

void TPluginController::GetSelectedAlbumReviewPluginsAsList(TIntegerList& AList) const
{
    QStringList names;
    GetSelectedAlbumReviewPluginsAsText(names);
    NamesToIndices(names, AList);
}

void TPluginController::GetSelectedArtistMBIDPluginsAsList(TIntegerList& AList) const
{
    QStringList names;
    GetSelectedArtistMBIDPluginsAsText(names);
    NamesToIndices(names, AList);
}

void TPluginController::GetSelectedAlbumMBIDPluginsAsList(TIntegerList& AList) const
{
    QStringList names;
    GetSelectedAlbumMBIDPluginsAsText(names);
    NamesToIndices(names, AList);
}

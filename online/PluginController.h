#pragma once

#include "foundation/PluginController.h"
#include "online/PluginManager.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TIntegerList;

// One plug-in as the host lists it.
struct TNetPlugin {
    QString PluginName;
    QString Version;
    QString Filename;
    // The capabilities it reports, as "Lyrics,Album Review" without the last comma.
    QString SupportString;
    // 0 for a plug-in shown to users, anything else for an internal one.
    int InternalPluginType = 0;
};

// The metadata plug-in host: lists the plug-ins of its folder through the plug-in manager,
// answers which of them support a kind of data, and runs downloads whose XML answers it reads.
// Every call copes without a manager and without plug-ins: counts are 0, lists and answers empty.
class TPluginController : public PluginHost {
public:
    static std::unique_ptr<TPluginController> CreateWithDirectory(const QString& ADirectory);
    // Lets the application context make this host (TVLKGlobal::InitializePlugins).
    static void InstallAsContextHost();

    QString Directory() const override { return FDirectory; }
    int PluginCount() const override { return CachedCount(); }

    const TPluginManager* NETPluginEngine() const { return FNETPluginEngine.get(); }
    int CachedCount() const { return int(FList.size()); }
    int VisiblePluginCount() const;
    const std::vector<TNetPlugin>& Plugins() const { return FList; }

    void ReadPlugins();
    void EnsurePlugins();
    // Tests shorten the manager's waits; applies to the next load.
    void SetManagerTimeouts(int ADescribeMs, int ACallMs);

    // The first plug-in whose name contains AName, ignoring case; -1 when none.
    int GetPluginIndexByName(const QString& AName) const;

    QString DownloadLyricsResult(int APluginIndex, const QString& AItemID, const QString& AData) const;
    QString DownloadAlbumReviewUsingAllPlugins(const QString& AArtist, const QString& ATitle) const;
    QString DownloadAudioCD(const QString& ADrive) const;
    QString DownloadAudioCDInfo(int APluginIndex, const QString& ADrive) const;

    bool AnyPluginsSupportingLyrics() const;
    void GetAllPluginsSupportingAlbumPicture(QStringList& AList) const;
    void GetAllPluginsSupportingArtistPicture(QStringList& AList) const;
    void GetAllPluginsSupportingArtistInfo(QStringList& AList, bool AIncludeInternal) const;
    void GetAllPluginsSupportingLyrics(QStringList& AList) const;
    void GetAllPluginsSupportingTrackInfo(QStringList& AList) const;
    void GetAllPluginsSupportingTrackInfoAudioCD(QStringList& AList) const;
    void GetAllPluginsSupportingAlbumReview(QStringList& AList) const;
    void GetAllPluginsSupportingArtistMBID(QStringList& AList) const;
    void GetAllPluginsSupportingAlbumMBID(QStringList& AList) const;

    // No choice of plug-ins is kept anywhere: every selection is empty.
    void GetSelectedAlbumPicturePluginsAsText(QStringList& AList) const;
    void GetSelectedArtistInfoPluginsAsText(QStringList& AList) const;
    void GetSelectedArtistPicturePluginsAsText(QStringList& AList) const;
    void GetSelectedLyricsPluginsAsText(QStringList& AList) const;
    void GetSelectedTrackInfoPluginsAsText(QStringList& AList) const;
    void GetSelectedTrackInfoAudioCDPluginsAsText(QStringList& AList) const;
    void GetSelectedAlbumReviewPluginsAsText(QStringList& AList) const;
    void GetSelectedArtistMBIDPluginsAsText(QStringList& AList) const;
    void GetSelectedAlbumMBIDPluginsAsText(QStringList& AList) const;
    void GetSelectedAlbumPicturesPluginsAsList(TIntegerList& AList) const;
    void GetSelectedArtistInfoPluginsAsList(TIntegerList& AList) const;
    void GetSelectedArtistPicturePluginsAsList(TIntegerList& AList) const;
    void GetSelectedLyricsPluginsAsList(TIntegerList& AList) const;
    void GetSelectedTrackInfoPluginsAsList(TIntegerList& AList) const;
    void GetSelectedTrackInfoAudioCDPluginsAsList(TIntegerList& AList) const;
    void GetSelectedAlbumReviewPluginsAsList(TIntegerList& AList) const;
    void GetSelectedArtistMBIDPluginsAsList(TIntegerList& AList) const;
    void GetSelectedAlbumMBIDPluginsAsList(TIntegerList& AList) const;

private:
    explicit TPluginController(const QString& ADirectory);
    void LoadPluginsFromEngine();
    template <typename Test> void namesWhere(QStringList& AList, Test ATest) const;
    void NamesToIndices(const QStringList& ANames, TIntegerList& AList) const;

    QString FDirectory;
    std::unique_ptr<TPluginManager> FNETPluginEngine;
    std::vector<TNetPlugin> FList;
    int FDescribeTimeoutMs = TPluginManager::kDescribeTimeoutMs;
    int FCallTimeoutMs = TPluginManager::kCallTimeoutMs;
};

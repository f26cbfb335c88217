#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// What a plug-in can do, as it declares with <supports kind="..."/>.
enum class PluginCapability {
    Configuration,
    ArtistPictures,
    AlbumPictures,
    TrackInfoFiles,
    Lyrics,
    ArtistInfo,
    TrackInfoAudioCD,
    AlbumReview,
    AudioCDInfo,
    ArtistInfoByMBID,
    AlbumByMBID,
};

struct PluginDescription {
    QString name;
    QString version;
    QString filename;
    int type = 0;
    std::vector<PluginCapability> supports;

    bool Supports(PluginCapability ACapability) const;
};

// The plug-in manager: every plug-in is a program in one folder, run in a process of its own, so
// a plug-in that crashes or hangs costs one answer and never the program.
//
// At initialisation each executable file is run with "--describe" and answers on standard
// output with <plugin name="..." version="..." type="0"><supports kind="lyrics"/>...</plugin>;
// a program that fails, hangs or answers anything else is not listed. A request runs the
// program with a sub-command and the request's arguments; the answer is its standard output as
// UTF-8. A non-zero exit, a crash, a time-out or an answer over the size cap gives the empty
// answer.
class TPluginManager {
public:
    static constexpr int kDescribeTimeoutMs = 5000;
    static constexpr int kCallTimeoutMs = 30000;
    static constexpr qsizetype kMaxAnswerBytes = 16 * 1024 * 1024;

    void Initialize(const QString& AFolder);
    int Count() const { return int(m_plugins.size()); }
    // Null outside 0 .. Count() - 1.
    const PluginDescription* Plugin(int AIndex) const;

    QString LyricsResult(int AIndex, const QString& AItemID, const QString& AData) const;
    QString FindAudioCD(int AIndex, const QString& ADrive, int AFlags) const;
    QString AudioCDHit(int AIndex, const QString& AID, const QString& AData) const;
    QString AlbumReview(int AIndex, const QString& ATitle, const QString& AArtist) const;
    QString AudioCDInfo(int AIndex, const QString& ADrive) const;

    // Tests shorten the waits.
    void SetTimeouts(int ADescribeMs, int ACallMs);

    // The kind names of <supports kind="..."/>, in capability order.
    static QString KindName(PluginCapability ACapability);

private:
    QString call(int AIndex, const QString& ACommand, const QStringList& AArguments) const;

    std::vector<PluginDescription> m_plugins;
    int m_describeTimeoutMs = kDescribeTimeoutMs;
    int m_callTimeoutMs = kCallTimeoutMs;
};

// Runs one plug-in program; false when it fails, crashes, outlives ATimeoutMs or prints more
// than AMaxBytes.
bool RunPluginProgram(const QString& AProgram, const QStringList& AArguments, int ATimeoutMs,
    qsizetype AMaxBytes, QByteArray& AOutput);

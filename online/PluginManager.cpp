/*
 * Runs each executable file in a folder as a plug-in program in a process of its own. Initialize
 * runs every file with "--describe", parses the XML answer into a PluginDescription, and keeps in
 * m_plugins only the programs that answer correctly, in file-name order. Each request goes through
 * call, which finds the plug-in by index and runs its file with a sub-command and the request's
 * arguments. The program's standard output comes back as UTF-8 text. RunPluginProgram is the one
 * runner both paths share. The timeouts set by SetTimeouts are read on the next Initialize or
 * call.
 */
#include "online/PluginManager.h"

#include "foundation/MSXMLHelper.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <array>

namespace {

struct KindEntry {
    PluginCapability capability;
    const char* name;
};

// Maps each capability to its kind name. parseDescription and KindName both walk this table, so a
// capability missing from it is never parsed from a description and KindName returns the empty
// string for it.
constexpr std::array kKinds = {
    KindEntry { PluginCapability::Configuration, "configuration" },
    KindEntry { PluginCapability::ArtistPictures, "artist-pictures" },
    KindEntry { PluginCapability::AlbumPictures, "album-pictures" },
    KindEntry { PluginCapability::TrackInfoFiles, "track-info-files" },
    KindEntry { PluginCapability::Lyrics, "lyrics" },
    KindEntry { PluginCapability::ArtistInfo, "artist-info" },
    KindEntry { PluginCapability::TrackInfoAudioCD, "track-info-audio-cd" },
    KindEntry { PluginCapability::AlbumReview, "album-review" },
    KindEntry { PluginCapability::AudioCDInfo, "audio-cd-info" },
    KindEntry { PluginCapability::ArtistInfoByMBID, "artist-info-mbid" },
    KindEntry { PluginCapability::AlbumByMBID, "album-mbid" },
};

// Slices of the wait, so a deadline is noticed while a program prints nothing.
constexpr int kPollMs = 100;

// Kills the child and then waits with no limit, so the runner returns only after the child has
// ended.
void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(-1);
}

// A description that is not well-formed, has another root or no name lists nothing.
bool parseDescription(const QByteArray& output, PluginDescription& plugin)
{
    XmlDocument doc;
    if (!doc.loadXML(QString::fromUtf8(output)))
        return false;
    const XmlNode root = doc.documentElement();
    if (root.nodeName() != u"plugin" || root.attribute(QStringLiteral("name")).isEmpty())
        return false;
    plugin.name = root.attribute(QStringLiteral("name"));
    plugin.version = root.attribute(QStringLiteral("version"));
    bool ok = false;
    // A missing or non-numeric type falls back to 0.
    plugin.type = root.attribute(QStringLiteral("type")).toInt(&ok);
    if (!ok)
        plugin.type = 0;
    for (const XmlNode& child : root.childNodes()) {
        if (child.nodeName() != u"supports")
            continue;
        const QString kind = child.attribute(QStringLiteral("kind"));
        for (const KindEntry& entry : kKinds) {
            // Unknown kind names are ignored and repeats are skipped, so two supports elements
            // with kind "lyrics" give one Lyrics entry.
            if (kind == QLatin1String(entry.name) && !plugin.Supports(entry.capability))
                plugin.supports.push_back(entry.capability);
        }
    }
    return true;
}

} // namespace

bool PluginDescription::Supports(PluginCapability ACapability) const
{
    return std::find(supports.begin(), supports.end(), ACapability) != supports.end();
}

QString TPluginManager::KindName(PluginCapability ACapability)
{
    for (const KindEntry& entry : kKinds) {
        if (entry.capability == ACapability)
            return QLatin1String(entry.name);
    }
    return {};
}

bool RunPluginProgram(const QString& AProgram, const QStringList& AArguments, int ATimeoutMs,
    qsizetype AMaxBytes, QByteArray& AOutput)
{
    AOutput.clear();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The deadline starts before start(), so the time taken to start the program counts against
    // the same ATimeoutMs as the time spent reading.
    const QDeadlineTimer deadline(ATimeoutMs);
    process.start(AProgram, AArguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(ATimeoutMs))
        return false;
    for (;;) {
        AOutput += process.readAllStandardOutput();
        // The cap is checked after every read, so output is cut off as soon as it passes AMaxBytes
        // rather than after the program ends.
        if (AOutput.size() > AMaxBytes) {
            stop(process);
            return false;
        }
        // The exit check comes before the deadline check, so a program that has already finished
        // when the deadline passes still counts as finished.
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            stop(process);
            return false;
        }
        // Each wait is at most kPollMs and at least 1 ms. With 250 ms left the wait is 100 ms,
        // with 40 ms left it is 40 ms, and once the remaining time is 0 it is 1 ms.
        const int slice = int(std::min<qint64>(kPollMs, std::max<qint64>(1, deadline.remainingTime())));
        // When nothing arrives within the slice, a zero-length waitForFinished gives QProcess a
        // chance to notice that the program exited, so the state check on the next turn can see
        // it.
        if (!process.waitForReadyRead(slice))
            process.waitForFinished(0);
    }
    // Collects any output written between the last read and the exit, then applies the cap once
    // more.
    AOutput += process.readAllStandardOutput();
    if (AOutput.size() > AMaxBytes)
        return false;
    // A crash or a non-zero exit code fails even when the program printed a full answer.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void TPluginManager::Initialize(const QString& AFolder)
{
    // Clearing first means a second Initialize replaces the list. A missing folder leaves the list
    // empty.
    m_plugins.clear();
    const QDir folder(AFolder);
    if (!folder.exists())
        return;
    // Name order fixes the plug-in indices that callers use to address plug-ins.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Executable, QDir::Name);
    for (const QFileInfo& file : files) {
        QByteArray output;
        if (!RunPluginProgram(file.absoluteFilePath(), { QStringLiteral("--describe") }, m_describeTimeoutMs,
                kMaxAnswerBytes, output))
            continue;
        PluginDescription plugin;
        if (!parseDescription(output, plugin))
            continue;
        // The absolute path is what call later runs.
        plugin.filename = file.absoluteFilePath();
        m_plugins.push_back(plugin);
    }
}

const PluginDescription* TPluginManager::Plugin(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? &m_plugins[size_t(AIndex)] : nullptr;
}

QString TPluginManager::call(int AIndex, const QString& ACommand, const QStringList& AArguments) const
{
    const PluginDescription* plugin = Plugin(AIndex);
    if (!plugin)
        return {};
    QByteArray output;
    if (!RunPluginProgram(plugin->filename, QStringList { ACommand } + AArguments, m_callTimeoutMs,
            kMaxAnswerBytes, output))
        return {};
    // Failure and an empty output both give the empty string, so callers cannot tell them apart.
    return QString::fromUtf8(output);
}

QString TPluginManager::LyricsResult(int AIndex, const QString& AItemID, const QString& AData) const
{
    return call(AIndex, QStringLiteral("lyrics"), { AItemID, AData });
}

QString TPluginManager::FindAudioCD(int AIndex, const QString& ADrive, int AFlags) const
{
    // The flags are passed to the program as decimal text.
    return call(AIndex, QStringLiteral("cd-search"), { ADrive, QString::number(AFlags) });
}

QString TPluginManager::AudioCDHit(int AIndex, const QString& AID, const QString& AData) const
{
    return call(AIndex, QStringLiteral("cd-hit"), { AID, AData });
}

QString TPluginManager::AlbumReview(int AIndex, const QString& ATitle, const QString& AArtist) const
{
    // The title is passed before the artist.
    return call(AIndex, QStringLiteral("album-review"), { ATitle, AArtist });
}

QString TPluginManager::AudioCDInfo(int AIndex, const QString& ADrive) const
{
    return call(AIndex, QStringLiteral("cd-info"), { ADrive });
}

void TPluginManager::SetTimeouts(int ADescribeMs, int ACallMs)
{
    m_describeTimeoutMs = ADescribeMs;
    m_callTimeoutMs = ACallMs;
}

// Prints, for each file named on the command line, its stream properties and merged tag values as
// one JSON object per line, so that tests can compare our reads with outside readers'.

#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/DRVAbstractFile.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <exception>

// Builds one JSON record per path. The "file" key is always set. A failed load adds only "error"
// and returns, so a reader can tell failures by that key alone.
static QJsonObject probe(const QString& APath)
{
    QJsonObject o;
    o["file"] = APath;
    TDRVAudioFile facade;
    // Both a false return from LoadFromFile and a thrown std::exception end in an "error" record.
    // For a thrown exception the record holds its what() text, read as UTF-8.
    try {
        if (!facade.LoadFromFile(APath)) {
            o["error"] = QStringLiteral("cannot open");
            return o;
        }
    } catch (const std::exception& e) {
        o["error"] = QString::fromUtf8(e.what());
        return o;
    }
    const TDRVAbstractFile* stream = facade.ActiveFileClass();
    o["fileType"] = stream->FileType();
    o["recognised"] = stream->Exists();
    // The stream numbers are cast to qint64 or int so that QJsonObject stores them as JSON
    // numbers.
    o["duration"] = qint64(stream->Duration());
    o["sampleRate"] = qint64(stream->SampleRate());
    o["channels"] = int(stream->Channels());
    o["bitrate"] = qint64(stream->Bitrate());
    o["fileSize"] = stream->FileSize();
    o["audioStart"] = qint64(facade.AudioStartPosition());
    o["audioEnd"] = qint64(facade.AudioEndPosition());
    o["title"] = facade.Title();
    o["artist"] = facade.Artist();
    o["album"] = facade.Album();
    o["comment"] = facade.Comment();
    o["genre"] = facade.Genre();
    o["track"] = facade.CurrentTrack();
    o["totalTracks"] = facade.TotalTrack();
    o["disc"] = facade.CurrentCD();
    o["totalDiscs"] = facade.TotalCD();
    // Only the year of the release date goes into the record.
    o["year"] = facade.ReleaseDate().Year;
    return o;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // mid(1) drops the program name and leaves only the file paths. With no paths, nothing is
    // printed.
    const QStringList files = app.arguments().mid(1);
    for (const QString& path : files)
        out << QJsonDocument(probe(path)).toJson(QJsonDocument::Compact) << '\n';
    return 0;
}

#pragma once

#include "support/test_support.h"

#include <QStringList>

#include <ostream>

#include <gtest/gtest.h>

// Failure messages show texts as texts.
inline void PrintTo(const QString& AText, std::ostream* AStream)
{
    *AStream << '"' << AText.toStdString() << '"';
}

// Test files of the WMA tests: committed crafted headers and WMA audio made by ffmpeg.
namespace wmatest {

inline QString copyFixture(const vlktest::TempDir& ADir, const QString& AName)
{
    const QString path = ADir.file(AName);
    vlktest::writeFileBytes(
        path, vlktest::readFileBytes(vlktest::fixturePath(QStringLiteral("asf/") + AName)));
    return path;
}

// Three seconds of a stereo tone at 44100 Hz in Windows Media Audio 2, with the given ffmpeg
// metadata options; empty when ffmpeg is missing or fails.
inline QString makeWma(const vlktest::TempDir& ADir, const QString& AName, const QStringList& AMetadata = {})
{
    if (!vlktest::toolAvailable(QStringLiteral("ffmpeg")))
        return QString();
    const QString path = ADir.file(AName);
    QStringList args { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:duration=3:sample_rate=44100"), QStringLiteral("-ac"),
        QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"),
        QStringLiteral("128k") };
    for (const QString& item : AMetadata)
        args << QStringLiteral("-metadata") << item;
    args << path;
    const vlktest::ToolResult result = vlktest::runTool(QStringLiteral("ffmpeg"), args);
    return result.exitCode == 0 ? path : QString();
}

// The decoded audio's MD5 as ffmpeg prints it.
inline QByteArray audioHash(const QString& APath)
{
    return vlktest::runTool(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), APath, QStringLiteral("-map"),
            QStringLiteral("0:a"), QStringLiteral("-f"), QStringLiteral("md5"), QStringLiteral("-") })
        .out;
}

// A Python expression evaluated by mutagen over the file f (mutagen.asf.ASF); its printed result.
inline QString mutagen(const QString& APath, const QString& AExpression)
{
    const QString script
        = QStringLiteral("import sys, mutagen.asf\nf = mutagen.asf.ASF(sys.argv[1])\nprint((%1))\n")
              .arg(AExpression);
    const vlktest::ToolResult result
        = vlktest::runTool(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, APath });
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    return QString::fromUtf8(result.out).trimmed();
}

inline bool mutagenAvailable()
{
    return vlktest::runTool(QStringLiteral("/usr/bin/python3"),
               { QStringLiteral("-c"), QStringLiteral("import mutagen.asf") })
               .exitCode
        == 0;
}

} // namespace wmatest

/*
 * Checks that EncoderCommand turns a parameter record, a destination and a sample rate into the
 * exact argument list an encoder is started with, and that the format table and its lookups agree
 * with each other. paramsFor fills every format's settings in one record, so changing EncoderMode
 * alone picks which part is read. words turns expected text into arguments by splitting on blanks,
 * so the destination, which holds blanks and quotes, is always spliced in whole. Most cases
 * compare whole lists; the quality-step cases instead search for a run of options inside the
 * command.
 */
#include "engine/EncodeThread.h"
#include "engine/OutputFormats.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A destination with blanks and double quotes: each must reach the encoder as one argument.
const QString kDest = QStringLiteral("/out/say \"hi\" now/a b.x");

// Records with every tool configured and every quality at a known step.
TEncodeParams paramsFor(TEncoderMode AMode, const QString& ACustom = {})
{
    TEncodeParams p;
    p.EncoderMode = AMode;
    p.MP3EncodeParams.LameLocation = QStringLiteral("/enc/lame");
    p.MP3EncodeParams.CustomLameParams = ACustom;
    // Positional fields; the 5 here is the compression step that gives "-5" in the plain FLAC
    // case.
    p.FLACEncodeParams = { QStringLiteral("/enc/flac"), 5, ACustom, false, {}, false };
    p.OggEncodeParams.OggLocation = QStringLiteral("/enc/oggenc");
    p.OggEncodeParams.OggQuality = 6;
    p.OggEncodeParams.CustomString = ACustom;
    p.MPCEncodeParams = { QStringLiteral("/enc/mpcenc"), 2, ACustom };
    p.WAVPackEncodeParams.WAVPackLocation = QStringLiteral("/enc/wavpack");
    p.WAVPackEncodeParams.Quality = 1;
    p.WAVPackEncodeParams.CustomString = ACustom;
    // The three AAC-family formats share one program and step 2, which the plain cases below
    // expect as "-b:a 130k".
    for (TAACEncodeParams* aac : { &p.AACEncodeParams, &p.MP4EncodeParams, &p.M4AEncodeParams })
        *aac = { QStringLiteral("/enc/ffmpeg"), 2, ACustom };
    return p;
}

// Empty parts are dropped, so "" gives an empty list and a missing Before or After text adds
// nothing.
QStringList words(const char* AText)
{
    return QString::fromUtf8(AText).split(u' ', Qt::SkipEmptyParts);
}

// One expected command, written as text on each side of the destination.
struct CommandCase {
    TEncoderMode Mode;
    const char* Custom;
    const char* Before; // program and arguments before the destination
    const char* After;  // arguments after it
};

// Every format plain and custom: a custom text replaces only the quality options, split as typed
// ("--q 'x y'" stays one option); standard input and the output always stay.
TEST(OutputFormatCommands, EveryFormatPlainAndCustom)
{
    // Where "-" (standard input) sits differs by tool: after the destination for FLAC and Ogg,
    // before it for MP3 and MPC, after "-i" for the ffmpeg formats, whose last option before the
    // destination names the container.
    const CommandCase cases[] = {
        { emToMP3, "", "/enc/lame -h --vbr-new -b 96 -B 128 -", "" },
        { emToMP3, "-V 2", "/enc/lame -V 2 -", "" },
        { emToFLAC, "", "/enc/flac -5 -f -o", "-" },
        { emToFLAC, "-8 -e", "/enc/flac -8 -e -f -o", "-" },
        { emToOgg, "", "/enc/oggenc -q 6 -o", "-" },
        { emToOgg, "-b 192", "/enc/oggenc -b 192 -o", "-" },
        { emToMPC, "", "/enc/mpcenc --overwrite --standard -", "" },
        { emToMPC, "--quality 5", "/enc/mpcenc --overwrite --quality 5 -", "" },
        { emToWAVPack, "", "/enc/wavpack -i -h - -o", "" },
        { emToWAVPack, "-x3", "/enc/wavpack -x3 - -o", "" },
        { emToAAC, "", "/enc/ffmpeg -v error -y -f wav -i - -c:a aac -b:a 130k -f adts", "" },
        { emToAAC, "-q:a 2", "/enc/ffmpeg -v error -y -f wav -i - -q:a 2 -f adts", "" },
        { emToMP4, "", "/enc/ffmpeg -v error -y -f wav -i - -c:a aac -b:a 130k -movie_timescale 48000 -f mp4", "" },
        { emToM4A, "-q:a 2", "/enc/ffmpeg -v error -y -f wav -i - -q:a 2 -movie_timescale 48000 -f ipod", "" },
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(std::string(OutputFormat(c.Mode)->Name) + " custom '" + c.Custom + "'");
        // For example FLAC plain gives /enc/flac, -5, -f, -o, the destination, then "-".
        const QStringList expected = words(c.Before) + QStringList { kDest } + words(c.After);
        // The 48000 rate shows up only in the MP4 and M4A cases, as "-movie_timescale 48000".
        EXPECT_EQ(EncoderCommand(paramsFor(c.Mode, QString::fromUtf8(c.Custom)), kDest, 48000), expected);
    }
    // A custom option with blanks in quotes is one argument, as typed on a command line.
    EXPECT_EQ(EncoderCommand(paramsFor(emToMP3, QStringLiteral("--tt \"a b\"")), kDest, 44100),
        (QStringList { QStringLiteral("/enc/lame"), QStringLiteral("--tt"), QStringLiteral("a b"), QStringLiteral("-"),
            kDest }));
    // The engine writes these itself: no program.
    for (TEncoderMode mode : { emToWAVE, emToWMA, emUnknown })
        EXPECT_TRUE(EncoderCommand(paramsFor(mode), kDest, 44100).isEmpty()) << mode;
}

struct StepCase {
    TEncoderMode Mode;
    int Step;
    const char* Quality; // the quality options the step gives
};

// Every step of every format's quality setting becomes its own options.
TEST(OutputFormatCommands, EveryQualityStep)
{
    // Steps outside a format's range (MPC 9, WAVPack 7) expect no quality options. AAC 11 expects
    // 192k where the in-range steps 0, 5 and 10 give 30k, 235k and 305k.
    const StepCase cases[] = {
        { emToFLAC, 0, "-0" }, { emToFLAC, 8, "-8" },
        { emToOgg, 0, "-q 0" }, { emToOgg, 10, "-q 10" },
        { emToMPC, 0, "--thumb" }, { emToMPC, 1, "--radio" }, { emToMPC, 2, "--standard" },
        { emToMPC, 3, "--extreme" }, { emToMPC, 4, "--insane" }, { emToMPC, 9, "" },
        { emToWAVPack, 0, "-i -f" }, { emToWAVPack, 1, "-i -h" }, { emToWAVPack, 7, "" },
        { emToAAC, 0, "-c:a aac -b:a 30k" }, { emToAAC, 5, "-c:a aac -b:a 235k" },
        { emToAAC, 10, "-c:a aac -b:a 305k" }, { emToAAC, 11, "-c:a aac -b:a 192k" },
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::string(OutputFormat(c.Mode)->Name) + " step " + std::to_string(c.Step));
        // Every format's step field gets the same value, so one loop body serves every mode; only
        // the field for c.Mode bears on the case.
        TEncodeParams p = paramsFor(c.Mode);
        p.FLACEncodeParams.FLACCompression = c.Step;
        p.OggEncodeParams.OggQuality = c.Step;
        p.MPCEncodeParams.Quality = c.Step;
        p.WAVPackEncodeParams.Quality = c.Step;
        p.AACEncodeParams.VBRQuality = c.Step;
        const QStringList command = EncoderCommand(p, kDest, 44100);
        const QStringList quality = words(c.Quality);
        // The program is dropped so that options can only match arguments, never the program path.
        const QStringList all = command.mid(1);
        // std::search needs the options next to each other and in order; an empty option list
        // matches at the start, so for the out-of-range steps only the destination count below
        // applies.
        EXPECT_TRUE(std::search(all.cbegin(), all.cend(), quality.cbegin(), quality.cend()) != all.cend())
            << command.join(u'|').toStdString();
        // Whatever a step adds or leaves out, the destination stays exactly one argument.
        EXPECT_EQ(command.count(kDest), 1);
    }

    // MP3: every constant and variable preset; a preset already worked out wins over the steps.
    const char* const cbr[] = { "-h -b 96", "-h -b 128", "-h -b 160", "-h -b 192", "-h -b 256", "-h -b 320" };
    // Variable bit rate has five presets, constant has six; each variable preset adds an upper
    // bound one step higher.
    const char* const vbr[] = { "-h --vbr-new -b 96 -B 128", "-h --vbr-new -b 128 -B 160",
        "-h --vbr-new -b 160 -B 192", "-h --vbr-new -b 192 -B 256", "-h --vbr-new -b 256 -B 320" };
    TEncodeParams p = paramsFor(emToMP3);
    for (bool constant : { true, false }) {
        p.MP3EncodeParams.EncodeInCBR = constant;
        for (int step = 0; step < (constant ? 6 : 5); ++step) {
            // Both presets take the same step, so only EncodeInCBR decides which table applies.
            p.MP3EncodeParams.CBRPreset = p.MP3EncodeParams.VBRPreset = step;
            const QStringList expected = QStringList { QStringLiteral("/enc/lame") }
                + words(constant ? cbr[step] : vbr[step]) + QStringList { QStringLiteral("-"), kDest };
            EXPECT_EQ(EncoderCommand(p, kDest, 44100), expected) << constant << step;
        }
    }
    // After the loops the record holds variable bit rate at step 4, which alone would give "-h
    // --vbr-new -b 256 -B 320"; a filled LamePreset is expected to replace it.
    p.MP3EncodeParams.LamePreset = QStringLiteral("-h -b 192");
    // The three arguments straight after the program.
    EXPECT_EQ(EncoderCommand(p, kDest, 44100).mid(1, 3), words("-h -b 192"));
}

TEST(OutputFormatCommands, AnUnsetProgramIsTheFormatsToolFromTheEncodersFolderElsePath)
{
    for (const TOutputFormat& f : OutputFormats()) {
        // A format with no program of its own is written by the engine and has no command to
        // check.
        if (!*f.Program)
            continue;
        // A fresh record sets no tool location, so the command must fall back to the default.
        TEncodeParams p;
        p.EncoderMode = f.Mode;
        // value(0) yields an empty string rather than failing when the command is empty.
        EXPECT_EQ(EncoderCommand(p, kDest, 44100).value(0),
            TEncodeThread::DefaultEncoderLocation(QString::fromLatin1(f.Program)))
            << f.Name;
    }
    // A name that is found nowhere comes back unchanged, to be looked up on the search path when
    // started.
    EXPECT_EQ(TEncodeThread::DefaultEncoderLocation(QStringLiteral("no-such-encoder")), QStringLiteral("no-such-encoder"));
}

// The list the main window shows and the stored index counts in, and what each entry says.
TEST(OutputFormatTable, OneEntryPerFormatInTheListsOrder)
{
    // Names keep the list's order; modes go into a set so that a repeated mode shrinks it.
    QStringList names;
    std::set<TEncoderMode> modes;
    for (const TOutputFormat& f : OutputFormats()) {
        names << QString::fromLatin1(f.Name);
        modes.insert(f.Mode);
        EXPECT_EQ(OutputFormat(f.Mode), &f);
        // Mode to index to entry must lead back to the same entry, since a stored index is read
        // back this way.
        EXPECT_EQ(OutputFormatAt(OutputFormatIndex(f.Mode)), &f);
        EXPECT_EQ(TEncodingHelpers::GetFileExtByType(f.Mode), QString::fromLatin1(f.Extension));
    }
    // Alphabetical by name, so MP3 sits at index 3.
    EXPECT_EQ(names, QStringList({ "AAC", "FLAC", "M4A", "MP3", "MP4", "MPC", "Ogg Vorbis", "Wave", "WAVPack", "WMA" }));
    EXPECT_EQ(modes.size(), names.size());
    EXPECT_EQ(OutputFormat(emUnknown), nullptr);
    EXPECT_EQ(OutputFormatAt(-1), nullptr);
    // Ten entries, so 10 is one past the last.
    EXPECT_EQ(OutputFormatAt(10), nullptr);
    EXPECT_EQ(OutputFormatIndex(emToMP3), 3);
    EXPECT_TRUE(TEncodingHelpers::GetFileExtByType(emUnknown).isEmpty());

    struct Expected {
        TEncoderMode Mode;
        const char* Extension;
        const char* GainTool;
        bool Lossless;
    };
    // KeepsSourceDepth is expected only for Wave, FLAC and WAVPack, the lossless formats.
    const Expected expected[] = { { emToWAVE, ".wav", "", true }, { emToMP3, ".mp3", "mp3gain", false },
        { emToFLAC, ".flac", "metaflac", true }, { emToOgg, ".ogg", "vorbisgain", false },
        { emToMPC, ".mpc", "", false }, { emToWAVPack, ".wv", "wvgain", true }, { emToWMA, ".wma", "", false },
        { emToAAC, ".aac", "", false }, { emToMP4, ".mp4", "", false }, { emToM4A, ".m4a", "", false } };
    for (const Expected& e : expected) {
        // Every mode listed here was seen in the table above, so the lookup is expected not to be
        // null.
        const TOutputFormat& f = *OutputFormat(e.Mode);
        EXPECT_STREQ(f.Extension, e.Extension);
        EXPECT_STREQ(f.GainTool, e.GainTool);
        EXPECT_EQ(f.KeepsSourceDepth, e.Lossless) << f.Name;
    }
}

} // namespace

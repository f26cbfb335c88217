/*
 * Supplies the analyser window's texts by index. MPEGAText prefers the loaded language's string
 * and falls back to the built-in English when there is no global object, no translation manager or
 * an empty translation. MPEGAFormat passes both the chosen text and the English one to
 * CheckedFormat together with the values.
 */
#include "analyserui/AnalyserTexts.h"

#include "foundation/ACTranslationEngine.h"
#include "foundation/CheckedFormat.h"
#include "foundation/VLKGlobal.h"

namespace vlk::analyser {

QString NativeMPEGAText(int AIndex)
{
    // Each %d matches one value the window passes, in that order; e.g. index 15 gets {Count,
    // Bitrate} and reads "120 frames at 128 kbit/s". Indices 2 to 5 are the verdict names, looked
    // up as Quality + 1.
    switch (AIndex) {
    case 2:
        return QStringLiteral("Good");
    case 3:
        return QStringLiteral("Medium");
    case 4:
        return QStringLiteral("Poor");
    case 5:
        return QStringLiteral("Bad");
    case 9:
        return QStringLiteral("Bitrate distribution (average %d kbit/s)");
    case 12:
        return QStringLiteral("The report could not be saved: ");
    case 15:
        return QStringLiteral("%d frames at %d kbit/s");
    case 16:
        return QStringLiteral("Do you really want to delete the selected files from the disk?");
    case 17:
        return QStringLiteral("%d kbit/s");
    case 25:
        return QStringLiteral("%d errors");
    case 26:
        return QStringLiteral("Incorrect or missing VBR header");
    case 27:
        return QStringLiteral("Correct VBR header");
    case 28:
        return QStringLiteral("No VBR header (constant bitrate)");
    case 29:
        return QStringLiteral("Analysing file %d of %d");
    case 30:
        return QStringLiteral("Preparing the analysis...");
    case 34:
        return QStringLiteral("The FLAC file passed the test.");
    case 35:
        return QStringLiteral("The FLAC file failed the test.");
    case 36:
        return QStringLiteral(
            "FLAC files cannot be checked: the FLAC tool was not found. Its path is set in the options.");
    default:
        return {};
    }
}

QString MPEGAText(int AIndex)
{
    QString text;
    if (VLKGlobal && VLKGlobal->TM())
        text = VLKGlobal->TM()->MPEGAString(AIndex);
    // An empty translation falls back as well, so the indices listed above never leave a label
    // blank; any other index answers empty.
    return text.isEmpty() ? NativeMPEGAText(AIndex) : text;
}

QString MPEGAFormat(int AIndex, const QVariantList& AArgs)
{
    return vlk::CheckedFormat(MPEGAText(AIndex), NativeMPEGAText(AIndex), AArgs);
}

} // namespace vlk::analyser

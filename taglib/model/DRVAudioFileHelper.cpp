/*
 * Static helpers that decode tag bytes read from a Stream into Qt strings, numbers and dates,
 * write size fields back, and run the permission and free-space checks before a file is rewritten.
 * The readers take bytes from the stream's current position and decode them through ByteView or
 * the ANSI code page. Track and date records use -1 for a missing or unparsable part, and the
 * formatters test those records with the GetDate... predicates before writing text. The save
 * checks share one mutex-guarded question handler and free-space probe, installed through the two
 * setters and copied out under the lock before each use.
 */
#include "taglib/model/DRVAudioFileHelper.h"

#include "foundation/AnsiCodePage.h"
#include "foundation/TextTrim.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVDateHelperClass.h"
#include "taglib/model/Stream.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>

namespace {

// 10 * 1024 * 1024 = 10,485,760 bytes; CheckDiscSpace refuses below this even when the requested
// size itself is small.
constexpr qint64 MinimumFreeSpace = 10 * 1024 * 1024;

// Guards both questionHandler and freeSpaceProbe. Users copy them under the lock and call the copy
// after releasing it, so a handler that shows a modal dialog never holds the mutex while it waits.
std::mutex questionMutex;
UserQuestionHandler questionHandler;
TDRVAudioFileHelper::FreeSpaceProbe freeSpaceProbe;

// Without a handler, a question offering {Cancel, Abort, Retry} is answered Abort. One offering
// {Ok} is answered Ok, and an empty button list also falls back to Ok.
ModalResult askUser(const UserQuestion& question)
{
    UserQuestionHandler handler;
    {
        std::lock_guard<std::mutex> lock(questionMutex);
        handler = questionHandler;
    }
    if (handler)
        return handler(question);
    if (question.Buttons.contains(ModalResult::Abort))
        return ModalResult::Abort;
    return question.Buttons.value(0, ModalResult::Ok);
}

// Any text ParseStrictDecimal rejects becomes -1, the "absent" marker of track and date records. A
// valid "-1" gives the same value and cannot be told apart.
int decimalOrMinusOne(const QString& text)
{
    bool ok = false;
    const int value = ParseStrictDecimal(text, &ok);
    return ok ? value : -1;
}

// "%.<digits>d": the sign stays in front of the zero-padded digits, as -1 gives "-01".
QString padded(qint64 value, int digits)
{
    // The width pads the magnitude only and is a minimum: padded(-5, 4) gives "-0005", and
    // padded(2009, 2) stays "2009".
    const QString body = QStringLiteral("%1").arg(value < 0 ? -value : value, digits, 10, QLatin1Char('0'));
    return value < 0 ? QStringLiteral("-") + body : body;
}

// Reads up to count UTF-16 units in the given byte order; an odd last byte stays unread.
QString readUnits(Stream& stream, qint64 count, bool bigEndian)
{
    // A count of 0 or less reads nothing. With count 3, six bytes are asked for; if only five
    // come, units is 2 and the position steps back one byte.
    const QByteArray bytes = stream.read(count > 0 ? count * 2 : 0);
    const ByteView view(bytes);
    const qint64 units = bytes.size() / 2;
    if (bytes.size() % 2)
        stream.seek(-1, TSeekOrigin::soCurrent);
    QString text(units, Qt::Uninitialized);
    for (qint64 i = 0; i < units; ++i)
        text[i] = QChar(bigEndian ? view.uint16BE(2 * i) : view.uint16LE(2 * i));
    return text;
}

// UTF-16LE units up to a zero unit or the end of the stream.
QString readUnitsToZero(Stream& stream, bool skipMarks)
{
    QString text;
    char unit[2];
    // A single trailing byte ends the loop and is not added to the text.
    while (stream.read(unit, 2) == 2) {
        // Low byte first: the bytes 41 00 give U+0041.
        const char16_t c = char16_t(quint8(unit[0]) | (quint8(unit[1]) << 8));
        if (c == 0)
            break;
        // Every U+FEFF is dropped, wherever it appears in the text, not only at the start.
        if (skipMarks && c == 0xFEFF)
            continue;
        text += QChar(c);
    }
    return trimBlanksRight(text);
}

// Callers pass only width 3 or 4. Any other width decodes as 32 bits. The bytes argument receives
// what was actually read, before the padding below.
qint64 readBigEndian(Stream& stream, int width, QByteArray* bytes)
{
    QByteArray got = stream.read(width);
    if (bytes)
        *bytes = got;
    // Bytes missing at the end of the stream count as zero.
    got.append(QByteArray(width - got.size(), '\0'));
    const ByteView view(got);
    // Padding fills the low end, so a short read changes the value's scale. For width 4, the two
    // bytes 00 01 become 00 01 00 00 and give 65536.
    return width == 3 ? qint64(view.uint24BE(0)) : qint64(view.uint32BE(0));
}

// Bytes missing at the end count as zero.
int unmaskedSyncSafe(const QByteArray& ABytes)
{
    // Pads short arrays to four bytes and truncates longer ones, so only the first four bytes take
    // part.
    const ByteView whole(ABytes.leftJustified(4, '\0', true));
    return int(whole.synchSafeUInt32(0, nullptr, ByteView::TopBits::Unmasked));
}

// The same text is shown whether stat or chmod failed.
QString writeProtectedMessage(const QString& fileName)
{
    return QStringLiteral("Couldn't save file:\r\r%1\r\rThie file is write protected.\r\r"
                          "Possible reasons for this is that the file might be placed on an CD-ROM")
        .arg(fileName);
}

} // namespace

void TDRVAudioFileHelper::SetUserQuestionHandler(UserQuestionHandler AHandler)
{
    std::lock_guard<std::mutex> lock(questionMutex);
    questionHandler = std::move(AHandler);
}

// Shares questionMutex with the handler; CheckDiscSpace reads the probe under that lock.
void TDRVAudioFileHelper::SetFreeSpaceProbe(FreeSpaceProbe AProbe)
{
    std::lock_guard<std::mutex> lock(questionMutex);
    freeSpaceProbe = std::move(AProbe);
}

// Only the first '/' splits: "3/12/x" passes "12/x" to the parser for Total. Without a '/', Total
// keeps the record's default.
TDRVAudioFileTrackRecord TDRVAudioFileHelper::SplitTrackIntoParts(const QString& ATrack)
{
    TDRVAudioFileTrackRecord track;
    if (ATrack.isEmpty())
        return track;
    const qsizetype bar = ATrack.indexOf(u'/');
    if (bar < 0) {
        track.Current = decimalOrMinusOne(ATrack);
        return track;
    }
    track.Current = decimalOrMinusOne(ATrack.left(bar));
    track.Total = decimalOrMinusOne(ATrack.mid(bar + 1));
    return track;
}

// With Current 0 or below and Total above 0, the text is "-1/total" whatever Current held. (4, 0)
// gives "4", and (0, 0) gives "".
QString TDRVAudioFileHelper::TrackItemToString(const TDRVAudioFileTrackRecord& ATrack)
{
    if (ATrack.Current > 0) {
        QString text = QString::number(ATrack.Current);
        if (ATrack.Total > 0)
            text += QStringLiteral("/") + QString::number(ATrack.Total);
        return text;
    }
    if (ATrack.Total > 0)
        return QStringLiteral("-1/") + QString::number(ATrack.Total);
    return QString();
}

bool TDRVAudioFileHelper::GetIsTrackEmpty(const TDRVAudioFileTrackRecord& ATrackItem)
{
    return ATrackItem.Current >= 1 && ATrackItem.Total >= 1;
}

// Only the first bar splits: "feat.|A|B" gives ("feat.", "A|B"), while "Guest|" yields an empty
// artist and so an empty command.
void TDRVAudioFileHelper::SpiltFeaturedArtistString(
    const QString& AString, QString& ACommand, QString& AArtist)
{
    const qsizetype bar = AString.indexOf(u'|');
    if (bar < 0) {
        ACommand = QStringLiteral("feat.");
        AArtist = AString;
    } else {
        ACommand = AString.left(bar);
        AArtist = AString.mid(bar + 1);
    }
    if (AArtist.isEmpty())
        ACommand.clear();
}

// A text that had no bar comes back with the default command spelt out: "X" splits to ("feat.",
// "X") and compacts to "feat.|X".
QString TDRVAudioFileHelper::CompactFeaturedArtistString(const TDRVFeaturedArtistRecord& AArtist)
{
    if (AArtist.Artist.isEmpty())
        return QString();
    return AArtist.Command + QStringLiteral("|") + AArtist.Artist;
}

// The terminating zero byte is consumed but not stored; the end of the stream also stops the loop.
QString TDRVAudioFileHelper::GetNullTerminatedString(Stream& AStream)
{
    QByteArray bytes;
    quint8 b = 0;
    while (AStream.readByte(b) && b != 0)
        bytes.append(char(b));
    return trimBlanksRight(ansiToUnicode(bytes));
}

QString TDRVAudioFileHelper::GetNullTerminatedStringUnicode(Stream& AStream)
{
    // The two bytes are discarded unchecked, and no U+FEFF inside the text is skipped.
    AStream.read(2);
    return readUnitsToZero(AStream, false);
}

QString TDRVAudioFileHelper::GetNullTerminatedUnicodeString(Stream& AStream)
{
    return readUnitsToZero(AStream, true);
}

QString TDRVAudioFileHelper::GetFixedSizeString(Stream& AStream, int ALength)
{
    return ansiToUnicode(AStream.read(ALength));
}

QByteArray TDRVAudioFileHelper::GetFixedSizeStringUTF8(Stream& AStream, int ALength)
{
    return AStream.read(ALength);
}

// The mark is always consumed, even when it matches neither order. units = (ALength - 2) / 2:
// ALength 11 gives 4 units (8 bytes), leaving one byte of the field unread, and ALength 0 or 1
// reads no text.
QString TDRVAudioFileHelper::GetFixedSizeUnicodeString(Stream& AStream, int ALength, int ATagSize)
{
    const ByteView mark(AStream.read(2));
    const qint64 units = (qint64(ALength) - 2) / 2;
    if (mark.matches(0, QByteArray("\xFF\xFE", 2))) {
        QString text = readUnits(AStream, units, false);
        if (ATagSize > 0 && ALength >= ATagSize) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text.at(i).unicode() >= 0xFF) {
                    text.truncate(i);
                    break;
                }
            }
        }
        return text;
    }
    if (mark.matches(0, QByteArray("\xFE\xFF", 2)))
        return trimBlanksRight(readUnits(AStream, units, true));
    return QString();
}

// The start position lets the little-endian path land at the field's end. With start 100 and
// ALength 11, it seeks to 111 and so consumes the odd byte, while the big-endian path stays at
// 110. A negative ALength seeks back to start.
QString TDRVAudioFileHelper::GetFixedSizeUnicodeString(Stream& AStream, int ALength, bool AIsLe, bool AIsBE)
{
    const qint64 start = AStream.position();
    const ByteView mark(AStream.read(2));
    const qint64 units = (qint64(ALength) - 2) / 2;
    bool littleEndian = mark.matches(0, QByteArray("\xFF\xFE", 2));
    bool bigEndian = mark.matches(0, QByteArray("\xFE\xFF", 2));
    if (!littleEndian && !bigEndian) {
        littleEndian = AIsLe;
        // When both flags are set, little-endian wins.
        bigEndian = !AIsLe && AIsBE;
    }
    if (littleEndian) {
        const QString text = trimBlanksRight(readUnits(AStream, units, false));
        AStream.seek(start + std::max(ALength, 0), TSeekOrigin::soBeginning);
        return text;
    }
    if (bigEndian)
        return trimBlanksRight(readUnits(AStream, units, true));
    return QString();
}

bool TDRVAudioFileHelper::IsUnicodeNULL(Stream& AStream)
{
    const QByteArray bytes = AStream.read(4);
    // Back by what was read, not by four: at the end of the stream fewer bytes came.
    AStream.seek(-bytes.size(), TSeekOrigin::soCurrent);
    return bytes == QByteArray("\xFF\xFE\0\0", 4);
}

void TDRVAudioFileHelper::WriteNullTermination(Stream& AStream)
{
    AStream.write(QByteArray(1, '\0'));
}

// The ANSI byte count depends on the code page; a single U+0000 counts like the empty text.
int TDRVAudioFileHelper::GetZeroStringLength(const QString& AString)
{
    if (AString.isEmpty() || AString == QString(QChar(0)))
        return 1;
    return int(unicodeToAnsi(AString).size()) + 1;
}

// Tab, CR and LF reject the whole text too; U+0000 passes.
QString TDRVAudioFileHelper::ValidateString(const QString& AString)
{
    for (const QChar c : AString) {
        if (c.unicode() >= 1 && c.unicode() <= 0x1F)
            return QString();
    }
    return AString;
}

QString TDRVAudioFileHelper::ReplaceNullCharacters(const QString& AString)
{
    QString out;
    out.reserve(AString.size());
    for (const QChar c : AString) {
        // Keeps only U+0001 to U+00F9.
        if (c.unicode() != 0 && c.unicode() < 0xFA)
            out += c;
    }
    return out;
}

QString TDRVAudioFileHelper::SplitNullSeparatedList(const QString& AString)
{
    QString out = AString;
    out.replace(QChar(0), QStringLiteral("\r\n"));
    return trimBlanksRight(out);
}

QString TDRVAudioFileHelper::ZeroPadString(const QByteArray& AString, int APadLength)
{
    // Pads the byte count, not the content: a 5-byte array with APadLength 3 gives "005".
    return ZeroPadString(int(AString.size()), APadLength);
}

QString TDRVAudioFileHelper::ZeroPadString(int AValue, int APadLength)
{
    // APadLength 100 pads to 64 digits, and a negative length pads nothing: (7, -2) gives "7".
    return padded(AValue, std::clamp(APadLength, 0, 64));
}

void TDRVAudioFileHelper::GetBits(quint8 AValue, std::array<bool, 8>& ABits)
{
    // 0x05 sets elements 0 and 2 and clears the rest.
    for (int i = 0; i < 8; ++i)
        ABits[i] = (AValue >> i) & 1;
}

int TDRVAudioFileHelper::CovertToSyncSafeInteger(const QByteArray& ABytes)
{
    return unmaskedSyncSafe(ABytes);
}

qint64 TDRVAudioFileHelper::GetSyncSafeSize(const QByteArray& ABytes)
{
    const ByteView view(ABytes);
    // The bytes 00 00 01 00 give 256; no 7-bit grouping is applied.
    return (qint64(view.at(0)) << 24) | (view.at(1) << 16) | (view.at(2) << 8) | view.at(3);
}

qint64 TDRVAudioFileHelper::GetID3v2SizeFromStream(Stream& AStream)
{
    return readBigEndian(AStream, 4, nullptr);
}

qint64 TDRVAudioFileHelper::GetID3v2SizeFromStream(Stream& AStream, QByteArray& ABytes)
{
    return readBigEndian(AStream, 4, &ABytes);
}

// Three bytes reach at most 0xFFFFFF, which fits an int.
int TDRVAudioFileHelper::GetID3v22SizeFromStream(Stream& AStream)
{
    return int(readBigEndian(AStream, 3, nullptr));
}

int TDRVAudioFileHelper::GetID3v2SyncSafeSizeFromStream(Stream& AStream)
{
    return unmaskedSyncSafe(AStream.read(4));
}

int TDRVAudioFileHelper::GetID3v2SyncSafeSizeFromStream(Stream& AStream, QByteArray& ABytes)
{
    // ABytes keeps the raw read, which may be shorter than four bytes at the end of the stream.
    ABytes = AStream.read(4);
    return unmaskedSyncSafe(ABytes);
}

void TDRVAudioFileHelper::WriteSyncSafeInteger(Stream& AStream, int ASize)
{
    // 1000 (0x3E8) is written as 00 00 07 68: 1000 >> 7 = 7 and 1000 & 0x7F = 104. A negative
    // ASize wraps through quint32 first.
    const quint32 size = quint32(ASize);
    QByteArray bytes(4, '\0');
    bytes[0] = char((size >> 21) & 0xFF);
    bytes[1] = char((size >> 14) & 0x7F);
    bytes[2] = char((size >> 7) & 0x7F);
    bytes[3] = char(size & 0x7F);
    AStream.write(bytes);
}

void TDRVAudioFileHelper::WriteSize(Stream& AStream, quint32 ASize)
{
    AStream.write(ByteEncode::uint32BE(ASize));
}

void TDRVAudioFileHelper::WriteSizeSmall(Stream& AStream, qint16 ASize)
{
    // The bits are reinterpreted: -1 is written as FF FF.
    AStream.write(ByteEncode::uint16BE(quint16(ASize)));
}

TDRVAudioFileDateRecord TDRVAudioFileHelper::GetDateItem(const QString& AString)
{
    // The merged date getters ask every tag kind, most of which hold no date: an empty text is
    // answered without making a parser, which looks up the locale's date format.
    if (AString.isEmpty())
        return TDRVAudioFileDateRecord();
    TDRVDateHelperClass parser;
    parser.ParseStringToISO8601Date(AString, false);
    TDRVAudioFileDateRecord date;
    // Each part the parser returns goes through decimalOrMinusOne, so an unparsable part becomes
    // -1 rather than 0.
    date.Year = decimalOrMinusOne(parser.Year());
    date.Month = decimalOrMinusOne(parser.Month());
    date.Day = decimalOrMinusOne(parser.Date());
    date.Hours = decimalOrMinusOne(parser.Hour());
    date.Minutes = decimalOrMinusOne(parser.Minute());
    date.Seconds = decimalOrMinusOne(parser.Second());
    return date;
}

bool TDRVAudioFileHelper::GetDateIsEmpty(const TDRVAudioFileDateRecord& ADate)
{
    // Both 0 and -1 count as missing here.
    return ADate.Year <= 0 && ADate.Month <= 0 && ADate.Day <= 0;
}

bool TDRVAudioFileHelper::GetDateTimeIsEmpty(const TDRVAudioFileDateRecord& ADate)
{
    return GetDateIsEmpty(ADate) && ADate.Hours <= 0 && ADate.Minutes <= 0 && ADate.Seconds <= 0;
}

// Only -1 counts as missing here, so 00:00:00 is a time; yet GetDateTimeStringForSave omits it
// because Hours is not above 0.
bool TDRVAudioFileHelper::GetDateContainsTime(const TDRVAudioFileDateRecord& ADate)
{
    return ADate.Hours != -1 && ADate.Minutes != -1 && ADate.Seconds != -1;
}

bool TDRVAudioFileHelper::GetDateContainsMonthOrDay(const TDRVAudioFileDateRecord& ADate)
{
    return ADate.Month != -1 || ADate.Day != -1;
}

// ASkipEmpty is ignored. (2009, 5, 0) gives "2009", since the day is not above 0.
QString TDRVAudioFileHelper::GetDateTimeStringForSave(
    const TDRVAudioFileDateRecord& ADate, bool /*ASkipEmpty*/)
{
    if (ADate.Year <= 0)
        return QString();
    QString text = padded(ADate.Year, 4);
    if (ADate.Month > 0 && ADate.Day > 0) {
        text += QStringLiteral("-") + padded(ADate.Month, 2) + QStringLiteral("-") + padded(ADate.Day, 2);
        // A time after a bare year ("2009T14:05:09") is no ISO 8601 date and reads back as
        // garbage, so it is written only after a full date.
        if (ADate.Hours > 0)
            text += QStringLiteral("T%1:%2:%3")
                        .arg(padded(ADate.Hours, 2), padded(ADate.Minutes, 2), padded(ADate.Seconds, 2));
    }
    return text;
}

// The year is not padded: year 9 gives "9". (2009, 5, 3, 14, 5, 9) with time gives "2009-05-03
// 14:05:09".
QString TDRVAudioFileHelper::GetDateTimeString(const TDRVAudioFileDateRecord& ADate, bool AIncludeTime)
{
    if (GetDateIsEmpty(ADate))
        return QString();
    QString text = QString::number(ADate.Year);
    if (GetDateContainsMonthOrDay(ADate))
        text += QStringLiteral("-") + padded(ADate.Month, 2) + QStringLiteral("-") + padded(ADate.Day, 2);
    if (AIncludeTime && GetDateContainsTime(ADate))
        text += QStringLiteral(" %1:%2:%3")
                    .arg(padded(ADate.Hours, 2), padded(ADate.Minutes, 2), padded(ADate.Seconds, 2));
    return text;
}

QString TDRVAudioFileHelper::GetDateTimeStringFromDateTime(TDateTime ADate, bool AUseTime)
{
    // An invalid conversion falls back to the conversion of OLE value 0 instead of giving an empty
    // text.
    QDateTime value = oleDateToDateTime(ADate);
    if (!value.isValid())
        value = oleDateToDateTime(0);
    const QDate date = value.date();
    const QTime time = value.time();
    QString text = QStringLiteral("%1-%2-%3")
                       .arg(padded(date.year(), 4), padded(date.month(), 2), padded(date.day(), 2));
    if (AUseTime)
        text += QStringLiteral("T%1:%2:%3")
                    .arg(padded(time.hour(), 2), padded(time.minute(), 2), padded(time.second(), 2));
    return text;
}

// Here only negative parts count as absent: year 0 gives "0000", and (2009, 0, 0) gives
// "2009-00-00".
QString TDRVAudioFileHelper::GetDateStringByParams(
    int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond)
{
    if (AYear < 0)
        return QString();
    QString text = padded(AYear, 4);
    if (AMonth >= 0 && ADay >= 0) {
        text += QStringLiteral("-") + padded(AMonth, 2) + QStringLiteral("-") + padded(ADay, 2);
        if (AHour >= 0)
            text += QStringLiteral("T%1:%2:%3").arg(padded(AHour, 2), padded(AMinute, 2), padded(ASecond, 2));
    }
    return text;
}

TDRVAudioFileDateRecord TDRVAudioFileHelper::GetCurrentDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    // All six parts are set from local time, so GetDateContainsTime is true for the result.
    return TDRVAudioFileDateRecord { now.date().year(), now.date().month(), now.date().day(),
        now.time().hour(), now.time().minute(), now.time().second() };
}

qint64 TDRVAudioFileHelper::GetFileSize(const QString& AFileName)
{
    FileStream file;
    if (!file.open(AFileName, FileStream::Mode::Read))
        throw EDRVAudioFile(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    return file.size();
}

bool TDRVAudioFileHelper::RemoveReadOnlyAttribute(
    const QString& AFilename, bool& AChangedAttribute, bool& AHiddenAttributeChanged)
{
    AChangedAttribute = false;
    AHiddenAttributeChanged = false;
    // encodeName gives the local 8-bit path the POSIX calls expect.
    const QByteArray path = QFile::encodeName(AFilename);
    struct stat info { };
    if (::stat(path.constData(), &info) != 0) {
        askUser(UserQuestion { writeProtectedMessage(AFilename), { ModalResult::Ok } });
        return false;
    }
    // Only the owner write bit is checked. An already writable file leaves AChangedAttribute
    // false, telling the caller there is nothing to restore.
    if (info.st_mode & S_IWUSR)
        return true;
    // The mask keeps permission and special bits and drops the file-type bits of st_mode. Mode
    // 0444 becomes 0644.
    if (::chmod(path.constData(), (info.st_mode & 07777) | S_IWUSR) != 0) {
        askUser(UserQuestion { writeProtectedMessage(AFilename), { ModalResult::Ok } });
        return false;
    }
    AChangedAttribute = true;
    return true;
}

void TDRVAudioFileHelper::RestoreReadOnlyAttribute(const QString& AFilename, bool /*ARestoreHidden*/)
{
    const QByteArray path = QFile::encodeName(AFilename);
    struct stat info { };
    // Clears the owner write bit unconditionally (0644 becomes 0444), so calling this for a file
    // whose flag was never changed makes it read-only.
    if (::stat(path.constData(), &info) == 0)
        ::chmod(path.constData(), (info.st_mode & 07777) & ~mode_t(S_IWUSR));
}

ModalResult TDRVAudioFileHelper::CheckDiscSpace(const QString& AFilename, qint64 ASize)
{
    if (AFilename.isEmpty())
        return ModalResult::Ok;
    // The folder is resolved from the absolute path, so a file that does not yet exist still names
    // its directory.
    const QString folder = QFileInfo(QFileInfo(AFilename).absoluteFilePath()).absolutePath();
    FreeSpaceProbe probe;
    {
        std::lock_guard<std::mutex> lock(questionMutex);
        probe = freeSpaceProbe;
    }
    qint64 available = 0;
    if (probe) {
        available = probe(folder);
    } else {
        std::error_code error;
        const std::filesystem::space_info space
            = std::filesystem::space(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
        if (error)
            return ModalResult::Ok;
        // space_info holds an unsigned count; values above the qint64 range are clamped to its
        // maximum.
        available = space.available > quint64(std::numeric_limits<qint64>::max())
            ? std::numeric_limits<qint64>::max()
            : qint64(space.available);
    }
    // The check is strict: available 50 MiB with ASize 60 MiB asks, available equal to ASize asks,
    // and available 8 MiB with ASize 1 KiB asks because of the minimum.
    if (available > ASize && available >= MinimumFreeSpace)
        return ModalResult::Ok;

    // The mount root names the volume in the message; when QStorageInfo yields none, the folder
    // stands in.
    QString volume = QStorageInfo(folder).rootPath();
    if (volume.isEmpty())
        volume = folder;
    const QString text
        = QStringLiteral("There is to few bytes free available on Volume %1\r\r"
                         "The drive has %2 bytes free,\rand at least %3 bytes was required.\r\r"
                         "Velkin also needs at least 10Mb of free\rdisc space to work with.\r\r"
                         "The current work could not be saved.")
              .arg(volume, QString::number(available), QString::number(ASize));
    // With no handler installed, this answers Abort.
    return askUser(UserQuestion { text, { ModalResult::Cancel, ModalResult::Abort, ModalResult::Retry } });
}

QString TDRVAudioFileHelper::GetTempPath()
{
    QString path = QDir::tempPath();
    if (!path.endsWith(u'/'))
        path += u'/';
    // Caps the path at 1023 characters; a longer path loses its trailing '/' too.
    return path.left(1023);
}

QString TDRVAudioFileHelper::RenameFileRemoveIllegalChars(const QString& AFilename)
{
    // Only '/' separates folders. Without one, lastIndexOf gives -1, the folder is empty and the
    // whole text is the name. "/m/Ab?c\n.mp3" becomes "/m/Ab_c.mp3".
    const qsizetype slash = AFilename.lastIndexOf(u'/');
    const QString folder = AFilename.left(slash + 1);
    QString name;
    for (const QChar c : AFilename.mid(slash + 1)) {
        if (c == u'\r' || c == u'\n')
            continue;
        if ((c.unicode() >= 0x80 && c.unicode() <= 0xFF) || c == u'?' || c == u'*')
            name += u'_';
        else
            name += c;
    }
    return folder + name;
}

QString TDRVAudioFileHelper::UpsizeSmallRating(const QString& ARating)
{
    bool ok = false;
    const int value = ParseStrictDecimal(ARating, &ok);
    // Only the low 8 bits count: "261" gives 261 & 255 = 5 and so "255". Rejected text gives "0".
    return QString::number(UpsizeSmallRating(ok ? (value & 0xFF) : 0));
}

int TDRVAudioFileHelper::UpsizeSmallRating(int ARating)
{
    // 1 to 5 map to 51 to 255 in steps of 51; 0 and anything above 5 give 0.
    return (ARating >= 1 && ARating <= 5) ? ARating * 51 : 0;
}

QString TDRVAudioFileHelper::FixFilenameForJavaScript(const QString& AString)
{
    QString text = AString;
    // Backslashes are doubled before the quotes are escaped, so the backslashes those escapes add
    // are not doubled again. a\b'c becomes <![CDATA[a\\b\'c]]>.
    text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    text = AttribToCDATA(text);
    text.replace(QStringLiteral("'"), QStringLiteral("\\'"));
    return text;
}

QString TDRVAudioFileHelper::AttribToCDATA(const QString& AString)
{
    QString body = AString;
    // "x]]>y" becomes "<![CDATA[x]]]]><![CDATA[>y]]>".
    body.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    return QStringLiteral("<![CDATA[") + body + QStringLiteral("]]>");
}

bool TDRVAudioFileHelper::IsVelkinTXXX(const QString& ADescription)
{
    static const QStringList owned {
        QStringLiteral("Acoustid Fingerprint"),
        QStringLiteral("ReleaseType"),
        QStringLiteral("#Velkin AlbumID"),
        QStringLiteral("#Velkin Rating"),
        QStringLiteral("Comment"),
        QStringLiteral("PartOfSeries"),
        QStringLiteral("#Velkin2 MixTag"),
        QStringLiteral("AlbumArtist"),
        QStringLiteral("#Velkin Multiple Artists"),
        QStringLiteral("Obscure"),
        QStringLiteral("#Velkin Custom Field 1"),
        QStringLiteral("#Velkin Custom Field 2"),
        QStringLiteral("#Velkin Custom Field 3"),
        QStringLiteral("#Velkin Custom Field 4"),
        QStringLiteral("#Velkin Custom Field 5"),
        QStringLiteral("#Velkin Album Artist Sort Order"),
    };
    // The match is exact and case-sensitive: "releasetype" is not in the list.
    return owned.contains(ADescription, Qt::CaseSensitive);
}

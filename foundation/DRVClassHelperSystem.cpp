// The helper class's answers about the running system, text shortening and colours.

#include "foundation/DRVClassHelper.h"

#include <QSysInfo>

#include <algorithm>
#include <cmath>

namespace {

// TColor keeps red in bits 0-7, green in 8-15 and blue in 16-23; any higher bits are ignored by
// all three getters.
int redOf(TColor c)
{
    return int(c & 0xFF);
}

int greenOf(TColor c)
{
    return int((c >> 8) & 0xFF);
}

int blueOf(TColor c)
{
    return int((c >> 16) & 0xFF);
}

TColor rgb(int r, int g, int b)
{
    // Channels are clamped to 0..255 before packing, so callers may pass raw sums: rgb(300, -5,
    // 10) packs red 255, green 0.
    const auto channel = [](int v) { return TColor(std::clamp(v, 0, 255)); };
    return channel(r) | (channel(g) << 8) | (channel(b) << 16);
}

} // namespace

int TDRVClassHelper::GetWindowsMajorVersion()
{
    return 0;
}

QString TDRVClassHelper::GetWindowsVersion()
{
    return {};
}

bool TDRVClassHelper::IsVista()
{
    return GetWindowsVersion().contains(QLatin1String("Vista"));
}

bool TDRVClassHelper::IsXP()
{
    return GetWindowsVersion().contains(QLatin1String("XP"));
}

bool TDRVClassHelper::IsWin7()
{
    return GetWindowsVersion().contains(QLatin1String("Windows 7"));
}

bool TDRVClassHelper::IsWin98()
{
    return GetWindowsVersion().contains(QLatin1String("Windows 98"));
}

bool TDRVClassHelper::IsWin7Or8()
{
    const QString version = GetWindowsVersion();
    return version.contains(QLatin1String("Windows 7")) || version.contains(QLatin1String("Windows 8"));
}

TWin32Version TDRVClassHelper::GetWinVersion()
{
    return wvUnknown;
}

bool TDRVClassHelper::UACIsActive()
{
    return false;
}

bool TDRVClassHelper::Is64BitOs()
{
    return false;
}

bool TDRVClassHelper::IsRemoteSession()
{
    // Remote only when one of the two variables is set to a nonempty value.
    return !qEnvironmentVariableIsEmpty("SSH_CONNECTION") || !qEnvironmentVariableIsEmpty("XRDP_SESSION");
}

QString TDRVClassHelper::GetComputerNameD()
{
    return QSysInfo::machineHostName();
}

bool TDRVClassHelper::VerifyServer(const QString& AName)
{
    // The host is the text before the first backslash, so PC1\INST is checked as PC1.
    const qsizetype slash = AName.indexOf(u'\\');
    const QString host = slash < 0 ? AName : AName.left(slash);
    const QString computer = GetComputerNameD();
    // An unknown (empty) own name matches nothing; "localhost" matches in any case, the address
    // and "." only exactly.
    return (!computer.isEmpty() && host.compare(computer, Qt::CaseInsensitive) == 0)
        || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host == QLatin1String("127.0.0.1") || host == QLatin1String(".");
}

bool TDRVClassHelper::WB5Installed()
{
    return false;
}

QString TDRVClassHelper::GetMSSQLBackupDir()
{
    return {};
}

QString TDRVClassHelper::GetMySQLPath()
{
    return {};
}

bool TDRVClassHelper::MSNRunning()
{
    return false;
}

void TDRVClassHelper::ChangeMSNActivity(bool aReset, const QString& aArtist, const QString& aAlbum,
    const QString& aTitle, const QString& aActivityType, const QString& aDisplayFormat,
    const QString& aWMContentID)
{
    Q_UNUSED(aReset);
    Q_UNUSED(aArtist);
    Q_UNUSED(aAlbum);
    Q_UNUSED(aTitle);
    Q_UNUSED(aActivityType);
    Q_UNUSED(aDisplayFormat);
    Q_UNUSED(aWMContentID);
}

QString TDRVClassHelper::ShortenString(const std::function<int(const QString&)>& ATextWidth, const QString& S,
    int Width, bool RTL, int EllipsisWidth)
{
    Q_UNUSED(RTL);
    static const QString kEllipsis = QStringLiteral("...");
    if (S.isEmpty() || Width <= 0)
        return {};
    // EllipsisWidth 0 means measure "..." with the callback; an ellipsis that fills Width leaves
    // nothing to show. RTL plays no part.
    const int ellipsis = EllipsisWidth == 0 ? ATextWidth(kEllipsis) : EllipsisWidth;
    if (ellipsis >= Width)
        return {};
    // The longest start of S that, with the ellipsis, stays narrower than Width.
    qsizetype low = 0;
    qsizetype high = S.size();
    qsizetype middle = 0;
    // Binary search, one measurement per probe, and the ellipsis is always appended. With 10 per
    // character, ellipsis 30, "abcdef" and Width 70: probes 3 (60), 5 (80) and 4 (exactly 70) end
    // the loop at middle 4, and middle - 1 = 3 characters are kept: "abc...".
    while (high >= low) {
        middle = (low + high) / 2;
        const int width = ATextWidth(S.left(middle)) + ellipsis;
        if (width < Width) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (width == Width)
                low = middle;
        }
    }
    return S.left(std::max<qsizetype>(0, middle - 1)) + kEllipsis;
}

TColor TDRVClassHelper::NewColor(TColor AColor, int Value)
{
    const int percent = std::clamp(Value, 0, 100);
    // Each channel moves Value percent (clamped 0..100) of its distance toward 255: red 100 at 50
    // gives lround(177.5) = 178.
    const auto lighter = [percent](int c) { return int(std::lround(c + (255 - c) * percent / 100.0)); };
    return rgb(lighter(redOf(AColor)), lighter(greenOf(AColor)), lighter(blueOf(AColor)));
}

TColor TDRVClassHelper::GetShadeColor(TColor clr, int Value)
{
    // Green gets 2 back, and rgb clamps: (100, 100, 100) with Value 30 gives (70, 72, 70).
    return rgb(redOf(clr) - Value, greenOf(clr) - Value + 2, blueOf(clr) - Value);
}

TColor TDRVClassHelper::GrayColor(TColor clr, int Value)
{
    // Integer mean plus clamped Value, capped at 240: (200, 100, 0) with 50 gives grey 150.
    const int grey = std::min((redOf(clr) + greenOf(clr) + blueOf(clr)) / 3 + std::clamp(Value, 0, 100), 240);
    return rgb(grey, grey, grey);
}

TColor TDRVClassHelper::GetHalfBrightRGB(TColor AColor, double APercentage)
{
    // APercentage is a factor: 0.5 halves each channel with truncation, 201 becoming 100.
    const auto scaled
        = [APercentage](int c) { return int(std::clamp(std::trunc(c * APercentage), 0.0, 255.0)); };
    return rgb(scaled(redOf(AColor)), scaled(greenOf(AColor)), scaled(blueOf(AColor)));
}

QString TDRVClassHelper::ConvertToHTMLColor(TColor AColor, bool AForGradient)
{
    // Red goes first though stored lowest, so 0x0000FF gives "#FF0000".
    const QString digits = QStringLiteral("%1%2%3")
                               .arg(redOf(AColor), 2, 16, QLatin1Char('0'))
                               .arg(greenOf(AColor), 2, 16, QLatin1Char('0'))
                               .arg(blueOf(AColor), 2, 16, QLatin1Char('0'))
                               .toUpper();
    // The gradient form adds a leading "FF": "#FFFF0000".
    return (AForGradient ? QLatin1String("#FF") : QLatin1String("#")) + digits;
}

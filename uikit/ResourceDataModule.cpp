/*
 * Keeps one shared image list of small icons and lets windows fill its slots before or after the
 * list exists. Each registered drawing is stored in a function-local map and also drawn into the
 * live module, so a module built later replays every stored drawing in its constructor. Slots
 * registered by icon name are recorded separately, so SlotIcon can return the theme icon itself
 * rather than its 16 x 16 raster. ThemeIcon sets up the icon search paths once, then looks in the
 * current theme and falls back to the fallback theme. Get answers the global module or builds one
 * of its own.
 */
#include "uikit/ResourceDataModule.h"

#include "foundation/VLKException.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>

#include <map>
#include <memory>

// Each constructor sets this and only the destructor of that same module clears it; Get falls back
// to its own instance while it is null.
TResourceDataModule* ResourceDataModule = nullptr;

namespace {

// The name is kept with the drawing so a module built later registers the slot under the same
// name.
struct Registered {
    QString name;
    TResourceDataModule::Drawing drawing;
};

// Built on first call, so registrations can come before any module exists; a second registration
// for the same index replaces the first.
std::map<int, Registered>& drawings()
{
    static std::map<int, Registered> registered;
    return registered;
}

// The slots registered by theme name; SlotIcon looks here before using the raster.
std::map<int, QString>& themeSlots()
{
    static std::map<int, QString> names;
    return names;
}

// Once per run: the icon folders of every data folder, and of the XDG defaults which a changed
// XDG_DATA_DIRS hides; the fallback theme in place of a missing desktop theme.
void prepareIconTheme()
{
    static bool prepared = false;
    if (prepared)
        return;
    // Set before the work, so the search paths are added to only once per run.
    prepared = true;
    // Each data folder adds its "icons" subfolder only when it exists and is not listed yet;
    // "/usr/share" gives "/usr/share/icons".
    QStringList paths = QIcon::themeSearchPaths();
    QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    dataDirs << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
    for (const QString& dir : dataDirs) {
        const QString icons = QDir(dir).filePath(QStringLiteral("icons"));
        if (!paths.contains(icons) && QFileInfo(icons).isDir())
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    const QString fallback = QString::fromLatin1(TResourceDataModule::kFallbackIconTheme);
    QIcon::setFallbackThemeName(fallback);
    // "hicolor" is every theme's base and holds no action icons: it means no desktop theme.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(fallback);
}

} // namespace

// The map is ordered, so stored drawings replay in slot order; the new module then becomes the
// global, replacing any older one.
TResourceDataModule::TResourceDataModule()
    : FSmallPngImageList(16, 16, kSmallImageCount)
{
    for (const auto& [index, entry] : drawings())
        draw(index, entry.name, entry.drawing);
    ResourceDataModule = this;
}

TResourceDataModule::~TResourceDataModule()
{
    // A module destroyed after a newer one took over leaves the global pointing at the newer one.
    if (ResourceDataModule == this)
        ResourceDataModule = nullptr;
}

void TResourceDataModule::RegisterDrawing(int AIndex, const QString& AName, Drawing ADrawing)
{
    // Out-of-range indices and empty functions are dropped without notice.
    if (AIndex < 0 || AIndex >= kSmallImageCount || !ADrawing)
        return;
    // Stored before drawing, so a module made later still gets this slot.
    drawings()[AIndex] = {AName, ADrawing};
    if (ResourceDataModule)
        ResourceDataModule->draw(AIndex, AName, ADrawing);
}

void TResourceDataModule::RegisterThemeIcon(int AIndex, const QString& AIconName)
{
    if (AIndex < 0 || AIndex >= kSmallImageCount)
        return;
    themeSlots()[AIndex] = AIconName;
    // The drawing asks ThemeIcon whenever it runs, so the raster follows the theme current at that
    // moment.
    RegisterDrawing(AIndex, AIconName, [AIconName](QPainter& APainter) {
        const QIcon icon = ThemeIcon(AIconName);
        if (!icon.isNull())
            icon.paint(&APainter, QRect(0, 0, 16, 16));
    });
}

QIcon TResourceDataModule::ThemeIcon(const QString& AIconName)
{
    prepareIconTheme();
    const QIcon icon = QIcon::fromTheme(AIconName);
    const QString desktop = QIcon::themeName();
    const QString fallbackName = QString::fromLatin1(kFallbackIconTheme);
    // When the fallback theme is already current there is nothing else to try, and a null icon is
    // returned as it is.
    if (!icon.isNull() || desktop == fallbackName)
        return icon;
    // A theme icon looks itself up again in whatever theme is current when it is drawn, so the
    // fallback theme's pictures are taken as fixed pixmaps while that theme is current.
    QIcon::setThemeName(fallbackName);
    const QIcon fallback = QIcon::fromTheme(AIconName);
    QIcon fixed;
    if (!fallback.isNull())
        for (int side : { 16, 22, 24, 32, 48 })
            fixed.addPixmap(fallback.pixmap(side, side));
    // The desktop theme is restored, so later lookups and theme icons drawn later use it again.
    QIcon::setThemeName(desktop);
    return fixed;
}

QIcon TResourceDataModule::SlotIcon(int AIndex)
{
    const auto named = themeSlots().find(AIndex);
    if (named != themeSlots().end())
        return ThemeIcon(named->second);
    // A slot without a theme name takes its raster; this can build the module through Get.
    return QIcon(QPixmap::fromImage(Get().SmallPngImageList().Image(AIndex)));
}

TResourceDataModule& TResourceDataModule::Get()
{
    // Made at most once; if the global is null, for instance after another module was destroyed,
    // the global is pointed back at this one.
    static std::unique_ptr<TResourceDataModule> own;
    if (ResourceDataModule)
        return *ResourceDataModule;
    if (!own)
        own = std::make_unique<TResourceDataModule>();
    ResourceDataModule = own.get();
    return *own;
}

void TResourceDataModule::draw(int AIndex, const QString& AName, const Drawing& ADrawing)
{
    const int width = FSmallPngImageList.Width(), height = FSmallPngImageList.Height();
    // The drawing and the size are captured by value, so the source renders without the module;
    // the painter has its own block so it ends before the image is returned.
    FSmallPngImageList.SetImageSource(AIndex, [ADrawing, width, height] {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            ADrawing(p);
        }
        return image;
    }, AName);
}

void TResourceDataModule::ExportSmallList(const QString& ADest) const
{
    // mkpath also creates the missing parents.
    if (!QDir().mkpath(ADest))
        throw EVLKException(QStringLiteral("Cannot create the folder \"%1\"").arg(ADest));
    for (int i = 0; i < FSmallPngImageList.Count(); ++i) {
        // Four zero-padded digits: index 7 is written as "0007.png". The first failed save throws,
        // and files already written stay.
        const QString name = QStringLiteral("%1/%2.png").arg(ADest).arg(i, 4, 10, QLatin1Char('0'));
        if (!FSmallPngImageList.Image(i).save(name, "PNG"))
            throw EVLKException(QStringLiteral("Cannot write the file \"%1\"").arg(name));
    }
}

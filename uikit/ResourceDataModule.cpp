#include "uikit/ResourceDataModule.h"

#include "foundation/VLKException.h"

#include <QDir>
#include <QPainter>

#include <map>

TResourceDataModule* ResourceDataModule = nullptr;

namespace {

struct Registered {
    QString name;
    TResourceDataModule::Drawing drawing;
};

std::map<int, Registered>& drawings()
{
    static std::map<int, Registered> registered;
    return registered;
}

} // namespace

TResourceDataModule::TResourceDataModule()
    : FSmallPngImageList(16, 16, kSmallImageCount)
{
    for (const auto& [index, entry] : drawings())
        draw(index, entry.name, entry.drawing);
    ResourceDataModule = this;
}

TResourceDataModule::~TResourceDataModule()
{
    if (ResourceDataModule == this)
        ResourceDataModule = nullptr;
}

void TResourceDataModule::RegisterDrawing(int AIndex, const QString& AName, Drawing ADrawing)
{
    if (AIndex < 0 || AIndex >= kSmallImageCount || !ADrawing)
        return;
    drawings()[AIndex] = {AName, ADrawing};
    if (ResourceDataModule)
        ResourceDataModule->draw(AIndex, AName, ADrawing);
}

void TResourceDataModule::draw(int AIndex, const QString& AName, const Drawing& ADrawing)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        ADrawing(p);
    }
    FSmallPngImageList.SetImage(AIndex, image, AName);
}

void TResourceDataModule::ExportSmallList(const QString& ADest) const
{
    if (!QDir().mkpath(ADest))
        throw EVLKException(QStringLiteral("Cannot create the folder \"%1\"").arg(ADest));
    for (int i = 0; i < FSmallPngImageList.Count(); ++i) {
        const QString name = QStringLiteral("%1/%2.png").arg(ADest).arg(i, 4, 10, QLatin1Char('0'));
        if (!FSmallPngImageList.Image(i).save(name, "PNG"))
            throw EVLKException(QStringLiteral("Cannot write the file \"%1\"").arg(name));
    }
}

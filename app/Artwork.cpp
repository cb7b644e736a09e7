/*
 * Renders the SVG drawings compiled into the resources as pixmaps and multi-size icons on request.
 * Every public function goes through Picture, which builds the path ":/<name>.svg" and returns a
 * null pixmap, with a warning, when the resource is not valid or the size is empty. IconOf adds
 * one rendering per listed size, so a consumer can pick the closest size instead of scaling.
 */
#include "app/Artwork.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>

Q_LOGGING_CATEGORY(lcArtwork, "pulsim.artwork", QtWarningMsg)

namespace {

constexpr int TrayFrameCount = 10;

QIcon IconOf(const QString& name, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (const int size : sizes)
        icon.addPixmap(Artwork::Picture(name, size));
    return icon;
}

} // namespace

namespace Artwork {

QPixmap Picture(const QString& name, QSize size)
{
    const QString file = QStringLiteral(":/") + name + QStringLiteral(".svg");
    QSvgRenderer renderer(file);
    // An empty size, such as 0 × 0 or any negative side, is treated like a missing resource.
    if (!renderer.isValid() || size.isEmpty()) {
        qCWarning(lcArtwork) << "no picture" << file << "at" << size;
        return QPixmap();
    }
    // The transparent fill keeps the areas the drawing leaves untouched see-through. The renderer
    // fills the whole pixmap, so a non-square size stretches the drawing.
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QPixmap Picture(const QString& name, int size)
{
    return Picture(name, QSize(size, size));
}

QPixmap TrayFrame(int index, int size)
{
    // Wraps any index, negative ones included, into 0 to 9: 23 gives 3, and -1 gives (-1 + 10) %
    // 10 = 9.
    const int frame = (index % TrayFrameCount + TrayFrameCount) % TrayFrameCount;
    return Picture(QStringLiteral("images/tray-%1").arg(frame), size);
}

QVector<QIcon> TrayFrames()
{
    QVector<QIcon> frames;
    for (int i = 0; i < TrayFrameCount; ++i)
        frames << IconOf(QStringLiteral("images/tray-%1").arg(i), {16, 22, 24, 32, 48, 64});
    return frames;
}

QVector<QIcon> MenuImages()
{
    QVector<QIcon> images;
    // The order of the names sets each image's index in the returned vector.
    for (const char* name : {"schedule", "tariffs", "open", "help", "simulate", "shutdown"})
        images << IconOf(QStringLiteral("images/menu-") + QLatin1String(name), {16, 32});
    return images;
}

QPixmap TariffUpdatePicture(int size)
{
    return Picture(QStringLiteral("images/menu-tariffs"), size);
}

QPixmap SplashPicture()
{
    return Picture(QStringLiteral("images/splash"), QSize(360, 230));
}

QPixmap ProgramPicture(int size)
{
    return Picture(QStringLiteral("icons/pulsim"), size);
}

QIcon ProgramIcon()
{
    return IconOf(QStringLiteral("icons/pulsim"), {16, 22, 24, 32, 48, 64, 128, 256});
}

QPixmap InformationPicture(int size)
{
    return Picture(QStringLiteral("images/information"), size);
}

QPixmap ClosePicture(bool highlighted, int size)
{
    return Picture(highlighted ? QStringLiteral("images/close-highlighted") : QStringLiteral("images/close"), size);
}

} // namespace Artwork

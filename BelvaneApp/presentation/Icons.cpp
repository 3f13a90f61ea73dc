/*
 * Loads a symbol from the application's resources and returns an icon holding recoloured pixmaps
 * in several fixed sizes.
 */
#include "BelvaneApp/presentation/Icons.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace belvane {

namespace {

QPixmap tinted(const QIcon& source, int size, const QColor& colour)
{
    QImage image = source.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // SourceIn keeps the alpha of the drawn symbol and replaces its colour, so the fill affects
    // only the shape and its soft edges.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

QIcon symbolIcon(const QString& name, const QColor& colour)
{
    const QString path = QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
    // An unknown name gives a null icon.
    if (!QFile::exists(path))
        return {};
    const QIcon source(path);
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 48, 64})
        icon.addPixmap(tinted(source, size, colour));
    return icon;
}

QIcon symbolIcon(const QString& name)
{
    // The palette is read once here, so the icon does not follow later theme changes.
    return symbolIcon(name, QApplication::palette().color(QPalette::WindowText));
}

} // namespace belvane

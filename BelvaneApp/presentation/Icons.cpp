#include "BelvaneApp/presentation/Icons.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <cstdlib>
#include <optional>

namespace belvane {

namespace {

struct SymbolEntry {
    const char* role; // also presentation/icons/<role>.svg
    bool inTheme;     // the role is a freedesktop icon name the desktop's theme may have
};

// The one table of symbols. Roles with a freedesktop name are named after it.
constexpr SymbolEntry kSymbols[] = {
    {"audio-input-microphone", true},
    {"audio-speakers", true},
    {"dialog-error", true},
    {"dialog-information", true},
    {"dialog-warning", true},
    {"document-open", true},
    {"document-save", true},
    {"document-send", true},
    {"folder", true},
    {"go-next", true},
    {"go-previous", true},
    {"media-playback-pause", true},
    {"media-playback-start", true},
    {"media-playback-stop", true},
    {"media-playlist-repeat", true},
    {"media-record", true},
    {"media-skip-backward", true},
    {"process-stop", true},
    {"view-refresh", true},
    {"window-close", true},
    {"zoom-fit-best", true},
    {"zoom-in", true},
    {"zoom-out", true},
    // No freedesktop name says these; they are the program's own.
    {"arrow.left.and.right", false},
    {"arrow.right.circle.fill", false},
    {"arrow.up.forward.app", false},
    {"checkmark.circle", false},
    {"checkmark.circle.fill", false},
    {"checkmark.shield", false},
    {"checkmark.shield.fill", false},
    {"chevron.down.circle.fill", false},
    {"circle.fill", false},
    {"exclamationmark.circle", false},
    {"exclamationmark.shield", false},
    {"iphone", false},
    {"lock.fill", false},
    {"waveform", false},
    {"waveform.badge.plus", false},
    {"waveform.path.ecg", false},
};

const SymbolEntry* entryFor(const QString& role)
{
    for (const SymbolEntry& entry : kSymbols) {
        if (role == QLatin1String(entry.role))
            return &entry;
    }
    return nullptr;
}

// The theme's symbolic form first: it is drawn in one colour, as a symbol in
// the palette's colour should be.
QIcon themeIcon(const char* name)
{
    for (const QString& candidate : {QLatin1String(name) + QStringLiteral("-symbolic"), QString::fromLatin1(name)}) {
        if (QIcon::hasThemeIcon(candidate))
            return QIcon::fromTheme(candidate);
    }
    return {};
}

// Whether every visible pixel has about the same colour: a symbol that takes
// the asked colour. A full-colour icon keeps its own.
bool isOneColour(const QImage& image)
{
    std::optional<QColor> first;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 128)
                continue;
            if (!first)
                first = pixel;
            const int distance = std::abs(pixel.red() - first->red()) + std::abs(pixel.green() - first->green())
                + std::abs(pixel.blue() - first->blue());
            if (distance > 96)
                return false;
        }
    }
    return true;
}

QPixmap tinted(const QIcon& source, int size, const QColor& colour)
{
    QImage image = source.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!isOneColour(image))
        return QPixmap::fromImage(image);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

QIcon symbolSource(const QString& role)
{
    const SymbolEntry* entry = entryFor(role);
    if (!entry)
        return {};
    const QIcon fallback(QStringLiteral(":/icons/") + QLatin1String(entry->role) + QStringLiteral(".svg"));
    if (!entry->inTheme)
        return fallback;
    const QIcon fromTheme = themeIcon(entry->role);
    return fromTheme.isNull() ? fallback : fromTheme;
}

QIcon symbolIcon(const QString& role, const QColor& colour)
{
    const QIcon source = symbolSource(role);
    if (source.isNull())
        return {};
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 48, 64})
        icon.addPixmap(tinted(source, size, colour));
    return icon;
}

QIcon symbolIcon(const QString& role)
{
    return symbolIcon(role, QApplication::palette().color(QPalette::WindowText));
}

QStringList symbolRoles()
{
    QStringList roles;
    for (const SymbolEntry& entry : kSymbols)
        roles << QLatin1String(entry.role);
    return roles;
}

} // namespace belvane

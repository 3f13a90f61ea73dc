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
    const char* role;
    const char* themeName; // freedesktop icon name; nullptr: the program's own symbol
    const char* fallback;  // presentation/icons/<fallback>.svg
};

// The one table of symbols. Roles with a freedesktop name are named after it.
constexpr SymbolEntry kSymbols[] = {
    {"audio-input-microphone", "audio-input-microphone", "audio-input-microphone"},
    {"audio-speakers", "audio-speakers", "audio-speakers"},
    {"dialog-error", "dialog-error", "dialog-error"},
    {"dialog-information", "dialog-information", "dialog-information"},
    {"dialog-warning", "dialog-warning", "dialog-warning"},
    {"document-open", "document-open", "document-open"},
    {"document-save", "document-save", "document-save"},
    {"document-send", "document-send", "document-send"},
    {"folder", "folder", "folder"},
    {"go-next", "go-next", "go-next"},
    {"go-previous", "go-previous", "go-previous"},
    {"media-playback-pause", "media-playback-pause", "media-playback-pause"},
    {"media-playback-start", "media-playback-start", "media-playback-start"},
    {"media-playback-stop", "media-playback-stop", "media-playback-stop"},
    {"media-playlist-repeat", "media-playlist-repeat", "media-playlist-repeat"},
    {"media-record", "media-record", "media-record"},
    {"media-skip-backward", "media-skip-backward", "media-skip-backward"},
    {"process-stop", "process-stop", "process-stop"},
    {"view-refresh", "view-refresh", "view-refresh"},
    {"window-close", "window-close", "window-close"},
    {"zoom-fit-best", "zoom-fit-best", "zoom-fit-best"},
    {"zoom-in", "zoom-in", "zoom-in"},
    {"zoom-out", "zoom-out", "zoom-out"},
    // No freedesktop name says these; they are the program's own.
    {"arrow.left.and.right", nullptr, "arrow.left.and.right"},
    {"arrow.right.circle.fill", nullptr, "arrow.right.circle.fill"},
    {"arrow.up.forward.app", nullptr, "arrow.up.forward.app"},
    {"checkmark.circle", nullptr, "checkmark.circle"},
    {"checkmark.circle.fill", nullptr, "checkmark.circle.fill"},
    {"checkmark.shield", nullptr, "checkmark.shield"},
    {"checkmark.shield.fill", nullptr, "checkmark.shield.fill"},
    {"chevron.down.circle.fill", nullptr, "chevron.down.circle.fill"},
    {"circle.fill", nullptr, "circle.fill"},
    {"exclamationmark.circle", nullptr, "exclamationmark.circle"},
    {"exclamationmark.shield", nullptr, "exclamationmark.shield"},
    {"iphone", nullptr, "iphone"},
    {"lock.fill", nullptr, "lock.fill"},
    {"waveform", nullptr, "waveform"},
    {"waveform.badge.plus", nullptr, "waveform.badge.plus"},
    {"waveform.path.ecg", nullptr, "waveform.path.ecg"},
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
    const QIcon fallback(QStringLiteral(":/icons/") + QLatin1String(entry->fallback) + QStringLiteral(".svg"));
    if (!entry->themeName)
        return fallback;
    const QIcon fromTheme = themeIcon(entry->themeName);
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

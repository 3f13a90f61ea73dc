#pragma once

#include "BelvaneCore/domain/RawValue.h"

#include <QSet>
#include <QString>
#include <QUrl>

namespace belvane {

// The container formats the importer accepts.
enum class SupportedAudioFormat { mp3, m4a, wav, aiff, caf };

QString toRaw(SupportedAudioFormat format);
template <>
std::optional<SupportedAudioFormat> fromRaw<SupportedAudioFormat>(QStringView raw);
template <>
std::span<const SupportedAudioFormat> allCases<SupportedAudioFormat>();

namespace supportedAudioFormat {

// The five raw values plus "aif" and "aifc", lower case.
const QSet<QString>& allowedExtensions();

// Looks at the name alone: the last path component's extension, lower-cased,
// is one of allowedExtensions(). A name that is only a dot and letters
// (".mp3") has no extension, like a hidden file.
bool supports(const QUrl& url);

} // namespace supportedAudioFormat

} // namespace belvane

/*
 * Opens the settings with their file already private. QSettings is built first because it supplies
 * the path, and the folder must exist before the file can be created in it.
 */
#include "BelvaneAudio/storage/PrivateSettings.h"

#include "BelvaneAudio/storage/PrivateFiles.h"

#include <QFileInfo>

namespace belvane {

std::unique_ptr<QSettings> openPrivateSettings()
{
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                QStringLiteral("Belvane"), QStringLiteral("Belvane"));
    const QFileInfo file(settings->fileName());
    audio::makePrivateFolder(file.absolutePath());
    audio::makePrivateFile(file.absoluteFilePath());
    return settings;
}

} // namespace belvane

/*
 * Builds the recovery records and carries them to and from JSON. The records nest: a snapshot may
 * hold a capture mix, which holds a list of sources, and each level has its own codec here. Every
 * decode reads the keys its encode writes and passes them by position to the record's constructor.
 * Values are stored as given, without checks on ranges or on how fields relate.
 */
#include "BelvaneCore/domain/ProjectSnapshot.h"

#include "BelvaneCore/json/JsonRecord.h"

#include <utility>

namespace belvane {

CaptureMixRecoverySource::CaptureMixRecoverySource(QString sourceIdentifier, std::optional<QString> relativePath,
    double firstTimestamp, float gain, bool isMuted)
    : sourceIdentifier(std::move(sourceIdentifier))
    , relativePath(std::move(relativePath))
    , firstTimestamp(firstTimestamp)
    , gain(gain)
    , isMuted(isMuted)
{
}

// The source list is moved, so its elements are not copied on the way into the snapshot.
CaptureMixRecoverySnapshot::CaptureMixRecoverySnapshot(QString modeIdentifier, QString masterRelativePath,
    std::vector<CaptureMixRecoverySource> sources, std::optional<QString> soloSourceIdentifier)
    : modeIdentifier(std::move(modeIdentifier))
    , masterRelativePath(std::move(masterRelativePath))
    , sources(std::move(sources))
    , soloSourceIdentifier(std::move(soloSourceIdentifier))
{
}

// exportConfiguration is copied whole, which does not run the clamping constructor again: a
// decoded fade of -0.5 is still -0.5 in the snapshot.
ProjectSnapshot::ProjectSnapshot(std::int64_t schemaVersion, std::optional<QByteArray> sourceBookmark,
    std::optional<QString> temporaryRecordingRelativePath, QString displayName, double sourceDuration,
    TimeSelection selection, ExportConfiguration exportConfiguration, bool loopEnabled,
    std::optional<CaptureMixRecoverySnapshot> captureMix, QDateTime savedAt)
    : schemaVersion(schemaVersion)
    , sourceBookmark(std::move(sourceBookmark))
    , temporaryRecordingRelativePath(std::move(temporaryRecordingRelativePath))
    , displayName(std::move(displayName))
    , sourceDuration(sourceDuration)
    , selection(selection)
    , exportConfiguration(exportConfiguration)
    , loopEnabled(loopEnabled)
    , captureMix(std::move(captureMix))
    , savedAt(std::move(savedAt))
{
}

} // namespace belvane

namespace belvane::json {

QJsonValue Codec<ProjectSnapshot>::encode(const ProjectSnapshot& snapshot)
{
    // The version comes from the field, not from currentSchemaVersion, so a snapshot that was read
    // with version 2 is written with version 2 again.
    return ObjectWriter()
        .add(u"schemaVersion", snapshot.schemaVersion)
        .add(u"sourceBookmark", snapshot.sourceBookmark)
        .add(u"temporaryRecordingRelativePath", snapshot.temporaryRecordingRelativePath)
        .add(u"displayName", snapshot.displayName)
        .add(u"sourceDuration", snapshot.sourceDuration)
        .add(u"selection", snapshot.selection)
        .add(u"exportConfiguration", snapshot.exportConfiguration)
        .add(u"loopEnabled", snapshot.loopEnabled)
        .add(u"captureMix", snapshot.captureMix)
        .add(u"savedAt", snapshot.savedAt)
        .value();
}

ProjectSnapshot Codec<ProjectSnapshot>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    // The same keys are required whatever schemaVersion says. A field added later has to be read
    // with optional if files written without it are to stay readable. C++ leaves the evaluation
    // order of these arguments open, so nothing may depend on which key is read first.
    return ProjectSnapshot(reader.required<std::int64_t>(u"schemaVersion"), reader.optional<QByteArray>(u"sourceBookmark"),
        reader.optional<QString>(u"temporaryRecordingRelativePath"), reader.required<QString>(u"displayName"),
        reader.required<double>(u"sourceDuration"), reader.required<TimeSelection>(u"selection"),
        reader.required<ExportConfiguration>(u"exportConfiguration"), reader.required<bool>(u"loopEnabled"),
        reader.optional<CaptureMixRecoverySnapshot>(u"captureMix"), reader.required<QDateTime>(u"savedAt"));
}

QJsonValue Codec<CaptureMixRecoverySnapshot>::encode(const CaptureMixRecoverySnapshot& mix)
{
    return ObjectWriter()
        .add(u"modeIdentifier", mix.modeIdentifier)
        .add(u"masterRelativePath", mix.masterRelativePath)
        .add(u"sources", mix.sources)
        .add(u"soloSourceIdentifier", mix.soloSourceIdentifier)
        .value();
}

CaptureMixRecoverySnapshot Codec<CaptureMixRecoverySnapshot>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    // Only the solo identifier may be absent; a mix without sources still needs its sources key,
    // with an empty list. The solo identifier is taken as it stands and is not looked up among the
    // sources.
    return CaptureMixRecoverySnapshot(reader.required<QString>(u"modeIdentifier"),
        reader.required<QString>(u"masterRelativePath"),
        reader.required<std::vector<CaptureMixRecoverySource>>(u"sources"),
        reader.optional<QString>(u"soloSourceIdentifier"));
}

QJsonValue Codec<CaptureMixRecoverySource>::encode(const CaptureMixRecoverySource& source)
{
    // Key names must stay the same as in decode below, since the two are tied together only by
    // these texts.
    return ObjectWriter()
        .add(u"sourceIdentifier", source.sourceIdentifier)
        .add(u"relativePath", source.relativePath)
        .add(u"firstTimestamp", source.firstTimestamp)
        .add(u"gain", source.gain)
        .add(u"isMuted", source.isMuted)
        .value();
}

CaptureMixRecoverySource Codec<CaptureMixRecoverySource>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    // gain is read as float, the type of its field, while firstTimestamp keeps double precision.
    return CaptureMixRecoverySource(reader.required<QString>(u"sourceIdentifier"),
        reader.optional<QString>(u"relativePath"), reader.required<double>(u"firstTimestamp"),
        reader.required<float>(u"gain"), reader.required<bool>(u"isMuted"));
}

} // namespace belvane::json

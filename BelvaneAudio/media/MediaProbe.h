#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stop_token>
#include <vector>

namespace belvane::audio {

// One audio track as FFmpeg reads it from the file's container.
struct MediaAudioTrack {
    // Four-character format code: "aac " for AAC, "lpcm" for PCM, ".mp3", "alac";
    // otherwise FFmpeg's codec name.
    QString formatId;
    // FFmpeg's profile (FF_PROFILE_AAC_LOW for AAC-LC); FF_PROFILE_UNKNOWN when none.
    int profile = 0;
    double sampleRate = 0;
    std::int64_t channelCount = 0;
    // The codec configuration (the stream's extradata): for AAC the bare AudioSpecificConfig.
    QByteArray codecConfiguration;
    // Bits per second as the container declares it (for MPEG-4 the esds average); 0 when absent.
    std::int64_t declaredBitRate = 0;
    // Bits per second over the media duration of all packets when measured
    // (ProbeDepth::measureDataRate), else declaredBitRate.
    double estimatedDataRate = 0;
};

// What the importer, the exporter and the verifier need to know of a media file.
struct MediaProbeResult {
    bool hasProtectedContent = false;
    // A decoder exists, opens, and the first packets decode into a frame.
    bool isPlayable = false;
    // Seconds: the first audio track's duration (edit list applied), else the container's; 0 when unknown.
    double duration = 0;
    std::vector<MediaAudioTrack> audioTracks;
};

enum class ProbeDepth {
    quick,           // header and the first packets only
    measureDataRate, // also demux every packet of the first audio track
};

// Protected content is recognised by the codec tags "drms"/"enca"/"drmi" or by
// encryption (CENC) side data on the stream or its first packet.
// Throws PlatformError when the file cannot be opened through openMediaInput().
// `stop` interrupts the open and every read (Cancelled).
MediaProbeResult probeMedia(const QString& path, const char* formatWhitelist = nullptr,
                            ProbeDepth depth = ProbeDepth::quick, std::stop_token stop = {});

} // namespace belvane::audio

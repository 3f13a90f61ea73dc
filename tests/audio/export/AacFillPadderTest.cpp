#include "BelvaneAudio/export/AacFillPadder.h"
#include "BelvaneAudio/media/FfmpegHandles.h"
#include "BelvaneAudio/media/MediaLog.h"
#include "tests/support/RowNames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace belvane::audio {
namespace {

constexpr int rate = 44100;
constexpr std::int64_t bitRate = 256000;

// `sample` depends only on frame and channel, so the signal does not change with the way it is cut
// into encoder frames.
struct Signal {
    std::string name;
    std::function<float(std::int64_t frame, int channel)> sample;
};

struct Encoded {
    std::vector<std::uint8_t> extradata;
    std::vector<PacketPtr> packets;
};

Encoded encode(const Signal& signal, std::int64_t frames)
{
    silenceMediaLog();
    CodecContextPtr encoder(avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_AAC)));
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = rate;
    av_channel_layout_default(&encoder->ch_layout, 2);
    encoder->bit_rate = bitRate;
    encoder->time_base = {1, rate};
    // The global header puts the configuration into `extradata`, where `decode` needs it, instead
    // of into the stream. The bit-exact flag keeps the encoder's identification string out of the
    // packets.
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_BITEXACT;
    EXPECT_EQ(avcodec_open2(encoder.get(), nullptr, nullptr), 0);

    Encoded result;
    // The encoder fills `extradata` while opening, so it can be copied only from here on.
    result.extradata.assign(encoder->extradata, encoder->extradata + encoder->extradata_size);
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    auto drain = [&] {
        while (avcodec_receive_packet(encoder.get(), packet.get()) == 0) {
            result.packets.emplace_back(av_packet_alloc());
            // Moves the data out and leaves `packet` blank for the next receive.
            av_packet_move_ref(result.packets.back().get(), packet.get());
        }
    };
    for (std::int64_t done = 0; done < frames;) {
        // The last frame may be short: 220500 frames make 215 frames of 1024 and a rest of 340.
        const int n = static_cast<int>(std::min<std::int64_t>(encoder->frame_size, frames - done));
        frame->nb_samples = n;
        frame->format = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        frame->pts = done;
        // The buffer's size follows from sample count, format and layout, so these are set first;
        // the unref below clears them again in each round.
        EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
        for (int c = 0; c < 2; ++c) {
            auto* plane = reinterpret_cast<float*>(frame->data[c]);
            for (int i = 0; i < n; ++i)
                plane[i] = signal.sample(done + i, c);
        }
        EXPECT_EQ(avcodec_send_frame(encoder.get(), frame.get()), 0);
        av_frame_unref(frame.get());
        drain();
        done += n;
    }
    // A null frame starts the flush; the packets the encoder still holds back come out in the
    // drain after it.
    avcodec_send_frame(encoder.get(), nullptr);
    drain();
    return result;
}

std::vector<float> decode(const std::vector<std::uint8_t>& extradata, const std::vector<PacketPtr>& packets)
{
    CodecContextPtr decoder(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_AAC)));
    // libavcodec reads beyond the end of `extradata` and requires zeroed padding there. The
    // context frees the block itself, so it has to come from the av_malloc family.
    decoder->extradata = static_cast<std::uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(decoder->extradata, extradata.data(), extradata.size());
    decoder->extradata_size = static_cast<int>(extradata.size());
    // Makes the decoder report damaged data as an error instead of concealing it, so a broken fill
    // element shows up.
    decoder->err_recognition |= AV_EF_EXPLODE;
    EXPECT_EQ(avcodec_open2(decoder.get(), nullptr, nullptr), 0);
    std::vector<float> samples;
    FramePtr frame(av_frame_alloc());
    auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            // Appends one channel's plane after the other, frame by frame. The result is not
            // interleaved, which does not matter for comparing two decodes.
            for (int c = 0; c < frame->ch_layout.nb_channels; ++c) {
                const auto* plane = reinterpret_cast<const float*>(frame->extended_data[c]);
                samples.insert(samples.end(), plane, plane + frame->nb_samples);
            }
            av_frame_unref(frame.get());
        }
    };
    for (const PacketPtr& packet : packets) {
        EXPECT_EQ(avcodec_send_packet(decoder.get(), packet.get()), 0);
        receive();
    }
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    return samples;
}

// A hash of frame and channel in place of a random generator, so it keeps no state. The remainder
// lies in 0 to 20000: 0 gives -0.5, 10000 gives 0 and 20000 gives 0.5.
float noise(std::int64_t frame, int channel)
{
    auto state = static_cast<std::uint32_t>(frame * 2 + channel) * 2654435761U;
    state ^= state >> 15;
    state *= 2246822519U;
    state ^= state >> 13;
    return 0.5F * (static_cast<float>(state % 20001) / 10000.0F - 1.0F);
}

using test::PrintTo;

class AacFillPadderSignalTest : public testing::TestWithParam<Signal> {};

TEST_P(AacFillPadderSignalTest, ReachesTheTargetRateAndDecodesToTheSameSamples)
{
    Encoded encoded = encode(GetParam(), 5 * rate);
    // Has to come before the padding, which changes these same packets.
    const std::vector<float> unpadded = decode(encoded.extradata, encoded.packets);

    AacFillPadder padder(bitRate, rate, 2);
    std::int64_t bytes = 0;
    std::int64_t samples = 0;
    for (PacketPtr& packet : encoded.packets) {
        ASSERT_EQ(padder.pad(*packet), 0);
        // AAC allows 6144 bits per channel in a frame, which is 768 bytes.
        EXPECT_LE(packet->size, 768 * 2);
        bytes += packet->size;
        samples += packet->duration;
    }
    // The time base is 1 / rate, so `samples` counts frames. At the target a packet of 1024 frames
    // takes 256000 * 1024 / 44100 / 8, about 743 bytes.
    const double measured = static_cast<double>(bytes) * 8.0 * rate / static_cast<double>(samples);
    // Never below the target; above it only where the encoder itself codes more.
    EXPECT_GE(measured, static_cast<double>(bitRate) - 100.0) << GetParam().name;
    EXPECT_LE(measured, static_cast<double>(bitRate + bitRate / 20)) << GetParam().name;

    const std::vector<float> padded = decode(encoded.extradata, encoded.packets);
    ASSERT_EQ(padded.size(), unpadded.size());
    // Compares bits, not values: even a zero with another sign would count as a change.
    EXPECT_EQ(std::memcmp(padded.data(), unpadded.data(), padded.size() * sizeof(float)), 0) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Signals, AacFillPadderSignalTest,
    testing::Values(
        Signal{"silence", [](std::int64_t, int) { return 0.0F; }},
        Signal{"sine", [](std::int64_t i, int) {
                   return static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate));
               }},
        Signal{"noise", noise}),
    [](const testing::TestParamInfo<Signal>& info) { return info.param.name; });

// A frame that holds nothing but its end element, padded to each size: the
// result has exactly that size and still ends in the end element.
TEST(AacFillPadder, PadsToTheExactTargetSize)
{
    // 0xE0 is 111 followed by zeros: the three-bit id 7 of the end element and the padding to a
    // whole byte.
    const std::vector<std::uint8_t> endOnly{0xE0};
    // The sizes surround the limits of a fill element. Its four-bit count covers up to 14 bytes,
    // so 7 bits of head, 112 of content and 3 of end element fit into 16 bytes; from 17 on that
    // form is not enough. With the extended count one element holds at most 269 bytes, so 300 and
    // 1536 need several.
    for (const std::size_t target : {2U, 8U, 9U, 16U, 17U, 18U, 135U, 271U, 300U, 1536U}) {
        const std::vector<std::uint8_t> padded = padAacFrame(endOnly, target);
        ASSERT_EQ(padded.size(), target) << target;
        // The top three bits hold the first element's id, and 6 is the fill element.
        EXPECT_EQ(padded.front() >> 5, 6) << "starts with a fill element, target " << target;
        std::size_t last = padded.size() - 1;
        while (padded[last] == 0)
            --last;
        EXPECT_NE(padded[last], 0) << target;
    }
}

TEST(AacFillPadder, LeavesLargerFramesAndFramesWithoutEndElementAlone)
{
    const std::vector<std::uint8_t> frame{0x21, 0x10, 0xE0};
    // Neither a target below the frame's three bytes nor one equal to them changes it: a frame is
    // never shortened.
    EXPECT_EQ(padAacFrame(frame, 2), frame);
    EXPECT_EQ(padAacFrame(frame, 3), frame);
    // Without a set bit there is no end element to put the filling before, so the frame comes back
    // as it was, not at ten bytes.
    const std::vector<std::uint8_t> zeros{0, 0};
    EXPECT_EQ(padAacFrame(zeros, 10), zeros);
}

// Quiet frames first, loud ones after, as a fade-in gives them: the loud
// frames spend what the quiet ones saved. Told the stream's length, the
// padder keeps a reservoir back for them and still lands on the rate at the
// last frame; filling every quiet frame at once would end above it.
TEST(AacFillPadder, KeepsAReservoirForLoudFramesAfterQuietOnes)
{
    constexpr std::int64_t rate = 44100;
    constexpr std::int64_t bitRate = 256000;
    struct Run {
        int frames;
        std::size_t size;
    };
    const Run runs[] = {{40, 100}, {4, 900}};
    std::int64_t total = 0;
    for (const Run& run : runs)
        total += run.frames * 1024;
    for (const bool toldTheLength : {true, false}) {
        SCOPED_TRACE(toldTheLength);
        AacFillPadder padder(bitRate, rate, 2, toldTheLength ? total : 0);
        std::int64_t bytes = 0;
        for (const Run& run : runs) {
            for (int i = 0; i < run.frames; ++i) {
                const std::size_t size = std::max(run.size, padder.targetSize(1024));
                padder.account(size, 1024);
                bytes += static_cast<std::int64_t>(size);
            }
        }
        const double measured = static_cast<double>(bytes) * 8 * rate / static_cast<double>(total);
        if (toldTheLength)
            EXPECT_NEAR(measured, bitRate, 10);
        else
            EXPECT_GT(measured, bitRate + 1000) << "the case the reservoir is for";
    }
}

} // namespace
} // namespace belvane::audio

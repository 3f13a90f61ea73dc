/*
 * Drives captured audio from tapBuffer through a pool box into the ring, and plays the writer by
 * taking boxes out again and recycling them. The fixture shares one pool and one TapContext, so
 * each outcome can be read in two places: the diagnostics counters and the number of boxes back in
 * the pool. Pieces that are too long, a full ring, a hole from the server and a finished ring each
 * have their own expected counters. The level tests need no pool: they copy samples into a box of
 * their own and compare peak and rms.
 */
#include "BelvaneAudio/capture/MicrophoneTap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace belvane::audio {
namespace {

constexpr std::int64_t kCapacity = 4096;
constexpr int kBoxes = 72;

class TapOnPool : public testing::Test {
protected:
    TapOnPool()
    {
        m_tap.pool = &m_pool;
        m_tap.channelCount = 2;
    }

    // The pool stands before the tap that points to it, so it is destroyed after the tap. Its 72
    // boxes are more than the 64 pieces the ring holds, so a drop in these tests comes from the
    // full ring and not from an empty pool.
    PCMBufferPool m_pool{2, kCapacity, kBoxes};
    TapContext m_tap;
    std::vector<float> m_piece = std::vector<float>(static_cast<std::size_t>(kCapacity * 2), 0.25F);

    // Empties the pool until checkout gives null, counts, and puts the boxes back. Boxes still
    // waiting in the ring are not counted.
    int freeBoxes()
    {
        std::vector<PCMBufferBox*> taken;
        while (PCMBufferBox* box = m_pool.checkout())
            taken.push_back(box);
        for (PCMBufferBox* box : taken)
            m_pool.recycle(box);
        return static_cast<int>(taken.size());
    }

    // This sum does not hold once the ring has finished: such calls are received but land in none
    // of the three other counters.
    void expectEveryCallAccountedFor()
    {
        const CaptureDiagnostics counters = m_tap.diagnostics.value();
        EXPECT_EQ(counters.callbacksReceived,
                  counters.buffersEnqueued + counters.buffersDropped + counters.bufferCopyFailures);
    }
};

TEST_F(TapOnPool, PoolHandsOutEveryBoxOnceAndTheRecycledOneFirst)
{
    std::vector<PCMBufferBox*> taken;
    while (PCMBufferBox* box = m_pool.checkout())
        taken.push_back(box);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kBoxes));
    // A length other than zero makes the reset visible that the last check expects.
    taken.front()->frameLength = 100;
    m_pool.recycle(taken.front());
    PCMBufferBox* again = m_pool.checkout();
    // The other 71 boxes are still checked out, so the recycled one is the only box the pool can
    // give.
    EXPECT_EQ(again, taken.front());
    EXPECT_EQ(again->frameLength, 0);
}

TEST_F(TapOnPool, PieceLongerThanABoxIsACopyFailureAndItsBoxGoesBack)
{
    const std::vector<float> longPiece(static_cast<std::size_t>((kCapacity + 1) * 2), 0.25F);
    tapBuffer(m_tap, longPiece.data(), kCapacity + 1);
    // The four counters are received, enqueued, dropped and copy failures, in this order.
    EXPECT_EQ(m_tap.diagnostics.value(), (CaptureDiagnostics{1, 0, 0, 1}));
    EXPECT_EQ(freeBoxes(), kBoxes);
    EXPECT_EQ(m_tap.ring.take(std::chrono::milliseconds(0)), nullptr);
}

TEST_F(TapOnPool, FullRingDropsTheNewestPieceAndReturnsItsBox)
{
    for (std::size_t i = 0; i < PCMBufferRing::kCapacity; ++i)
        tapBuffer(m_tap, m_piece.data(), kCapacity);
    tapBuffer(m_tap, m_piece.data(), kCapacity);
    EXPECT_EQ(m_tap.diagnostics.value(), (CaptureDiagnostics{65, 64, 1, 0}));
    // 72 boxes less the 64 in the ring leaves 8; a box kept by the dropped 65th piece would make
    // it 7.
    EXPECT_EQ(freeBoxes(), kBoxes - 64);
    expectEveryCallAccountedFor();
}

TEST_F(TapOnPool, PiecesReachTheWriterWholeAndInOrder)
{
    std::vector<float> ramp(static_cast<std::size_t>(kCapacity * 2));
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    tapBuffer(m_tap, ramp.data(), 3000);
    // The source is interleaved, so frame 3000 begins at float 6000. The pieces of 3000 and 1096
    // frames together give the 4096 frames expected at the end.
    tapBuffer(m_tap, ramp.data() + 3000 * 2, kCapacity - 3000);
    std::int64_t frame = 0;
    while (PCMBufferBox* box = m_tap.ring.take(std::chrono::milliseconds(0))) {
        for (std::int64_t i = 0; i < box->frameLength * 2; ++i)
            ASSERT_EQ(box->samples[static_cast<std::size_t>(i)], ramp[static_cast<std::size_t>(frame * 2 + i)]);
        frame += box->frameLength;
        m_pool.recycle(box);
    }
    EXPECT_EQ(frame, kCapacity);
}

TEST_F(TapOnPool, HoleFromTheServerCountsAsALostBuffer)
{
    tapHole(m_tap);
    EXPECT_EQ(m_tap.diagnostics.value(), (CaptureDiagnostics{1, 0, 1, 0}));
    expectEveryCallAccountedFor();
}

TEST_F(TapOnPool, AfterTheRingEndedCallsAreCountedAndBoxesReturn)
{
    m_tap.ring.finish();
    tapBuffer(m_tap, m_piece.data(), kCapacity);
    tapBuffer(m_tap, m_piece.data(), kCapacity);
    EXPECT_EQ(m_tap.diagnostics.value(), (CaptureDiagnostics{2, 0, 0, 0}));
    EXPECT_EQ(freeBoxes(), kBoxes);
    EXPECT_TRUE(m_tap.ring.isDrained());
}

struct LevelCase {
    const char* name;
    std::vector<float> interleavedStereo;
    float peak;
    float rms;
};

class BufferLevelOf : public testing::TestWithParam<LevelCase> {};

TEST_P(BufferLevelOf, GivesPeakAndRmsAtMostOne)
{
    const LevelCase& row = GetParam();
    PCMBufferBox box(2, 8);
    const auto frames = static_cast<std::int64_t>(row.interleavedStereo.size() / 2);
    ASSERT_TRUE(copyPCMBuffer(row.interleavedStereo.data(), frames, 2, box));
    const BufferLevel level = bufferLevel(box, frames);
    EXPECT_FLOAT_EQ(level.peak, row.peak);
    EXPECT_FLOAT_EQ(level.rms, row.rms);
}

// Silent channels count in the mean: four samples of 0.5 among eight give sqrt(4 * 0.25 / 8) =
// sqrt(0.125). For the sample of -2 the rms is sqrt(4 / 4) = 1, while limiting the sample to 1
// before squaring would give 0.5; its peak of 2 is reported as 1.
INSTANTIATE_TEST_SUITE_P(
    Buffers, BufferLevelOf,
    testing::Values(LevelCase{"leftHalfRightSilent", {0.5F, 0, 0.5F, 0, 0.5F, 0, 0.5F, 0}, 0.5F,
                              static_cast<float>(std::sqrt(0.125))},
                    LevelCase{"allZero", {0, 0, 0, 0}, 0, 0},
                    LevelCase{"sampleOfMagnitudeTwo", {-2, 0, 0, 0}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace belvane::audio

// The pieces of the sound-device output that keep the caller's event loop free and mark
// the end of a block when it has been heard.

#include "platform/WaveOutBackend.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(BackgroundCloser, ClosingReturnsWhileTheDeviceStillDrains)
{
    std::promise<void> drained;
    std::shared_future<void> drainedSignal = drained.get_future().share();
    std::atomic<int> closed {0};
    std::vector<int> order;
    {
        platform::BackgroundCloser closer;
        // The first closing waits until the test lets it finish: were close() to run it on
        // the caller's thread, this call would never return.
        closer.close([&, drainedSignal] {
            drainedSignal.wait();
            order.push_back(1);
            ++closed;
        });
        closer.close([&] {
            order.push_back(2);
            ++closed;
        });
        EXPECT_EQ(closed.load(), 0);
        drained.set_value();
    } // the destructor runs what is still queued
    EXPECT_EQ(closed.load(), 2);
    EXPECT_EQ(order, (std::vector<int> {1, 2}));
}

TEST(PlaybackTail, ABlockIsHeardOnlyAfterTheDeviceHasPlayedTheBufferedPeriods)
{
    platform::PlaybackTail tail(2);
    EXPECT_FALSE(tail.periodRequested()) << "nothing was copied yet";
    tail.lastByteCopied();
    EXPECT_TRUE(tail.pending());
    EXPECT_FALSE(tail.periodRequested()) << "the last byte is still in the device's buffer";
    EXPECT_TRUE(tail.periodRequested());
    EXPECT_FALSE(tail.periodRequested()) << "heard once only";
    EXPECT_FALSE(tail.pending());

    // A block dropped before it was heard is never reported.
    tail.lastByteCopied();
    tail.cancel();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(tail.periodRequested());
}

} // namespace

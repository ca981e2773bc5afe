#pragma once
// The loop that waits for a device's output queue to empty before a close,
// on each system's own device with only the queue count replaced: a queue
// that counts down at each look, and one that a held line keeps full. Each
// system's test file instantiates these for its device.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>

template <class Device> class CCountedQueueDevice : public Device {
public:
    std::size_t GetOutputQueue(int) override {
        ++m_nLooks;
        const std::size_t nQueued = m_nQueued;
        m_nQueued -= std::min(m_nQueued, m_nStep);
        return nQueued;
    }

    std::size_t m_nQueued = 0; // what the next look reads
    std::size_t m_nStep = 0;   // how much the line takes between looks; 0: held
    int m_nLooks = 0;
};

template <class Device> class DrainOutputTest : public testing::Test {
protected:
    using Clock = std::chrono::steady_clock;
    static constexpr int FD = 3; // not opened: only the queue count is read
    CCountedQueueDevice<Device> m_device;
};

TYPED_TEST_SUITE_P(DrainOutputTest);

TYPED_TEST_P(DrainOutputTest, EndsAsSoonAsTheQueueIsEmpty) {
    this->m_device.m_nQueued = 50;
    this->m_device.m_nStep = 10;

    EXPECT_EQ(this->m_device.DrainOutput(this->FD, std::chrono::microseconds(100),
                                         std::chrono::minutes(1)),
              0u);
    EXPECT_EQ(this->m_device.m_nLooks, 6); // 50, 40, 30, 20, 10, then empty
}

TYPED_TEST_P(DrainOutputTest, AHeldQueueEndsAtTheLimitWithWhatItDrops) {
    this->m_device.m_nQueued = 7;
    const auto limit = std::chrono::milliseconds(100);
    const auto start = TestFixture::Clock::now();

    EXPECT_EQ(this->m_device.DrainOutput(this->FD, std::chrono::microseconds(1000), limit), 7u);

    const auto elapsed = TestFixture::Clock::now() - start;
    EXPECT_GE(elapsed, limit);
    EXPECT_LT(elapsed, limit + std::chrono::seconds(10)); // a guard against a hang
    // A look per 7 byte times at most, and not one per byte.
    EXPECT_LE(this->m_device.m_nLooks, 100 / 7 + 2);
}

TYPED_TEST_P(DrainOutputTest, LooksAtMostOnceAMillisecondHoweverFastTheLine) {
    this->m_device.m_nQueued = 1;

    EXPECT_EQ(this->m_device.DrainOutput(this->FD, std::chrono::microseconds(0),
                                         std::chrono::milliseconds(50)),
              1u);
    EXPECT_LE(this->m_device.m_nLooks, 50 + 2);
}

REGISTER_TYPED_TEST_SUITE_P(DrainOutputTest, EndsAsSoonAsTheQueueIsEmpty,
                            AHeldQueueEndsAtTheLimitWithWhatItDrops,
                            LooksAtMostOnceAMillisecondHoweverFastTheLine);

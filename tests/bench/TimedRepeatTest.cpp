// The one timed repeat every timing loop uses: readings around the body, ticks between them,
// and the failures of the counter.
#include "bench/TimedRepeat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Two readings a case: the start and the end; a missing value is a failing reading.
std::vector<std::optional<std::int64_t>> Readings;
std::size_t NextReading = 0;

bool ReadingFrequency(std::int64_t* Frequency) {
    *Frequency = 1000;
    return true;
}

bool ReadingCounter(std::int64_t* Count) {
    const std::optional<std::int64_t> reading = Readings.at(NextReading++);
    if (!reading)
        return false;
    *Count = *reading;
    return true;
}

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

struct TRepeatCase {
    const char* Name;
    std::optional<std::int64_t> Start, End;
    std::int64_t Ticks;  // when Failure is empty
    std::string Failure; // the message raised, else empty
    bool BodyRuns;
};

class TimedRepeatTest : public testing::TestWithParam<TRepeatCase> {};

TEST_P(TimedRepeatTest, TicksBetweenTheReadingsOrTheFailure) {
    const TRepeatCase& c = GetParam();
    Readings = {c.Start, c.End};
    NextReading = 0;
    const TPerformanceCounter counter{&ReadingFrequency, &ReadingCounter};
    int bodyRuns = 0;
    const auto body = [&] {
        // The body runs between the two readings: the start is read, the end not yet.
        EXPECT_EQ(NextReading, 1u);
        ++bodyRuns;
    };
    if (c.Failure.empty()) {
        EXPECT_EQ(TimedRepeat(counter, body), c.Ticks);
    } else {
        try {
            TimedRepeat(counter, body);
            ADD_FAILURE() << "no failure raised";
        } catch (const EBenchmarkFailure& Failure) {
            EXPECT_EQ(std::string(Failure.what()), c.Failure);
        }
    }
    EXPECT_EQ(bodyRuns, c.BodyRuns ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimedRepeatTest,
    testing::Values(TRepeatCase{"Plain", 1000, 1250, 250, "", true},
                    TRepeatCase{"NoTimeAtAll", 77, 77, 0, "", true},
                    // Across the top of the range the counter's own arithmetic wraps: 3 + 2 ticks.
                    TRepeatCase{"AcrossTheTopOfTheRange", Max - 2, Min + 1, 4, "", true},
                    TRepeatCase{"Backwards", 500, 499, 0, "Tick counter wrapped around", true},
                    // Half the range or more between the readings reads as negative: 2^63 ticks.
                    TRepeatCase{"HalfTheRange", 0, Min, 0, "Tick counter wrapped around", true},
                    TRepeatCase{"StartReadingFails", std::nullopt, 10, 0,
                                "QueryPerformanceCounter failed", false},
                    TRepeatCase{"EndReadingFails", 10, std::nullopt, 0,
                                "QueryPerformanceCounter failed", true}),
    [](const testing::TestParamInfo<TRepeatCase>& Info) { return std::string(Info.param.Name); });

} // namespace

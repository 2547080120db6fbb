// The measuring job's answer as a worker sends it: read back as written, and nothing from a
// record cut short or an answer of the wrong shape. (That the answer arrived whole is the entry
// worker's framing's to say.)
#include "bench/MeasuringJob.h"
#include "workers/WorkerRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TMeasuringAnswer TwoRepetitions() {
    TMeasuringAnswer answer;
    TRepetition first{TBenchmarkResult{false, 4000000000u, 2, 3, 4000000005u, ""}};
    first.Nanoseconds[0] = 1.25;
    first.Nanoseconds[2] = 1e-9;
    TRepetition second{
        TBenchmarkResult{true, 0, FailedScore, FailedScore, FailedScore, "Access violation"}};
    answer.Runs = {first, second};
    return answer;
}

TEST(MeasuringAnswer, ReadBackAsWritten) {
    const std::optional<TMeasuringAnswer> read =
        ReadMeasuringAnswer(FormatMeasuringAnswer(TwoRepetitions()));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->GateFailure);
    ASSERT_EQ(read->Runs.size(), 2u);
    const TBenchmarkResult& a = read->Runs[0].Result;
    EXPECT_FALSE(a.Failed);
    EXPECT_EQ(a.Sub1, 4000000000u);
    EXPECT_EQ(a.Sub2, 2u);
    EXPECT_EQ(a.Sub3, 3u);
    EXPECT_EQ(a.Bench, 4000000005u);
    EXPECT_EQ(a.Message, "");
    EXPECT_EQ(read->Runs[0].Nanoseconds[0], 1.25);
    EXPECT_EQ(read->Runs[0].Nanoseconds[1], 0.0);
    EXPECT_EQ(read->Runs[0].Nanoseconds[2], 1e-9);
    const TBenchmarkResult& b = read->Runs[1].Result;
    EXPECT_TRUE(b.Failed);
    EXPECT_EQ(b.Sub2, 99999u);
    EXPECT_EQ(b.Message, "Access violation");

    TMeasuringAnswer gate;
    gate.GateFailure = "Validate16: wrong result";
    const std::optional<TMeasuringAnswer> refused =
        ReadMeasuringAnswer(FormatMeasuringAnswer(gate));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->GateFailure, std::optional<std::string>("Validate16: wrong result"));
    EXPECT_TRUE(refused->Runs.empty());
}

TEST(MeasuringAnswer, NothingFromACutOrMisshapenAnswer) {
    const std::string bytes = FormatMeasuringAnswer(TwoRepetitions());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::optional<TMeasuringAnswer> read = ReadMeasuringAnswer(bytes.substr(0, n));
        if (read) {
            // Only a cut exactly behind the first record reads, as that record.
            ASSERT_EQ(read->Runs.size(), 1u) << "cut at " << n;
            EXPECT_EQ(FormatMeasuringAnswer(*read), bytes.substr(0, n)) << "cut at " << n;
        }
    }
    EXPECT_FALSE(ReadMeasuringAnswer(""));

    // A record of another kind, and the gate's failure beside measurements.
    TRecordFrames other;
    other.Add(99, std::vector<std::string>{"x"});
    EXPECT_FALSE(ReadMeasuringAnswer(other.Bytes()));
    TMeasuringAnswer both = TwoRepetitions();
    both.GateFailure = "Validate1: too long";
    EXPECT_FALSE(ReadMeasuringAnswer(FormatMeasuringAnswer(both)));
}

} // namespace

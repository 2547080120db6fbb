// The framing of workers' answers: records read back as written, whole or cut at any byte, and
// taken one at a time off a buffer that grows as the bytes come.
#include "workers/WorkerRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct TPair {
    std::int32_t A;
    std::int64_t B;
};

// Three records: a plain one, one of parts, an empty one. Ends[i] is the length once record i
// is complete; a header is 8 bytes (kind and length, 32 bits each).
struct TStream {
    TRecordFrames Frames;
    std::vector<std::size_t> Ends;
};

TStream ThreeRecords() {
    TStream s;
    s.Frames.Add(7, TPair{-3, 1LL << 40});
    s.Ends.push_back(s.Frames.Bytes().size());
    s.Frames.Add(2, std::vector<std::string>{"head", "", "tail\n\t"});
    s.Ends.push_back(s.Frames.Bytes().size());
    s.Frames.Add(9, std::vector<std::string>{});
    s.Ends.push_back(s.Frames.Bytes().size());
    return s;
}

TEST(WorkerRecords, ReadBackAsWritten) {
    const TStream s = ThreeRecords();
    EXPECT_EQ(s.Ends, (std::vector<std::size_t>{8 + sizeof(TPair), 8 + sizeof(TPair) + 8 + 10,
                                                8 + sizeof(TPair) + 8 + 10 + 8}));
    const TFrames f = ReadFrames(s.Frames.Bytes());
    EXPECT_TRUE(f.Whole);
    ASSERT_EQ(f.Records.size(), 3u);
    TPair pair{};
    ASSERT_TRUE(FrameAs(f.Records[0], pair));
    EXPECT_EQ(f.Records[0].Kind, 7);
    EXPECT_EQ(pair.A, -3);
    EXPECT_EQ(pair.B, 1LL << 40);
    EXPECT_EQ(f.Records[1].Kind, 2);
    EXPECT_EQ(f.Records[1].Bytes, "headtail\n\t");
    std::int32_t wrongSize = 0;
    EXPECT_FALSE(FrameAs(f.Records[1], wrongSize));
    EXPECT_EQ(f.Records[2].Kind, 9);
    EXPECT_EQ(f.Records[2].Bytes, "");
}

// Cut at every byte: the records that arrived whole are there, the one cut inside its bytes is
// there marked cut with what arrived of it, a cut inside a header leaves that record out, and
// the stream is whole only at a record's end.
TEST(WorkerRecords, ACutStreamKeepsWhatArrivedWhole) {
    const TStream s = ThreeRecords();
    const std::string& bytes = s.Frames.Bytes();
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        const TFrames f = ReadFrames(bytes.substr(0, n));
        std::size_t whole = 0;
        std::size_t start = 0; // where the first record not whole begins
        while (whole < s.Ends.size() && s.Ends[whole] <= n)
            start = s.Ends[whole++];
        const bool headerArrived = whole < s.Ends.size() && n >= start + 8;
        ASSERT_EQ(f.Records.size(), whole + (headerArrived ? 1 : 0));
        for (std::size_t i = 0; i < whole; ++i)
            EXPECT_TRUE(f.Records[i].Whole);
        if (headerArrived) {
            EXPECT_FALSE(f.Records.back().Whole);
            EXPECT_EQ(f.Records.back().Bytes, bytes.substr(start + 8, n - start - 8));
        }
        EXPECT_EQ(f.Whole, n == start);
    }
}

// Bytes arriving one at a time: each record is taken exactly when its last byte is in.
TEST(WorkerRecords, TakenOneAtATimeAsTheBytesCome) {
    const TStream s = ThreeRecords();
    const std::string& bytes = s.Frames.Bytes();
    std::string buffer;
    std::vector<std::size_t> takenAt;
    std::vector<std::int32_t> kinds;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        buffer += bytes[n];
        for (TFrame frame; TakeFrame(buffer, frame);) {
            EXPECT_TRUE(frame.Whole);
            takenAt.push_back(n + 1);
            kinds.push_back(frame.Kind);
        }
    }
    EXPECT_EQ(takenAt, s.Ends);
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{7, 2, 9}));
    EXPECT_TRUE(buffer.empty());
}

} // namespace

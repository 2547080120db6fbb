// What a comparison's worker sends back through its pipe, read back as written and when cut
// short, and how the caller takes in a worker's answer and its end.
#include "bench/ComparisonRecords.h"
#include "bench/ComparisonWorkers.h"
#include "bench/SubBenchmarks.h"
#include "workers/ComparisonWatch.h"
#include "workers/ForkedWorkers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Exercises the record stream between a comparison's worker and its caller from both ends, without
// forking a process. Records are added to a TRecordWriter, closed with a closing record, and the
// bytes are parsed by ReadWorkerRecords, whole or as prefixes. Exceptions are turned into closing
// records by ClosingOfCurrentException. Finally hand-made TForkedOutcome values go through
// TakeWorkerOutcome, which either fills a TComparisonResult sized beforehand or throws
// EComparisonFailure.
bool operator==(const TComparisonTurn& A, const TComparisonTurn& B) {
    return A.Worker == B.Worker && A.Round == B.Round && A.Position == B.Position &&
           A.Entry == B.Entry && A.Ticks == B.Ticks && A.Disturbed == B.Disturbed;
}

// A worker's answer with a record of every kind and its record boundaries: Ends[i] is the
// stream's length once record i is complete.
struct TAnswer {
    TRecordWriter Writer;
    std::vector<std::size_t> Ends;
    void Note() { Ends.push_back(Writer.Bytes().size()); }
};

// The two turns differ in position, entry, ticks and the disturbed flag, so a swapped or dropped
// field shows. These ticks need more than 32 bits. Both carry worker 1, which matches the task
// they are later filed under.
const TComparisonTurn FirstTurn{1, 0, 0, 2, 123456789012345LL, false};
const TComparisonTurn SecondTurn{1, 0, 1, 0, 654321, true};
const std::string Message = "bad: Access violation at address 0x1234";

// The order of records matters to the cut test, which addresses them by index: 0 and 1 are
// placements, 2 and 3 turns, 4 the span and 5 the closing record. Each Note must directly follow
// its Add or Close, and a record inserted here shifts those indices.
TAnswer FullAnswer() {
    TAnswer a;
    a.Writer.Add(TPlacementRecord{-1, 0x7f0});
    a.Note();
    a.Writer.Add(TPlacementRecord{2, 0x10c});
    a.Note();
    a.Writer.Add(TTurnRecord{1, FirstTurn});
    a.Note();
    a.Writer.Add(TTurnRecord{3, SecondTurn});
    a.Note();
    a.Writer.Add(TSpanRecord{5, 1000000000000LL, 5000000000123LL});
    a.Note();
    a.Writer.Close(TClosingRecord{TRecordKind::Failed, 2, Message});
    a.Note();
    return a;
}

TEST(ComparisonRecords, ReadBackAsWritten) {
    const TWorkerRecords r = ReadWorkerRecords(FullAnswer().Writer.Bytes());
    ASSERT_EQ(r.Placements.size(), 2u);
    EXPECT_EQ(r.Placements[0].Entry, -1);
    EXPECT_EQ(r.Placements[0].Offset, 0x7f0u);
    EXPECT_EQ(r.Placements[1].Entry, 2);
    EXPECT_EQ(r.Placements[1].Offset, 0x10cu);
    ASSERT_EQ(r.Turns.size(), 2u);
    EXPECT_EQ(r.Turns[0].SubBenchmark, 1);
    EXPECT_TRUE(r.Turns[0].Turn == FirstTurn);
    EXPECT_EQ(r.Turns[1].SubBenchmark, 3);
    EXPECT_TRUE(r.Turns[1].Turn == SecondTurn);
    ASSERT_TRUE(r.Span);
    EXPECT_EQ(r.Span->SeenCpu, 5);
    EXPECT_EQ(r.Span->Start, 1000000000000LL); // beyond 32 bits
    EXPECT_EQ(r.Span->End, 5000000000123LL);
    EXPECT_FALSE(r.Passes);
    ASSERT_TRUE(r.Closing);
    EXPECT_EQ(r.Closing->Kind, TRecordKind::Failed);
    EXPECT_EQ(r.Closing->Entry, 2);
    EXPECT_EQ(r.Closing->Message, Message);

    TRecordWriter calibration;
    // 4000000000 lies above the signed 32-bit maximum of 2147483647 but fits an unsigned 32-bit
    // value, so a signed reading would fail here.
    calibration.Add(TPassesRecord{{7, 1, 4000000000u}});
    // A default closing record stands for success: it reads back as Done, with entry -1 and an
    // empty message.
    calibration.Close(TClosingRecord{});
    const TWorkerRecords c = ReadWorkerRecords(calibration.Bytes());
    ASSERT_TRUE(c.Passes);
    EXPECT_EQ(c.Passes->Passes[0], 7u);
    EXPECT_EQ(c.Passes->Passes[2], 4000000000u);
    ASSERT_TRUE(c.Closing);
    EXPECT_EQ(c.Closing->Kind, TRecordKind::Done);
    EXPECT_EQ(c.Closing->Entry, -1);
    EXPECT_EQ(c.Closing->Message, "");
}

// A worker that died while sending: every record that arrived whole is kept, none that did not;
// a closing record whose message alone was cut still says how the worker ended.
TEST(ComparisonRecords, ACutAnswerKeepsWhatArrivedWhole) {
    const TAnswer a = FullAnswer();
    const std::string& bytes = a.Writer.Bytes();
    const std::size_t closingStart = a.Ends[4];
    // The message is the last thing in the stream, so counting its length back from the end finds
    // where it begins.
    const std::size_t messageStart = bytes.size() - Message.size();
    // The loop stops one byte short of the full answer, so the message is incomplete at each cut,
    // even when a single byte is missing.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n) + " of " + std::to_string(bytes.size()));
        const TWorkerRecords r = ReadWorkerRecords(bytes.substr(0, n));
        const auto whole = [&](std::size_t Record) { return n >= a.Ends[Record]; };
        // Each whole() adds 0 or 1: a cut between Ends[0] and Ends[1] expects one placement, and a
        // cut from Ends[1] on expects two.
        EXPECT_EQ(r.Placements.size(), std::size_t(whole(0)) + whole(1));
        EXPECT_EQ(r.Turns.size(), std::size_t(whole(2)) + whole(3));
        EXPECT_EQ(bool(r.Span), whole(4));
        // From messageStart on, the closing record's kind and entry have arrived; a cut between
        // closingStart and messageStart must give no closing record at all.
        EXPECT_EQ(bool(r.Closing), n >= messageStart);
        if (r.Closing) {
            EXPECT_GT(n, closingStart);
            EXPECT_EQ(r.Closing->Kind, TRecordKind::Failed);
            EXPECT_EQ(r.Closing->Entry, 2);
            EXPECT_EQ(r.Closing->Message, "(message lost)");
        }
    }
    EXPECT_TRUE(ReadWorkerRecords(bytes + "trailing bytes").Closing);
}

TEST(ComparisonRecords, AFailureBecomesTheClosingRecordOfItsKind) {
    struct TCase {
        void (*Raise)();
        TRecordKind Kind;
        int Entry;
        const char* Message;
    };
    const TCase cases[] = {
        {[] { throw EBenchmarkFailure("QueryPerformanceCounter failed"); },
         TRecordKind::CounterFailed, -1, "QueryPerformanceCounter failed"},
        {[] { throw EComparisonFailure("b: Access violation", 1); }, TRecordKind::Failed, 1,
         "b: Access violation"},
        {[] { throw std::runtime_error("Cannot map"); }, TRecordKind::Failed, -1, "Cannot map"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        // Starts out as Done, a kind none of the cases expects, so a Raise that returned without
        // throwing would fail the check on Kind.
        TClosingRecord closing;
        try {
            c.Raise();
        } catch (const std::exception&) {
            // Must be called inside the handler, while the exception is still the current one; it
            // gets no argument to work from.
            closing = ClosingOfCurrentException();
        }
        EXPECT_EQ(closing.Kind, c.Kind);
        EXPECT_EQ(closing.Entry, c.Entry);
        EXPECT_EQ(closing.Message, c.Message);
    }
}

// The per-worker tables must have their sizes before an outcome is filed into them: two workers,
// and three entries in each placement row. The zeros let a test see which slots stayed untouched.
// The routines are null because nothing here calls them.
TComparisonResult TwoWorkersResult() {
    TComparisonResult r;
    r.Entries = {TComparisonEntry{"a", nullptr}, TComparisonEntry{"b", nullptr},
                 TComparisonEntry{"c", nullptr}};
    r.Workers = 2;
    r.Placements.assign(2, std::vector<std::uint32_t>(3, 0));
    r.StackOffsets.assign(2, 0);
    r.Spans.assign(2, TWorkerSpan{});
    return r;
}

// Task counts from 0, while messages number workers from 1. The fixed Cpu 3 differs from the
// SeenCpu 4 in the span record, so mixing up the two would show. A nonzero Signal means the
// process did not exit by itself.
TForkedOutcome Outcome(int Task, const std::string& Bytes, int ExitCode, int Signal = 0) {
    TForkedOutcome o;
    o.Task = Task;
    o.Cpu = 3;
    o.Bytes = Bytes;
    o.Exited = Signal == 0;
    o.ExitCode = ExitCode;
    o.Signal = Signal;
    return o;
}

// The caller files a worker's turns, placements and span under that worker; a failure the
// worker reported wins over how it ended; a worker that ended without its results outside any
// routine is named by its number and its end.
TEST(ComparisonWorkerOutcome, FilesTheAnswerOrSaysHowTheWorkerEnded) {
    const TWorkerWatch watch(2); // no worker ever ran: neither was in a routine
    // Left without a closing record on purpose: copies of it are closed as done and as failed, and
    // the open one later plays a worker that stopped before finishing.
    TRecordWriter answer;
    answer.Add(TPlacementRecord{-1, 0x3f0});
    answer.Add(TPlacementRecord{2, 0x104});
    answer.Add(TTurnRecord{2, FirstTurn});
    answer.Add(TSpanRecord{4, 100, 200});
    TRecordWriter done = answer;
    done.Close(TClosingRecord{});

    TComparisonResult r = TwoWorkersResult();
    TakeWorkerOutcome(Outcome(1, done.Bytes(), 0), r, watch);
    // The placement with entry -1 lands in StackOffsets, while entry 2 goes to the worker's row in
    // Placements.
    EXPECT_EQ(r.StackOffsets[1], 0x3f0u);
    EXPECT_EQ(r.StackOffsets[0], 0u);
    EXPECT_EQ(r.Placements[1][2], 0x104u);
    EXPECT_TRUE(r.Turns[0].empty());
    // Sub-benchmarks count from 1 and Turns from 0, so the record for sub-benchmark 2 is found at
    // index 1.
    ASSERT_EQ(r.Turns[1].size(), 1u);
    EXPECT_TRUE(r.Turns[1][0] == FirstTurn);
    EXPECT_EQ(r.Spans[1].Cpu, 3); // where the caller pinned it
    EXPECT_EQ(r.Spans[1].SeenCpu, 4);
    EXPECT_EQ(r.Spans[1].Start, 100);
    EXPECT_EQ(r.Spans[1].End, 200);

    TRecordWriter failed = answer;
    failed.Close(TClosingRecord{TRecordKind::Failed, 1, "b: Access violation"});
    try {
        TComparisonResult s = TwoWorkersResult();
        TakeWorkerOutcome(Outcome(0, failed.Bytes(), 1), s, watch);
        ADD_FAILURE() << "no failure";
    } catch (const EComparisonFailure& Failure) {
        EXPECT_EQ(std::string(Failure.what()), "b: Access violation");
        EXPECT_EQ(Failure.Entry, 1);
    }

    // Success takes both a closing record and exit code 0: the first case lacks the record, the
    // second has Done but exits with 1. The third sent nothing and died by a signal, which the
    // text then names. Task 1 appears as process 2.
    const std::pair<TForkedOutcome, const char*> ends[] = {
        {Outcome(1, answer.Bytes(), 0), "Worker process 2 ended without its results"},
        {Outcome(0, done.Bytes(), 1), "Worker process 1 ended without its results"},
        {Outcome(0, "", 0, 9), "Worker process 1 ended without its results (signal 9)"},
    };
    for (const auto& [outcome, expected] : ends) {
        SCOPED_TRACE(expected);
        try {
            TComparisonResult s = TwoWorkersResult();
            TakeWorkerOutcome(outcome, s, watch);
            ADD_FAILURE() << "no failure";
        } catch (const EComparisonFailure& Failure) {
            EXPECT_EQ(std::string(Failure.what()), expected);
            // With no routine running at the end, no entry is blamed, which -1 expresses.
            EXPECT_EQ(Failure.Entry, -1);
        }
    }
}

} // namespace

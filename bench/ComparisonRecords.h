// What a comparison's worker process sends back through its pipe, record by record: a turns
// worker its turns, where it placed the code and the stack, and its span; the calibration's
// worker the passes it found; both then one closing record that says how the worker ended.
//
// The records are framed as every worker's answer is (WorkerRecords.h), each of its own type.
#pragma once

#include "bench/Comparison.h"
#include "bench/ComparisonPlacement.h"
#include "workers/WorkerRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TRecordKind : std::int32_t {
    Turn,
    Placement,
    Span,
    Passes,
    // The closing kinds.
    Done,
    Failed,        // the entry at fault (or -1) and a message
    CounterFailed, // the performance counter failed: a message
};

struct TTurnRecord {
    std::int32_t SubBenchmark; // 1 .. 3
    TComparisonTurn Turn;
};

// When the worker ran and the CPU it was on at its end (sched_getcpu).
struct TSpanRecord {
    std::int32_t SeenCpu;
    std::int64_t Start; // CLOCK_MONOTONIC nanoseconds
    std::int64_t End;
};

struct TPassesRecord {
    std::uint32_t Passes[ComparisonSubBenchmarks];
};

struct TClosingRecord {
    TRecordKind Kind = TRecordKind::Done;
    std::int32_t Entry = -1; // Failed: the request's entry at fault, -1 when none is known
    std::string Message;
};

// A worker's records, gathered to be sent at once.
class TRecordWriter {
public:
    void Add(const TTurnRecord& Record) { Append(TRecordKind::Turn, Record); }
    void Add(const TPlacementRecord& Record) { Append(TRecordKind::Placement, Record); }
    void Add(const TSpanRecord& Record) { Append(TRecordKind::Span, Record); }
    void Add(const TPassesRecord& Record) { Append(TRecordKind::Passes, Record); }
    // The last record.
    void Close(const TClosingRecord& Record);
    const std::string& Bytes() const { return FFrames.Bytes(); }

private:
    template <class TRecord> void Append(TRecordKind Kind, const TRecord& Record) {
        FFrames.Add(static_cast<std::int32_t>(Kind), Record);
    }
    TRecordFrames FFrames;
};

// What a worker sent, read back. Reading stops at the closing record, at a record cut short
// and at one of no known kind; Closing is empty unless the closing record arrived, and its
// message reads "(message lost)" when only the message was cut short.
struct TWorkerRecords {
    std::vector<TTurnRecord> Turns;
    std::vector<TPlacementRecord> Placements;
    std::optional<TSpanRecord> Span;
    std::optional<TPassesRecord> Passes;
    std::optional<TClosingRecord> Closing;
};

TWorkerRecords ReadWorkerRecords(const std::string& Bytes);

// The closing record of a worker whose work raised the exception being handled: CounterFailed
// for EBenchmarkFailure, Failed with its entry for EComparisonFailure, Failed (no entry) for
// any other std::exception. Call only from a catch block.
TClosingRecord ClosingOfCurrentException();

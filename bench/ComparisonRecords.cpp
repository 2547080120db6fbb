/*
 * Turns a worker's closing record into a frame and a received byte string back into typed records.
 * The reader takes the frames in order and sorts them by kind; a frame it cannot accept ends the
 * reading, and what was gathered before it is kept. A failing worker gets its closing record from
 * the exception in flight, so the parent learns the cause from the same stream as the results.
 */
#include "bench/ComparisonRecords.h"

#include "bench/SubBenchmarks.h"

#include <cstring>
#include <exception>

namespace {

// The fixed part of a closing record; the message follows.
struct TClosingHead {
    std::int32_t Entry;
};

bool Closes(TRecordKind Kind) {
    return Kind == TRecordKind::Done || Kind == TRecordKind::Failed ||
           Kind == TRecordKind::CounterFailed;
}

} // namespace

void TRecordWriter::Close(const TClosingRecord& Record) {
    // The head goes out as its raw bytes with the message directly behind it in one frame; the
    // reader splits them at sizeof head, so both sides must use the same struct.
    const TClosingHead head{Record.Entry};
    FFrames.Add(static_cast<std::int32_t>(Record.Kind),
                {std::string(reinterpret_cast<const char*>(&head), sizeof head), Record.Message});
}

TWorkerRecords ReadWorkerRecords(const std::string& Bytes) {
    TWorkerRecords records;
    for (const TFrame& frame : ReadFrames(Bytes).Records) {
        const auto kind = static_cast<TRecordKind>(frame.Kind);
        if (Closes(kind)) {
            TClosingHead head;
            // Without a full head the entry is unknown, so Closing stays empty. A frame cut later
            // still yields its kind and entry.
            if (frame.Bytes.size() < sizeof head)
                break;
            std::memcpy(&head, frame.Bytes.data(), sizeof head);
            records.Closing = TClosingRecord{
                kind, head.Entry, frame.Whole ? frame.Bytes.substr(sizeof head) : "(message lost)"};
            break;
        }
        if (kind == TRecordKind::Turn) {
            TTurnRecord turn;
            if (!FrameAs(frame, turn) || turn.SubBenchmark < 1 ||
                turn.SubBenchmark > ComparisonSubBenchmarks)
                break;
            records.Turns.push_back(turn);
        } else if (kind == TRecordKind::Placement) {
            TPlacementRecord placement;
            if (!FrameAs(frame, placement))
                break;
            records.Placements.push_back(placement);
        } else if (kind == TRecordKind::Span) {
            TSpanRecord span;
            if (!FrameAs(frame, span))
                break;
            records.Span = span;
        } else if (kind == TRecordKind::Passes) {
            TPassesRecord passes;
            if (!FrameAs(frame, passes))
                break;
            records.Passes = passes;
        } else {
            break;
        }
    }
    return records;
}

TClosingRecord ClosingOfCurrentException() {
    // The bare throw raises the current exception again so that the handlers can sort it by type;
    // with none being handled it would end the process. The first matching handler wins, so the
    // general one stands last.
    try {
        throw;
    } catch (const EBenchmarkFailure& Failure) {
        return TClosingRecord{TRecordKind::CounterFailed, -1, Failure.what()};
    } catch (const EComparisonFailure& Failure) {
        return TClosingRecord{TRecordKind::Failed, Failure.Entry, Failure.what()};
    } catch (const std::exception& Failure) {
        return TClosingRecord{TRecordKind::Failed, -1, Failure.what()};
    }
}

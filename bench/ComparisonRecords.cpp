#include "bench/ComparisonRecords.h"

#include "bench/SubBenchmarks.h"

#include <cstring>
#include <exception>

namespace {

struct TRecordHeader {
    TRecordKind Kind;
    std::uint32_t Length; // the bytes of the record that follow
};

// The fixed part of a closing record; the message follows.
struct TClosingHead {
    std::int32_t Entry;
};

bool Closes(TRecordKind Kind) {
    return Kind == TRecordKind::Done || Kind == TRecordKind::Failed ||
           Kind == TRecordKind::CounterFailed;
}

template <class TRecord> bool ReadAs(const char* Data, std::size_t Length, TRecord& Record) {
    if (Length != sizeof Record)
        return false;
    std::memcpy(&Record, Data, sizeof Record);
    return true;
}

} // namespace

void TRecordWriter::Append(TRecordKind Kind, const void* Data, std::size_t Size) {
    const TRecordHeader header{Kind, static_cast<std::uint32_t>(Size)};
    FBytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    FBytes.append(static_cast<const char*>(Data), Size);
}

void TRecordWriter::Close(const TClosingRecord& Record) {
    const TRecordHeader header{
        Record.Kind, static_cast<std::uint32_t>(sizeof(TClosingHead) + Record.Message.size())};
    const TClosingHead head{Record.Entry};
    FBytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    FBytes.append(reinterpret_cast<const char*>(&head), sizeof head);
    FBytes += Record.Message;
}

TWorkerRecords ReadWorkerRecords(const std::string& Bytes) {
    TWorkerRecords records;
    std::size_t at = 0;
    TRecordHeader header;
    while (at + sizeof header <= Bytes.size()) {
        std::memcpy(&header, Bytes.data() + at, sizeof header);
        at += sizeof header;
        const char* data = Bytes.data() + at;
        const std::size_t left = Bytes.size() - at;
        if (Closes(header.Kind)) {
            TClosingHead head;
            if (left < sizeof head || header.Length < sizeof head)
                break;
            std::memcpy(&head, data, sizeof head);
            const std::size_t length = header.Length - sizeof head;
            records.Closing =
                TClosingRecord{header.Kind, head.Entry,
                               length <= left - sizeof head ? Bytes.substr(at + sizeof head, length)
                                                            : "(message lost)"};
            break;
        }
        if (header.Length > left)
            break;
        at += header.Length;
        if (header.Kind == TRecordKind::Turn) {
            TTurnRecord turn;
            if (!ReadAs(data, header.Length, turn) || turn.SubBenchmark < 1 ||
                turn.SubBenchmark > ComparisonSubBenchmarks)
                break;
            records.Turns.push_back(turn);
        } else if (header.Kind == TRecordKind::Placement) {
            TPlacementRecord placement;
            if (!ReadAs(data, header.Length, placement))
                break;
            records.Placements.push_back(placement);
        } else if (header.Kind == TRecordKind::Span) {
            TSpanRecord span;
            if (!ReadAs(data, header.Length, span))
                break;
            records.Span = span;
        } else if (header.Kind == TRecordKind::Passes) {
            TPassesRecord passes;
            if (!ReadAs(data, header.Length, passes))
                break;
            records.Passes = passes;
        } else {
            break;
        }
    }
    return records;
}

TClosingRecord ClosingOfCurrentException() {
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

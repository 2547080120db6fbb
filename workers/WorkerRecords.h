// The framing of a worker's answer on its descriptor: a sequence of records, each a header (the
// record's kind and the length of what follows) and its bytes. Every job that answers in records
// gives its kinds their numbers and its records their types; both ends are the same program, so
// a record of a plain type goes as its bytes.
//
// A worker may die while it writes: the reader keeps every record that arrived whole and says of
// the last one whether it was cut short.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// The header of every record, for a reader that takes one record at a time off a descriptor.
struct TRecordHeader {
    std::int32_t Kind;
    std::uint32_t Length; // the bytes of the record that follow
};

// A worker's records, gathered to be sent at once.
class TRecordFrames {
public:
    // A record of a plain type, as its bytes.
    template <class TRecord> void Add(std::int32_t Kind, const TRecord& Record) {
        static_assert(std::is_trivially_copyable_v<TRecord>);
        Append(Kind, &Record, sizeof Record);
    }
    // A record made of the given parts, one after another (a fixed head and a text, say).
    void Add(std::int32_t Kind, const std::vector<std::string>& Parts);
    const std::string& Bytes() const { return FBytes; }

private:
    void Append(std::int32_t Kind, const void* Data, std::size_t Size);
    std::string FBytes;
};

struct TFrame {
    std::int32_t Kind = 0;
    std::string Bytes; // as many of the record's bytes as arrived
    bool Whole = true; // false for a last record cut short
};

struct TFrames {
    // The records in their order. The last may be one whose header arrived and whose bytes were
    // cut short (its Whole false); bytes too few for a header are left out.
    std::vector<TFrame> Records;
    bool Whole = true; // every byte belonged to a record that arrived whole
};

TFrames ReadFrames(const std::string& Bytes);

// For a reader that collects a worker's bytes as they come: takes the first record off the
// front of Buffer when it is there whole; false, and Buffer as it was, when it is not yet.
bool TakeFrame(std::string& Buffer, TFrame& Frame);

// Frame's bytes as a record of a plain type; false unless the record arrived whole and is
// exactly of that size.
template <class TRecord> bool FrameAs(const TFrame& Frame, TRecord& Record) {
    static_assert(std::is_trivially_copyable_v<TRecord>);
    if (!Frame.Whole || Frame.Bytes.size() != sizeof Record)
        return false;
    std::memcpy(&Record, Frame.Bytes.data(), sizeof Record);
    return true;
}

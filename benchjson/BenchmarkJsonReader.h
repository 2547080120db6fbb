// Reading the command-line program's JSON documents back into the typed values of
// BenchmarkJson.h.
//
// The document is read as a stream of events, not into a tree: of a row only its own scalar
// fields are kept, and only until it has been handed on. The memory a file costs is then that
// of its results, not of its text, and a file too large for the memory left is given up cleanly
// (std::bad_alloc). A field of the wrong type reads as absent; which rows a reader can use, and
// what it says of the others, is the reader's business.
#pragma once

#include "benchjson/BenchmarkJson.h"

#include <cstddef>
#include <string>

namespace benchjson {

// Receives the rows in the order of the file. Row is null where the array holds something that
// is not an object.
class TRowSink {
public:
    virtual ~TRowSink() = default;
    // A row of the "benchmarks" array.
    virtual void BenchmarkRow(std::size_t Index, const TBenchmarkRow* Row) = 0;
    // A row of the first array of entries ("entries"; "results", "validation" or "validations"
    // in files of other tools).
    virtual void EntryRow(std::size_t Index, const TEntryRow* Row) = 0;
};

struct TReadResult {
    enum TStatus {
        Read,    // a JSON object
        NotJson, // no JSON, or JSON whose top is no object
        TooDeep, // nested deeper than the limit
    } Status = NotJson;
    bool HasBenchmarks = false; // a "benchmarks" array was there
    bool HasEntries = false;    // an array of entries was there
    // What the context block holds. Older and other files' names are read too (for example
    // "meridian_cpu_tag" for cpu_tag); format_version is kept only when it is a number from
    // 0 to 1000000.
    TJsonContext Context;
};

// Reads Utf8Text, handing every row to Sink as it is read.
TReadResult ReadJsonDocument(const std::string& Utf8Text, TRowSink& Sink, int MaxDepth);

} // namespace benchjson

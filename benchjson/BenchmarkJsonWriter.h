// The JSON of the typed values of BenchmarkJson.h, for the programs that assemble documents with
// nlohmann/json (they link it themselves; the layers below them never see it).
//
// A document is {"context": ..., "interrupted": ..., "<array>": [rows]}, written with an indent
// of 2 by its program.
#pragma once

#include "benchjson/BenchmarkJson.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace benchjson {

using TJson = nlohmann::ordered_json;

// The order of a row's keys: Google Benchmark's (name, family_index,
// per_family_instance_index, run_name, run_type, repetitions, threads, ... as its reporter
// writes them), which benchmark's rows keep; or alphabetical, which compare's and rank's keep.
enum class TKeyOrder { GoogleBenchmark, Alphabetical };

// The row with the fields it carries; null fields are left out.
TJson RowJson(const TBenchmarkRow& Row, TKeyOrder Order);

// The row of an entry: index, name, alignment, then code_length and family where set, then a
// verdict with failing_test or failing_check and message (null where empty).
TJson EntryRowJson(const TEntryRow& Row);

// The context block: the machine's fields, then the run's (meridian_command, format_version,
// the measuring, validated, warnings, and "sandbox": "unconfined" for an unconfined run).
TJson ContextJson(const TJsonContext& Context);

// The array a document's rows go under.
enum class TRowArray { Benchmarks, Entries };

// The whole document: its context, whether the run was interrupted and its rows.
TJson DocumentJson(const TJsonContext& Context, bool Interrupted, TRowArray Array,
                   const std::vector<TJson>& Rows);

// The CSV columns of benchmark's rows, in Google Benchmark's order: the fields of every kind of
// row benchmark writes.
std::vector<std::string> BenchmarkCsvColumns();

// The CSV columns of entry rows shaped like Shape: the fields its JSON has, in their order.
std::vector<std::string> EntryCsvColumns(const TEntryRow& Shape);

} // namespace benchjson

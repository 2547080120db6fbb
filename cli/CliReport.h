// What a subcommand found, and the one place that writes it as text, JSON or CSV.
//
// A subcommand fills both forms: the text lines (the result files' own line shapes) and one
// record per result for JSON and CSV. JSON is an object with the machine's "context" and the
// records under the report's array name; CSV is one header line of the record's field names and
// one line per record, the same fields.
#pragma once

#include "benchjson/BenchmarkJsonWriter.h"
#include "results/TextLines.h"

#include <functional>
#include <string>
#include <vector>

namespace cli {

using TJson = benchjson::TJson;

struct TCliReport {
    // The array the records go under: Benchmarks for Google Benchmark's format.
    benchjson::TRowArray Array = benchjson::TRowArray::Entries;
    // The CSV columns of a report written as its entries finish, in order; every record's
    // fields are among them (a field a record lacks stays empty). Empty: the columns are every
    // field any record has, in the order first seen, and the CSV is written at the end.
    std::vector<std::string> CsvColumns;
    TTextLines TextLines;
    // The lines a result file gets, where they differ from the text output (which adds the
    // reason of a failure as a last field); empty: TextLines.
    TTextLines ResultFileLines;
    std::vector<TJson> Records;
    // The CSV form as it stands, for a report whose records are not one line each (compare's
    // records are every short repeat; its CSV is one line per entry and sub-benchmark). Empty:
    // the CSV is made from the records.
    TTextLines Csv;
    // What the subcommand adds to the JSON "context" block: its format_version, measuring,
    // validated and warnings, where set, replace the command's.
    benchjson::TJsonContext Context;
    // The run was asked to run own routines without their sandbox (--no-sandbox): the text
    // output begins with UnconfinedLine, the CSV gets a last column "sandbox" holding
    // "unconfined" on every line, and JSON's context block "sandbox": "unconfined".
    bool Unconfined = false;
};

extern const char* const UnconfinedLine;

enum TReportFormat { rfText, rfJson, rfCsv };

// "text", "json" or "csv"; anything else raises std::invalid_argument.
TReportFormat ParseReportFormat(const std::string& Name);

// Context is asked only for JSON (it measures the processor clock).
TTextLines FormatReport(const TCliReport& Report, TReportFormat Format,
                        const std::function<benchjson::TJsonContext()>& Context);

// The version of the JSON documents' shape, in every document's context as "format_version":
// 2 names the failing test "failing_test" (a number) and a contract's check "failing_check".
constexpr int JsonFormatVersion = 2;

// The bytes of a report's lines in Format: LF after every line of text and JSON, CR LF after
// every CSV line (RFC 4180); the same bytes go to standard output and to --out.
std::string ReportBytes(const TTextLines& Lines, TReportFormat Format);

// Writes a report whose entries finish one after another: text and CSV lines as each entry is
// done, JSON whole at the end. Each call returns the bytes not yet returned.
class TCliReportStream {
public:
    TCliReportStream(TReportFormat Format, benchjson::TJsonContext Context)
        : FFormat(Format), FContext(std::move(Context)) {}
    // What the entries added since the last call add to the output (nothing for JSON).
    std::string NewBytes(const TCliReport& Report);
    // What completes the output if the run ends now: for JSON the finished entries and
    // "interrupted": true; nothing for text and CSV.
    std::string InterruptedEnding(const TCliReport& Report) const;
    // The rest of the output of the complete run.
    std::string FinalBytes(const TCliReport& Report);

private:
    std::string Document(const TCliReport& Report, bool Interrupted) const;

    TReportFormat FFormat;
    benchjson::TJsonContext FContext;
    std::size_t FLines = 0, FRecords = 0;
    bool FHeaderWritten = false;
    bool FUnconfinedSaid = false;
};

// One CSV line of Record in the given columns; a field outside them raises std::logic_error.
std::string CsvLine(const TJson& Record, const std::vector<std::string>& Columns);

// One CSV field: as it stands, or quoted (with doubled quotes) when it holds a comma, a quote or
// a line break; null gives an empty field, strings without quotes.
std::string CsvField(const TJson& Value);

} // namespace cli

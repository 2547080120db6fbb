// What a subcommand found, and the one place that writes it as text, JSON or CSV.
//
// A subcommand fills both forms: the text lines (the result files' own line shapes) and one
// record per result for JSON and CSV. JSON is an object with the machine's "context" and the
// records under the report's array name; CSV is one header line of the record's field names and
// one line per record, the same fields.
#pragma once

#include "TextLines.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using TJson = nlohmann::ordered_json;

struct TReport {
    std::string ArrayName = "entries"; // "benchmarks" for Google Benchmark's format
    TTextLines TextLines;
    std::vector<TJson> Records;
    // The CSV form as it stands, for a report whose records are not one line each (compare's
    // records are every short repeat; its CSV is one line per entry and sub-benchmark). Empty:
    // the CSV is made from the records.
    TTextLines Csv;
    // Fields the subcommand adds to the JSON "context" block (an object; null for none).
    TJson Context;
};

enum TReportFormat { rfText, rfJson, rfCsv };

// "text", "json" or "csv"; anything else raises std::invalid_argument.
TReportFormat ParseReportFormat(const std::string& Name);

// Context is asked only for JSON (it measures the processor clock).
TTextLines FormatReport(const TReport& Report, TReportFormat Format,
                        const std::function<TJson()>& Context);

// The lines of Text, without their line ends.
TTextLines SplitLines(const std::string& Text);

// One CSV field: as it stands, or quoted (with doubled quotes) when it holds a comma, a quote or
// a line break; null gives an empty field, strings without quotes.
std::string CsvField(const TJson& Value);

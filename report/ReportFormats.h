// The report's tables as Markdown, CSV, JSON or a self-contained HTML page.
#pragma once

#include "tables/ReportTables.h"

#include <string>
#include <vector>

namespace report {

enum TReportFormat { rfMarkdown, rfCsv, rfJson, rfHtml };

struct TReport {
    TBenchmarkTable Benchmark;
    TValidationTable Validation;
    TSummaryTable Summary;
    bool Detail = false; // Sub1, Sub2 and Sub3 beside Bench
    bool PerRun = false; // a column group per run, no pooling of one processor's runs
    std::vector<TReadWarning> Warnings;
    // The chart as an SVG element made safe for a page (InlineSvgElement), shown by the HTML
    // page below the benchmark table; empty: no chart.
    std::string ChartSvg;
};

// Fills the tables of Report from the runs; the warnings about runs not pooled are added to
// Report.Warnings.
void MakeReportTables(TReport& Report, const std::vector<TMachineResults>& Runs);

std::string FormatReport(const TReport& Report, TReportFormat Format);

// What the tables say about a machine without intervals.
extern const char* const NoIntervalText;

} // namespace report

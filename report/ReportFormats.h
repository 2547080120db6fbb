// The report's tables as Markdown, CSV, JSON or a self-contained HTML page.
#pragma once

#include "ReportTables.h"

#include <string>
#include <vector>

enum TReportFormat { rfMarkdown, rfCsv, rfJson, rfHtml };

struct TReport {
    TBenchmarkTable Benchmark;
    TValidationTable Validation;
    bool Detail = false; // Sub1, Sub2 and Sub3 beside Bench
    std::vector<TReadWarning> Warnings;
};

std::string FormatReport(const TReport& Report, TReportFormat Format);

// The ratio as the tables write it, three decimals.
std::string RatioText(double Ratio);

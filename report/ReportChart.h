// The report's chart: for one machine the window's chart of its benchmark lines, for several
// every entry's Bench relative to the reference routine, one series per machine.
#pragma once

#include "ReportTables.h"

#include <string>

namespace report {

// Renders the chart of Table (and of the runs' lines for a single machine) into FileName's
// format (.png or .svg) and returns the image's bytes; on failure an empty result and Error.
// Needs a QApplication (the offscreen platform is enough).
std::string RenderReportChart(const TBenchmarkTable& Table, const std::string& FileName,
                              std::string& Error);

} // namespace report

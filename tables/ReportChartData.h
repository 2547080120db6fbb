// What the report's and the window's charts of ratios show, taken from a benchmark table: the
// entries in the order asked for, own routines marked, every cell's text at its bar's end.
#pragma once

#include "tables/RelativeChartData.h"
#include "tables/ReportTables.h"

#include <string>

namespace report {

enum TChartOrder {
    coRatio,     // fastest first: by the geometric mean of an entry's ratios over the machines
                 // that measured it; entries without a ratio after them, failed ones last
    coCatalogue, // the table's order: the catalogue's, own routines after it
};

// The longest failure reason a chart writes; a longer one is cut and ends in "…".
constexpr std::size_t ChartReasonLength = 60;

// Reason cut to ChartReasonLength characters (UTF-8 code points, never inside one).
std::string ShortChartReason(const std::string& Reason);

// One entry per row of Table, one cell per machine. A cell's text is its ratio with its
// interval ("0.912 (0.905–0.921)"), the ratio alone without one, "n/a" without a ratio, "not
// measured" where the machine has no result of the entry, and for a failed cell "Failed: " and its
// short reason ("Failed" or "Failed validation" without one).
TRelativeChartData RelativeChartOfTable(const TBenchmarkTable& Table, TChartOrder Order);

} // namespace report

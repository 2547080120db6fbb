// The report's chart: for one machine the window's chart of its benchmark lines, for several
// every entry's Bench relative to the reference routine, one series per machine.
#pragma once

#include "tables/ReportChartData.h"
#include "tables/ReportTables.h"

#include <string>

namespace report {

// Renders the chart of Table (and of the runs' lines for a single machine) into FileName's
// format (.png or .svg) and returns the image's bytes; on failure an empty result and Error.
// The bars of a chart of ratios stand in Order. Needs a QApplication (the offscreen platform is
// enough).
std::string RenderReportChart(const TBenchmarkTable& Table, const std::string& FileName,
                              TChartOrder Order, std::string& Error);

// The SVG image Svg (as RenderChart makes it) as an element to stand inside an HTML page: read
// and written again as XML, so that every text and attribute is encoded, without its XML
// declaration, comments and processing instructions, and with only the elements of drawings
// (no script, no foreign object, no attribute of an event handler, no link but to a fragment or
// an embedded image). Empty when Svg is no well-formed XML.
std::string InlineSvgElement(const std::string& Svg);

} // namespace report

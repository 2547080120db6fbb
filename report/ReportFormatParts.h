// What the report's output formats share: the grid of text cells every table is laid out in
// before a format writes it, the texts the tables agree on, and the one writer per format that
// FormatReport picks from its table. Internal to the report's formats.
#pragma once

#include "report/ReportFormats.h"
#include "tables/ReportText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace report::format {

inline const char* const EnDash = "\xE2\x80\x93";

// A table of text cells in the shape all four formats share: a head of machine groups, then
// rows. Cells carry whether they are a failure, so each format can mark it its own way.
struct TCell {
    std::string Text;
    bool Failed = false;
    bool Number = false; // written by the report itself, not taken from an input
};
struct TGrid {
    std::vector<std::string> GroupLabels; // per machine
    std::vector<std::string> GroupTitles; // per machine, the CPU text
    std::vector<std::string> Columns;     // per machine group
    std::vector<std::vector<TCell>> Rows; // first cell the entry, then groups x columns
    std::size_t SummaryFrom = 0;          // rows from here are the summary block
};

using TBenchmarkCells =
    std::function<void(std::vector<TCell>& Cells, const TBenchmarkCell& Cell, std::size_t M)>;
using TBestGroup = std::function<void(std::vector<TCell>& Group, std::size_t M)>;

// Texts the formats agree on: a count in decimal digits, the baseline all machines share
// ("" when they differ), the ratio column's title, the runs of a pooled cell and those outside
// its pooled ratio, and a machine's best entries.
std::string Number(std::uint64_t Value);
std::string CommonBaseline(const TBenchmarkTable& Table);
std::string RatioColumn(const TBenchmarkTable& Table);
bool AnyIntervals(const TBenchmarkTable& Table);
bool AnyPooled(const TBenchmarkTable& Table);
std::string RunsText(const TBenchmarkCell& Cell);
std::string OutsideList(const TBenchmarkCell& Cell);
std::string BestText(const TBenchmarkTable& Table, std::size_t M);
// The tables as grids of text cells, which Markdown, CSV and HTML write their own way.
TGrid MachineGroups(const std::vector<TMachineColumn>& Machines);
void AddBenchmarkRows(TGrid& Grid, const TReport& Report, const TBenchmarkCells& AddCells,
                      const TBestGroup& AddBest);
TGrid BenchmarkGrid(const TReport& Report);
TGrid ValidationGrid(const TReport& Report);
TGrid SummaryGrid(const TReport& Report);
// The summary's recommendation for group G, a machine's notes (pooled runs, intervals), and the
// paragraph that opens the benchmark table in Markdown and HTML.
std::string RecommendationText(const TSummaryTable& Summary, std::size_t G);
std::string MachineNotes(const TBenchmarkTable& Table, std::size_t M);
std::string BenchmarkIntroduction(const TBenchmarkTable& Table);

// One writer per format: the whole report as that format's text.
using TReportWriter = std::string (*)(const TReport& Report);
std::string Markdown(const TReport& Report); // ReportMarkdown.cpp
std::string Csv(const TReport& Report);      // ReportCsv.cpp
std::string Json(const TReport& Report);     // ReportJson.cpp
std::string HtmlPage(const TReport& Report); // ReportHtml.cpp

} // namespace report::format

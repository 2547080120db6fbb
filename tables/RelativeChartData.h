// What a chart of ratios shows, without any drawing: the entries from top to bottom, each with
// one cell per machine (its ratio, interval, whether it failed, and the text written at the end
// of its bar). The window and the report fill it from their tables and draw it through
// FillRelativeChart.
#pragma once

#include <cmath>
#include <string>
#include <vector>

struct TRelativeCell {
    double Ratio = NAN;           // NaN: no value (failed, not measured, or no baseline)
    double Low = NAN, High = NAN; // the 95 % interval, NaN when there is none
    bool Failed = false;          // drawn without a bar, its Text saying why
    std::string Text;             // at the bar's end: "0.912 (0.905–0.921)", "Failed: …"
};

struct TRelativeEntry {
    std::string Name;
    bool Own = false;                 // an own routine (not of the catalogue): its own colour
    std::vector<TRelativeCell> Cells; // one per machine, in the order of the machines
};

struct TRelativeChartData {
    std::vector<std::string> Machines;   // one bar colour each, named in the legend
    std::vector<TRelativeEntry> Entries; // the first at the top
};

// What the benchmark chart shows, without any drawing: one group per routine, one bar per
// alignment copy, each bar the three sub-benchmark scores.
#pragma once

#include <string>
#include <vector>

struct TChartBar {
    std::string Name;     // the entry's name, "StrCopy_TQZ_IA32_8_a"
    char Alignment = '0'; // its alignment digit
    double Sub1 = 0, Sub2 = 0, Sub3 = 0;
    // Failed validation (drawn greyed with its scores) or failed measurement (no scores: an
    // empty place with the name marked).
    bool Failed = false;
    double Bench() const { return Sub1 + Sub2 + Sub3; }
};

struct TChartGroup {
    std::string Routine; // the name without its copy letter, "StrCopy_TQZ_IA32_8"
    std::vector<TChartBar> Bars;
};

// The routine a name belongs to: the name without "_a" ... "_d" at its end (the alignment
// copies), else the name itself.
std::string RoutineOfName(const std::string& Name);

// Groups the bars per routine in the order in which the routines first occur, the copies of a
// routine side by side in the order of their names. A name that occurs again keeps its first bar
// (on a pane sorted by Bench, the best one).
std::vector<TChartGroup> GroupChartBars(const std::vector<TChartBar>& Bars);

// The report's tables: one row per entry and one column group per machine (run), for the
// benchmark results and for the validation verdicts.
#pragma once

#include "ReportInput.h"

#include <optional>
#include <string>
#include <vector>

// The reference entry every machine's Bench is related to.
extern const char* const ReferenceEntryName;

struct TMachineColumn {
    std::string Label;   // CPU tag, "#2" ... when several runs share it
    TMachineResults Run; // a copy, so a table outlives the runs it was made from
};

struct TBenchmarkCell {
    bool Present = false;
    bool Failed = false;
    std::uint32_t Sub1 = 0, Sub2 = 0, Sub3 = 0, Bench = 0;
    int Rank = 0;                   // 1 = smallest Bench on that machine; 0 for a failed cell
    std::optional<double> Relative; // Bench / Bench of the reference entry on that machine
};

struct TBenchmarkRow {
    std::string Entry;
    std::vector<TBenchmarkCell> Cells; // one per machine
};

struct TBenchmarkTable {
    std::vector<TMachineColumn> Machines;
    std::vector<TBenchmarkRow> Rows;
    std::vector<int> Best; // per machine the row of its best entry, -1 when it has none
};

struct TValidationCell {
    bool Present = false;
    bool Passed = false;
    std::string Message;
};

struct TValidationRow {
    std::string Entry;
    std::vector<TValidationCell> Cells;
};

struct TValidationTable {
    std::vector<TMachineColumn> Machines;
    std::vector<TValidationRow> Rows;
};

// Entries are listed in catalogue order, entries outside the catalogue (own routines) after them
// in the order they first occur. A machine that measured an entry more than once (the pane keeps
// earlier runs' lines) counts its best measurement; ranks are shared on equal Bench.
TBenchmarkTable MakeBenchmarkTable(const std::vector<TMachineResults>& Runs);
// An entry validated more than once on a machine counts as failed if any of its lines failed.
TValidationTable MakeValidationTable(const std::vector<TMachineResults>& Runs);

// The machine text of a column: its CPU text, and the time of the run when known.
std::string MachineDescription(const TMachineColumn& Column);

/*
 * Turns a flat list of result runs into a benchmark table and a validation table, with a row per
 * entry and a cell per run. Both builders keep the runs of their kind, label them as columns, fix
 * the rows from the entry names found, and then fold each run's lines into its cells. Since the
 * rows come from those same lines, looking up a line's row always succeeds. Ranks and ratios are
 * worked out per machine, once its lines are merged.
 */
#include "ReportTables.h"

#include "Catalogue.h"

#include <algorithm>
#include <map>

const char* const ReferenceEntryName = "StrCopy_RTL_IA32";

namespace {

// Catalogue order first, then the other names in order of first occurrence.
std::vector<std::string> EntryOrder(const std::vector<std::string>& Names) {
    std::vector<std::string> order;
    std::vector<std::string> seen(Names.begin(), Names.end());
    for (int i = 0; i < CatalogueCount; ++i) {
        const std::string name = CatalogueEntry(i).Name;
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            order.push_back(name);
    }
    // Searching the growing result also drops repeats: names X, Y, X outside the catalogue add X,
    // Y.
    for (const std::string& name : Names)
        if (std::find(order.begin(), order.end(), name) == order.end())
            order.push_back(name);
    return order;
}

std::vector<TMachineColumn> Columns(const std::vector<const TMachineResults*>& Runs) {
    std::vector<TMachineColumn> columns;
    std::map<std::string, int> uses;
    for (const TMachineResults* run : Runs) {
        // A new tag starts counting at 0, so runs tagged A, B, A become A, B and A#2.
        const int n = ++uses[run->CpuTag];
        columns.push_back({n == 1 ? run->CpuTag : run->CpuTag + "#" + std::to_string(n), *run});
    }
    return columns;
}

// The pointers refer to elements of Runs and hold only while it is alive and unchanged; Columns
// copies the runs they point to.
std::vector<const TMachineResults*> OfKind(const std::vector<TMachineResults>& Runs,
                                           TResultKind Kind) {
    std::vector<const TMachineResults*> runs;
    for (const TMachineResults& run : Runs)
        if (run.Kind == Kind)
            runs.push_back(&run);
    return runs;
}

} // namespace

TBenchmarkTable MakeBenchmarkTable(const std::vector<TMachineResults>& Runs) {
    TBenchmarkTable table;
    table.Machines = Columns(OfKind(Runs, rkBenchmark));
    std::vector<std::string> names;
    for (const TMachineColumn& column : table.Machines)
        for (const TBenchmarkLine& line : column.Run.Benchmarks)
            names.push_back(line.Name);
    for (const std::string& entry : EntryOrder(names))
        table.Rows.push_back({entry, std::vector<TBenchmarkCell>(table.Machines.size())});

    for (std::size_t m = 0; m < table.Machines.size(); ++m) {
        for (const TBenchmarkLine& line : table.Machines[m].Run.Benchmarks) {
            auto row = std::find_if(table.Rows.begin(), table.Rows.end(),
                                    [&](const TBenchmarkRow& r) { return r.Entry == line.Name; });
            TBenchmarkCell& cell = row->Cells[m];
            // A measurement beats a failure; of two measurements the smaller Bench counts.
            const bool better = !cell.Present || (cell.Failed && !line.Failed) ||
                                (!line.Failed && line.Bench < cell.Bench);
            // Lines of 120, a failure and 100 leave 100 in the cell. On an equal Bench or a second
            // failure the earlier line stays.
            if (!better)
                continue;
            cell.Present = true;
            cell.Failed = line.Failed;
            cell.Sub1 = line.Sub1;
            cell.Sub2 = line.Sub2;
            cell.Sub3 = line.Sub3;
            cell.Bench = line.Bench;
        }
        // Stays empty when the reference entry is missing, failed or has a Bench of 0, which could
        // not be a divisor; the machine's cells then get no Relative.
        std::optional<double> reference;
        for (const TBenchmarkRow& row : table.Rows)
            if (row.Entry == ReferenceEntryName && row.Cells[m].Present && !row.Cells[m].Failed &&
                row.Cells[m].Bench > 0)
                reference = row.Cells[m].Bench;
        int best = -1;
        for (std::size_t r = 0; r < table.Rows.size(); ++r) {
            TBenchmarkCell& cell = table.Rows[r].Cells[m];
            if (!cell.Present || cell.Failed)
                continue;
            // The rank is one more than the number of successful cells with a smaller Bench, so
            // 100, 100, 130 rank 1, 1, 3.
            int rank = 1;
            for (const TBenchmarkRow& other : table.Rows) {
                const TBenchmarkCell& o = other.Cells[m];
                if (o.Present && !o.Failed && o.Bench < cell.Bench)
                    ++rank;
            }
            cell.Rank = rank;
            if (reference)
                cell.Relative = cell.Bench / *reference;
            // When several entries share rank 1, the topmost row is taken as best.
            if (rank == 1 && best < 0)
                best = static_cast<int>(r);
        }
        // Pushed for every machine, even as -1, so that Best keeps the same indices as Machines.
        table.Best.push_back(best);
    }
    return table;
}

TValidationTable MakeValidationTable(const std::vector<TMachineResults>& Runs) {
    TValidationTable table;
    table.Machines = Columns(OfKind(Runs, rkValidation));
    std::vector<std::string> names;
    for (const TMachineColumn& column : table.Machines)
        for (const TValidationLine& line : column.Run.Validations)
            names.push_back(line.Name);
    for (const std::string& entry : EntryOrder(names))
        table.Rows.push_back({entry, std::vector<TValidationCell>(table.Machines.size())});
    for (std::size_t m = 0; m < table.Machines.size(); ++m)
        for (const TValidationLine& line : table.Machines[m].Run.Validations) {
            auto row = std::find_if(table.Rows.begin(), table.Rows.end(),
                                    [&](const TValidationRow& r) { return r.Entry == line.Name; });
            TValidationCell& cell = row->Cells[m];
            // The first line fills the cell and later ones can only turn a pass into a failure:
            // pass, failure "a", failure "b" ends as failed with message "a".
            if (!cell.Present) {
                cell = {true, line.Passed, line.Message};
            } else if (!line.Passed && cell.Passed) {
                cell.Passed = false;
                cell.Message = line.Message;
            }
        }
    return table;
}

std::string MachineDescription(const TMachineColumn& Column) {
    std::string text = Column.Run.CPU.empty() ? "(no CPU text)" : Column.Run.CPU;
    if (!Column.Run.When.empty())
        text += ", run of " + Column.Run.When;
    return text;
}

// The report as JSON: the tables' figures as numbers, absent ones as null.
#include "report/ReportFormatParts.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace report::format {

namespace {

using json = nlohmann::json;

json RunJson(const TMachineResults& Run) {
    return {
        {"cpu_tag", Run.CpuTag}, {"host_name", Run.HostName},     {"code_target", Run.CodeTarget},
        {"cpu", Run.CPU},        {"cpu_details", Run.CPUDetails}, {"os", Run.OS},
        {"when", Run.When},      {"command", Run.Command},        {"file", Run.FileName},
        {"line", Run.Line}};
}

// The array has one object per column, in the order of Machines. Json relies on this: it reaches
// back into the result by index to add the baseline, interval and pooling keys.
json MachinesJson(const std::vector<TMachineColumn>& Machines) {
    json machines = json::array();
    for (const TMachineColumn& machine : Machines) {
        json item = RunJson(machine.Run);
        item["label"] = machine.Label;
        machines.push_back(item);
    }
    return machines;
}

json RunsJson(const std::vector<TMachineResults>& Runs) {
    json runs = json::array();
    for (const TMachineResults& run : Runs)
        runs.push_back(RunJson(run));
    return runs;
}

// Only an empty optional becomes null; a value that is present and happens to be 0 stays the
// number 0.
json OptionalJson(const std::optional<double>& Value) {
    return Value ? json(*Value) : json(nullptr);
}

} // namespace

// A benchmark, across_machines or validation section is written only when its table has content,
// so a consumer must test for the key. In the benchmark part, Baseline, Intervals, Validation,
// Best and the cells of a row are all read with the index of Machines and must be at least as long
// as it or match it.
std::string Json(const TReport& Report) {
    json out = json::object();
    const TBenchmarkTable& bench = Report.Benchmark;
    if (!bench.Machines.empty()) {
        json machines = MachinesJson(bench.Machines);
        for (std::size_t m = 0; m < bench.Machines.size(); ++m) {
            // An empty baseline name becomes null, so the key is present for every machine. Both
            // branches are wrapped in json because the conditional operator needs one common type.
            machines[m]["baseline"] =
                bench.Baseline[m].empty() ? json(nullptr) : json(bench.Baseline[m]);
            machines[m]["intervals"] = bench.Intervals[m];
            if (!bench.Intervals[m])
                machines[m]["note"] = NoIntervalText;
            machines[m]["validated"] = bench.Validation[m] == vsValidated;
            // The same test decides further down whether a cell carries runs and outside, so those
            // two keys appear just for machines that list pooled_runs here.
            if (!bench.Machines[m].Pooled.empty())
                machines[m]["pooled_runs"] = RunsJson(bench.Machines[m].Pooled);
        }
        json rows = json::array();
        for (const TBenchmarkRow& row : bench.Rows) {
            json cells = json::array();
            for (std::size_t m = 0; m < row.Cells.size(); ++m) {
                const TBenchmarkCell& cell = row.Cells[m];
                // The null holds the place of the missing cell, because a reader matches cells to
                // machines by position. An entry missing on the second of three machines gives an
                // object, null and an object.
                if (!cell.Present) {
                    cells.push_back(nullptr);
                    continue;
                }
                // Either kind of failure sets failed, and it wins over ValidationPassed in the
                // validation text. A cell with neither a failure nor a pass reads "not validated".
                json c = {{"failed", cell.Failed || cell.ValidationFailed},
                          {"validation", cell.Failed || cell.ValidationFailed ? "Failed"
                                         : cell.ValidationPassed              ? "Passed"
                                                                              : "not validated"}};
                if (!cell.Message.empty())
                    c["message"] = cell.Message;
                // The test is on Failed alone. A cell with just ValidationFailed set therefore has
                // failed as true and still carries its bench, rank and relative figures.
                if (!cell.Failed) {
                    c["bench"] = cell.Bench ? json(*cell.Bench) : json(nullptr);
                    // A rank of 0 or below counts as absent, as does any rank of a cell that is
                    // not ranked. With Rank 3 and RankLow 0 in a ranked cell, rank is 3 and
                    // rank_low is null.
                    const auto rank = [&](int Value) {
                        return cell.Ranked() && Value > 0 ? json(Value) : json(nullptr);
                    };
                    c["rank"] = rank(cell.Rank);
                    c["rank_low"] = rank(cell.RankLow);
                    c["rank_high"] = rank(cell.RankHigh);
                    c["relative"] = OptionalJson(cell.Relative);
                    c["relative_low"] = OptionalJson(cell.RelativeLow);
                    c["relative_high"] = OptionalJson(cell.RelativeHigh);
                    // Without intervals the verdict is the same text as the machine's note, not
                    // null.
                    c["verdict"] = bench.Intervals[m] ? json(cell.Verdict) : json(NoIntervalText);
                    if (!bench.Machines[m].Pooled.empty()) {
                        c["runs"] = cell.Runs;
                        c["outside"] = cell.Outside;
                    }
                    // The three scores need both the detail setting and a cell that has them;
                    // otherwise the keys are left out rather than set to null.
                    if (Report.Detail && cell.HasScores) {
                        c["sub1"] = cell.Sub1;
                        c["sub2"] = cell.Sub2;
                        c["sub3"] = cell.Sub3;
                    }
                }
                cells.push_back(c);
            }
            // Each inner list is a pair that starts with a string, so the JSON library builds an
            // object from it and not a nested array.
            rows.push_back({{"entry", row.Entry}, {"machines", cells}});
        }
        // Best holds row indexes for each machine. They are resolved to entry names here, so the
        // output does not depend on row positions, and the outer array runs parallel to machines.
        json best = json::array();
        for (std::size_t m = 0; m < bench.Machines.size(); ++m) {
            json names = json::array();
            for (int r : bench.Best[m])
                names.push_back(bench.Rows[r].Entry);
            best.push_back(names);
        }
        out["benchmark"] = {{"machines", machines}, {"rows", rows}, {"best", best}};
    }
    if (!Report.Summary.Groups.empty()) {
        json groups = json::array();
        // The group index g also selects the cell and the ValidatedEverywhere flag within every
        // summary row.
        for (std::size_t g = 0; g < Report.Summary.Groups.size(); ++g) {
            const TSummaryGroup& group = Report.Summary.Groups[g];
            json entries = json::array(), recommended = json::array();
            for (int r : group.Recommended)
                recommended.push_back(Report.Summary.Rows[r].Entry);
            for (const TSummaryRow& row : Report.Summary.Rows) {
                const TSummaryCell& cell = row.Cells[g];
                // Entries that no machine of the group covers are skipped, not set to null. The
                // entries of two groups can thus differ in length and have to be matched by name,
                // unlike the cells of a benchmark row.
                if (cell.Machines == 0)
                    continue;
                entries.push_back({{"entry", row.Entry},
                                   {"geometric_mean", cell.GeometricMean},
                                   {"machines", cell.Machines},
                                   {"lowest", cell.Lowest},
                                   {"highest", cell.Highest},
                                   {"validated_everywhere", bool(row.ValidatedEverywhere[g])}});
            }
            groups.push_back({{"code_target", group.Name},
                              {"machines", group.Machines},
                              {"recommended", recommended},
                              {"entries", entries}});
        }
        out["across_machines"] = {{"reference", ReferenceEntryName}, {"groups", groups}};
    }
    const TValidationTable& valid = Report.Validation;
    // Absent cells are null here too, so a row's cells keep the order of this table's own
    // machines, which need not be those of the benchmark section.
    if (!valid.Machines.empty()) {
        json rows = json::array();
        for (const TValidationRow& row : valid.Rows) {
            json cells = json::array();
            for (const TValidationCell& cell : row.Cells)
                cells.push_back(cell.Present ? json{{"verdict", cell.Passed ? "Passed" : "Failed"},
                                                    {"message", cell.Message}}
                                             : json(nullptr));
            rows.push_back({{"entry", row.Entry}, {"machines", cells}});
        }
        out["validation"] = {{"machines", MachinesJson(valid.Machines)}, {"rows", rows}};
    }
    // Written even when there are no warnings, as an empty array, so a reader can rely on the key.
    json warnings = json::array();
    for (const TReadWarning& warning : Report.Warnings)
        warnings.push_back(
            {{"file", warning.FileName}, {"line", warning.Line}, {"text", warning.Text}});
    out["warnings"] = warnings;
    // Texts are UTF-8 already; replace guards the output should one slip through.
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

} // namespace report::format

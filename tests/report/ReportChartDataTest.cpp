// What the charts of ratios show, taken from a benchmark table: the order of the entries (by
// ratio and by the catalogue), own routines marked, the texts at the bars' ends.
#include "tables/ReportChartData.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace report;

namespace {

TBenchmarkCell Measured(double Ratio) {
    TBenchmarkCell cell;
    cell.Present = true;
    cell.Bench = 100;
    cell.Relative = Ratio;
    return cell;
}

TBenchmarkCell WithInterval(double Ratio, double Low, double High) {
    TBenchmarkCell cell = Measured(Ratio);
    cell.RelativeLow = Low;
    cell.RelativeHigh = High;
    return cell;
}

TBenchmarkCell Failed(const std::string& Message) {
    TBenchmarkCell cell;
    cell.Present = true;
    cell.Failed = true;
    cell.Message = Message;
    return cell;
}

TBenchmarkCell FailedValidation() {
    TBenchmarkCell cell = Measured(0.4); // measured, fastest of all, but failed validation
    cell.ValidationFailed = true;
    return cell;
}

TBenchmarkCell NoRatio() {
    TBenchmarkCell cell;
    cell.Present = true;
    cell.Bench = 100;
    return cell;
}

// Two machines, catalogue entries and an own routine after them. Geometric means of
// the measured ratios, worked out by hand: TQZ sqrt(0.62 * 0.92) = 0.755, KY sqrt(0.645 * 0.9)
// = 0.762, RTL and RVM_IA32_1_a 1.0 (a tie: the catalogue's order), MyCopy 0.5 (one machine),
// Nux_IA32_1_b 0.4 on the second machine only (it failed on the first), Wep_Pas_1_d none (no
// baseline), KY_IA32_6_a failed on both.
TBenchmarkTable Table() {
    TBenchmarkTable table;
    table.Machines.resize(2);
    table.Machines[0].Label = "Alpha";
    table.Machines[1].Label = "Beta";
    const TBenchmarkCell absent;
    table.Rows = {
        {"StrCopy_RTL_IA32", {WithInterval(1, 1, 1), Measured(1)}},
        {"StrCopy_RVM_IA32_1_a", {WithInterval(1, 0.8, 1.2), Measured(1)}},
        {"StrCopy_Nux_IA32_1_b", {Failed("Validate16: reads past the terminator"), Measured(0.4)}},
        {"StrCopy_Wep_Pas_1_d", {NoRatio(), NoRatio()}},
        {"StrCopy_KY_IA32_6_a", {Failed(""), FailedValidation()}},
        {"StrCopy_KY_IA32_5_c", {WithInterval(0.645, 0.63, 0.66), Measured(0.9)}},
        {"StrCopy_TQZ_IA32_8_a", {WithInterval(0.62, 0.6, 0.64), Measured(0.92)}},
        {"MyCopy", {Measured(0.5), absent}},
    };
    return table;
}

std::vector<std::string> Names(const TRelativeChartData& Data) {
    std::vector<std::string> names;
    for (const TRelativeEntry& entry : Data.Entries)
        names.push_back(entry.Name);
    return names;
}

const TRelativeEntry& Entry(const TRelativeChartData& Data, const std::string& Name) {
    for (const TRelativeEntry& entry : Data.Entries)
        if (entry.Name == Name)
            return entry;
    throw std::runtime_error("no entry " + Name);
}

} // namespace

TEST(RelativeChartOfTable, FastestFirstFailedLastOrTheCatalogueOrder) {
    const TBenchmarkTable table = Table();
    // Measured entries by their geometric mean, then the entry without a ratio, then the one
    // that failed on both machines.
    EXPECT_EQ(
        Names(RelativeChartOfTable(table, coRatio)),
        (std::vector<std::string>{"StrCopy_Nux_IA32_1_b", "MyCopy", "StrCopy_TQZ_IA32_8_a",
                                  "StrCopy_KY_IA32_5_c", "StrCopy_RTL_IA32", "StrCopy_RVM_IA32_1_a",
                                  "StrCopy_Wep_Pas_1_d", "StrCopy_KY_IA32_6_a"}));
    std::vector<std::string> catalogue;
    for (const TBenchmarkRow& row : table.Rows)
        catalogue.push_back(row.Entry);
    EXPECT_EQ(Names(RelativeChartOfTable(table, coCatalogue)), catalogue);
}

TEST(RelativeChartOfTable, OwnRoutinesMarkedAndEveryCellsText) {
    const TRelativeChartData data = RelativeChartOfTable(Table(), coRatio);
    EXPECT_EQ(data.Machines, (std::vector<std::string>{"Alpha", "Beta"}));
    for (const TRelativeEntry& entry : data.Entries) {
        EXPECT_EQ(entry.Own, entry.Name == "MyCopy") << entry.Name;
        EXPECT_EQ(entry.Cells.size(), 2u) << entry.Name;
    }
    struct TCase {
        const char* Entry;
        std::size_t Machine;
        const char* Text;
        bool Failed;
    };
    const TCase cases[] = {
        {"StrCopy_TQZ_IA32_8_a", 0, "0.620 (0.600\u20130.640)", false},
        {"StrCopy_TQZ_IA32_8_a", 1, "0.920", false},
        {"StrCopy_RVM_IA32_1_a", 0, "1.000 (0.800\u20131.200)", false},
        {"StrCopy_Nux_IA32_1_b", 0, "Failed: Validate16: reads past the terminator", true},
        {"StrCopy_KY_IA32_6_a", 0, "Failed", true},
        {"StrCopy_KY_IA32_6_a", 1, "Failed validation", true},
        {"StrCopy_Wep_Pas_1_d", 0, "n/a", false},
        {"MyCopy", 1, "not measured", false},
    };
    for (const TCase& c : cases) {
        const TRelativeCell& cell = Entry(data, c.Entry).Cells[c.Machine];
        EXPECT_EQ(cell.Text, c.Text) << c.Entry << " on machine " << c.Machine;
        EXPECT_EQ(cell.Failed, c.Failed) << c.Entry << " on machine " << c.Machine;
        // A failed cell draws no bar, whatever was measured before it failed.
        if (c.Failed) {
            EXPECT_FALSE(std::isfinite(cell.Ratio)) << c.Entry;
        }
    }
    const TRelativeCell& interval = Entry(data, "StrCopy_RVM_IA32_1_a").Cells[0];
    EXPECT_DOUBLE_EQ(interval.Ratio, 1.0);
    EXPECT_DOUBLE_EQ(interval.Low, 0.8);
    EXPECT_DOUBLE_EQ(interval.High, 1.2);
}

TEST(RelativeChartOfTable, LongReasonsAreCutBetweenCharacters) {
    const std::string sixty(ChartReasonLength, 'x');
    EXPECT_EQ(ShortChartReason(sixty), sixty);
    EXPECT_EQ(ShortChartReason(sixty + "y"), sixty + "\u2026");
    // 61 two-byte characters: cut after the 60th, never inside one.
    std::string accents;
    for (int i = 0; i < 61; ++i)
        accents += "\u00e9";
    EXPECT_EQ(ShortChartReason(accents), accents.substr(0, 120) + "\u2026");
    EXPECT_EQ(ShortChartReason(""), "");
}

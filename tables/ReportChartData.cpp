/*
 * Turns a benchmark table into the data of a ratio chart. RelativeChartOfTable converts the table
 * cell by cell through CellOf, keeping the cells of a row in the table's order. For coRatio it
 * then sorts the finished entries by the class and mean that OrderClass works out from those
 * cells.
 */
#include "tables/ReportChartData.h"

#include "candidates/Catalogue.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace report {

std::string ShortChartReason(const std::string& Reason) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < Reason.size(); ++i) {
        // A byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(Reason[i]) & 0xC0) == 0x80)
            continue;
        // Tested before counting, so a reason of exactly ChartReasonLength characters comes back
        // whole; the cut falls at the first byte of the character after them.
        if (characters == ChartReasonLength)
            return Reason.substr(0, i) + "\u2026";
        ++characters;
    }
    return Reason;
}

namespace {

TRelativeCell CellOf(const TBenchmarkCell& Cell) {
    TRelativeCell cell;
    if (!Cell.Present) {
        cell.Text = "not measured";
        return cell;
    }
    // Failure is tested before the ratio, so a failed cell that also carries a ratio keeps Ratio
    // at NaN and does not count in OrderClass.
    if (Cell.Failed || Cell.ValidationFailed) {
        cell.Failed = true;
        if (!Cell.Message.empty())
            cell.Text = "Failed: " + ShortChartReason(Cell.Message);
        else
            cell.Text = Cell.Failed ? "Failed" : "Failed validation";
        return cell;
    }
    if (!Cell.Relative) {
        cell.Text = "n/a";
        return cell;
    }
    cell.Ratio = *Cell.Relative;
    // An interval needs both bounds; with only one of them Low and High stay NaN and the text is
    // the ratio alone.
    if (Cell.RelativeLow && Cell.RelativeHigh) {
        cell.Low = *Cell.RelativeLow;
        cell.High = *Cell.RelativeHigh;
        cell.Text = IntervalText(cell.Ratio, cell.Low, cell.High);
    } else {
        cell.Text = RatioText(cell.Ratio);
    }
    return cell;
}

// 0: measured somewhere, 1: no ratio and not failed, 2: failed wherever it was present.
int OrderClass(const TRelativeEntry& Entry, double& MeanLog) {
    double sum = 0;
    int measured = 0;
    bool failed = false;
    for (const TRelativeCell& cell : Entry.Cells) {
        failed = failed || cell.Failed;
        // The logarithm needs a positive, finite ratio. Ratios 0.5 and 2.0 give a mean log of 0,
        // the same place as a single 1.0.
        if (!cell.Failed && std::isfinite(cell.Ratio) && cell.Ratio > 0) {
            sum += std::log(cell.Ratio);
            ++measured;
        }
    }
    MeanLog = measured ? sum / measured : 0;
    // One usable ratio is enough for class 0, even when the entry failed on other machines.
    return measured ? 0 : failed ? 2 : 1;
}

} // namespace

TRelativeChartData RelativeChartOfTable(const TBenchmarkTable& Table, TChartOrder Order) {
    TRelativeChartData data;
    for (const TMachineColumn& machine : Table.Machines)
        data.Machines.push_back(machine.Label);
    std::unordered_set<std::string> catalogue;
    for (int i = 0; i < CatalogueCount; ++i)
        catalogue.insert(CatalogueEntry(i).Name);
    for (const TBenchmarkRow& row : Table.Rows) {
        TRelativeEntry entry{row.Entry, catalogue.count(row.Entry) == 0, {}};
        for (const TBenchmarkCell& cell : row.Cells)
            entry.Cells.push_back(CellOf(cell));
        data.Entries.push_back(std::move(entry));
    }
    if (Order == coRatio) {
        struct TKey {
            int Class;
            double MeanLog;
        };
        std::vector<std::pair<TKey, TRelativeEntry>> keyed;
        for (TRelativeEntry& entry : data.Entries) {
            TKey key{};
            // The key must be taken before the next line moves the entry's cells away.
            key.Class = OrderClass(entry, key.MeanLog);
            keyed.emplace_back(key, std::move(entry));
        }
        // Stable: entries of equal ratio keep the catalogue's order.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            if (a.first.Class != b.first.Class)
                return a.first.Class < b.first.Class;
            // Only class 0 compares means; entries within class 1 or 2 count as equal and so stay
            // in the table's order.
            return a.first.Class == 0 && a.first.MeanLog < b.first.MeanLog;
        });
        data.Entries.clear();
        for (auto& [key, entry] : keyed)
            data.Entries.push_back(std::move(entry));
    }
    return data;
}

} // namespace report

/*
 * Sorts, thins out and evaluates the tab-separated result lines of a pane. The two editing
 * functions change the TPaneLines object through Exchange and Delete, so its listener hears of
 * every step; the three evaluating ones take a snapshot with BenchLines and write formatted texts
 * and colours into TResultBoxes. Totals are parsed strictly in the sort, where bad text raises,
 * and leniently elsewhere, where it counts as 0. The functions share no state of their own.
 */
#include "bench/pane/PaneAnalysis.h"

#include "bench/pane/FloatText.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

bool HasTab(const std::string& Line) {
    return CharPos('\t', Line) != 0;
}

std::string NameOf(const std::string& Line) {
    const int tab = CharPos('\t', Line);
    // CharPos is 1-based, so "Foo\t12" has its tab at 4 and the name is the 3 characters before
    // it.
    return tab == 0 ? std::string() : Line.substr(0, tab - 1);
}

// The whole rest after the last tab: a total of six or more digits is read as it stands.
std::string TotalOf(const std::string& Line) {
    return Line.substr(Line.rfind('\t') + 1);
}

double ValueOr0(const std::string& Total) {
    double value;
    return TryStrToFloat(Total, value) ? value : 0;
}

void Repaint(TResultBoxes& Boxes) {
    if (Boxes.Repaint)
        Boxes.Repaint();
}

// A line that takes part in the analysis, read once: the comparisons visit every pair.
struct TBenchLine {
    std::string Name;
    std::string Total;
    double Bench;
};

std::vector<TBenchLine> BenchLines(const TPaneLines& Lines) {
    std::vector<TBenchLine> result;
    for (const std::string& line : Lines.Lines())
        if (HasTab(line)) {
            std::string total = TotalOf(line);
            const double bench = ValueOr0(total);
            result.push_back({NameOf(line), std::move(total), bench});
        }
    return result;
}

// 100 x the difference over the mean; Undefined when the mean is not positive.
double SpreadOf(double Bench1, double Bench2, double Undefined) {
    const double DeltaBench = std::fabs(Bench1 - Bench2);
    // Totals 110 and 90 differ by 20 around a mean of 100, which gives 20. For totals from 0 up
    // the result cannot exceed 200, so the large values the callers pass for Undefined outrank
    // every measured spread.
    const double AverageBench = (Bench1 + Bench2) / 2;
    return AverageBench > 0 ? 100 * DeltaBench / AverageBench : Undefined;
}

TBoxColour Colour(double Spread, double YellowAbove, double RedAbove) {
    // Both limits are exclusive, and the red test comes second so that it overrides yellow: with
    // limits 2 and 5, a spread of 5 is yellow and 5.1 is red.
    TBoxColour colour = bcGreen;
    if (Spread > YellowAbove)
        colour = bcYellow;
    if (Spread > RedAbove)
        colour = bcRed;
    return colour;
}

bool EndsInCopyLetter(const std::string& Name) {
    if (Name.empty())
        return false;
    const char last = Name.back();
    return last == 'a' || last == 'b' || last == 'c' || last == 'd';
}

// Drops the last two characters, so "Move_a" and "Move_b" both become "Move" and can be paired.
std::string ShortName(const std::string& Name) {
    return Name.size() <= 2 ? std::string() : Name.substr(0, Name.size() - 2);
}

} // namespace

int CharPos(char Chr, const std::string& Str) {
    const std::size_t at = Str.find(Chr);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

void SortRichEdit(TPaneLines& Lines) {
    // The positions of the lines that take part; the others never move.
    std::vector<int> at;
    for (int i = 0; i < Lines.Count(); ++i)
        if (HasTab(Lines.Get(i)))
            at.push_back(i);
    if (at.size() < 2)
        return;
    // Each total is converted when a comparison first needs it, so a line that is not a number
    // raises at the pair where the sort meets it, after the exchanges before it.
    std::vector<double> value(at.size());
    std::vector<bool> known(at.size(), false);
    const auto total = [&](std::size_t k) {
        if (!known[k]) {
            value[k] = StrToFloat(TotalOf(Lines.Get(at[k])));
            known[k] = true;
        }
        return value[k];
    };
    bool Swapped;
    do {
        Swapped = false;
        for (std::size_t k = 0; k + 1 < at.size(); ++k) {
            const double earlier = total(k);
            const double later = total(k + 1);
            // Strictly less: exchanging equal totals would set Swapped on every pass and the loop
            // would not end.
            if (later < earlier) {
                Lines.Exchange(at[k], at[k + 1]);
                // The cached values move along with their lines, or the cache would describe the
                // wrong line. Both known flags are already set here, because both totals were
                // converted before the comparison.
                std::swap(value[k], value[k + 1]);
                Swapped = true;
            }
        }
    } while (Swapped);
}

void CleanResultsRichEdit(TPaneLines& Lines) {
    if (Lines.Count() < 2)
        return;
    for (int i = 0; i < Lines.Count(); ++i) {
        const std::string name = NameOf(Lines.Get(i));
        int j = i + 1;
        // After Delete the next line has moved up to j, so j advances only when nothing was
        // deleted. Count() is asked again each round because it shrinks.
        while (j < Lines.Count()) {
            if (NameOf(Lines.Get(j)) == name)
                Lines.Delete(j);
            else
                ++j;
        }
    }
}

void BenchmarkStatistics(const TPaneLines& Lines, TResultBoxes& Boxes) {
    const std::vector<TBenchLine> lines = BenchLines(Lines);
    // Starts above any total rather than at a fixed 99999999, which a whole total can exceed.
    double MinBench = std::numeric_limits<double>::infinity();
    double MaxBench = 0;
    double SumBench = 0;
    for (const TBenchLine& line : lines) {
        if (line.Bench < MinBench)
            MinBench = line.Bench;
        if (line.Bench > MaxBench)
            MaxBench = line.Bench;
        SumBench += line.Bench;
    }
    // Without this, an empty pane would show the infinity as MinBench.
    if (lines.empty())
        MinBench = 0;
    const double AverageBench = lines.empty() ? 0 : SumBench / lines.size();
    // All totals 0 (or none at all): no scatter to speak of, and no division by a zero mean.
    const double Spread = AverageBench == 0 ? 0 : (MaxBench - MinBench) * 100 / AverageBench;
    // Totals 90 and 110 give a mean of 100 and a spread of 20.0, shown red, since it is above 3.
    Boxes.MaxBenchEdit = FloatToStrFixed(MaxBench, 0);
    Boxes.MinBenchEdit = FloatToStrFixed(MinBench, 0);
    Boxes.SpreadBenchPercentageEdit = FloatToStrFixed(Spread, 1);
    Boxes.SpreadBenchPercentageColour = Colour(Spread, 1, 3);
    Repaint(Boxes);
}

void BenchmarkTest(const TPaneLines& Lines, TResultBoxes& Boxes) {
    const std::vector<TBenchLine> lines = BenchLines(Lines);
    double MaxSpread = 0;
    for (std::size_t LineNo1 = 0; LineNo1 + 1 < lines.size(); ++LineNo1)
        for (std::size_t LineNo2 = LineNo1 + 1; LineNo2 < lines.size(); ++LineNo2) {
            const TBenchLine& line1 = lines[LineNo1];
            const TBenchLine& line2 = lines[LineNo2];
            if (line1.Name != line2.Name)
                continue;
            const double Spread = SpreadOf(line1.Bench, line2.Bench, 99999);
            // Strictly greater, so among equal spreads the first pair met stays in the boxes. They
            // are updated and repainted at each new maximum, which lets a long comparison show its
            // progress.
            if (Spread > MaxSpread) {
                Boxes.Bench1Edit = line1.Total;
                Boxes.Bench2Edit = line2.Total;
                MaxSpread = Spread;
                Boxes.MaxSpreadBenchPercentageEdit = FloatToStrFixed(MaxSpread, 1);
                Boxes.FunctionNameEdit = line1.Name;
                Boxes.MaxSpreadBenchPercentageColour = Colour(MaxSpread, 2, 5);
                Repaint(Boxes);
            }
        }
}

void AlignmentTest(const TPaneLines& Lines, TResultBoxes& Boxes) {
    const std::vector<TBenchLine> lines = BenchLines(Lines);
    if (lines.size() < 2)
        return;
    // Cleared only once there are two lines to compare; with fewer, the boxes keep what an earlier
    // call put there. When no pair qualifies they stay empty, unlike those of BenchmarkTest, which
    // keep their texts.
    Boxes.AlignmentBench1Edit.clear();
    Boxes.AlignmentBench2Edit.clear();
    Boxes.AlignMaxSpreadBenchPercentageEdit.clear();
    Boxes.AlignFunctionName1Edit.clear();
    Boxes.AlignFunctionName2Edit.clear();
    // Computed once per line, because the loops below look at every pair.
    std::vector<std::string> shortNames;
    std::vector<bool> isCopy;
    for (const TBenchLine& line : lines) {
        shortNames.push_back(ShortName(line.Name));
        isCopy.push_back(EndsInCopyLetter(line.Name));
    }
    double MaxSpread = 0;
    for (std::size_t LineNo1 = 0; LineNo1 + 1 < lines.size(); ++LineNo1)
        for (std::size_t LineNo2 = LineNo1 + 1; LineNo2 < lines.size(); ++LineNo2) {
            if (shortNames[LineNo1] != shortNames[LineNo2] || !isCopy[LineNo1] || !isCopy[LineNo2])
                continue;
            const TBenchLine& line1 = lines[LineNo1];
            const TBenchLine& line2 = lines[LineNo2];
            const double Spread = SpreadOf(line1.Bench, line2.Bench, 999999);
            if (Spread > MaxSpread) {
                Boxes.AlignmentBench1Edit = line1.Total;
                Boxes.AlignmentBench2Edit = line2.Total;
                MaxSpread = Spread;
                Boxes.AlignMaxSpreadBenchPercentageEdit = FloatToStrFixed(MaxSpread, 1);
                Boxes.AlignFunctionName1Edit = line1.Name;
                Boxes.AlignFunctionName2Edit = line2.Name;
                Repaint(Boxes);
            }
        }
}

// Cost of the report analysis on a pane of 1,000 benchmark lines: SortRichEdit, BenchmarkTest
// and AlignmentTest, as Benchmark All runs them after each entry.
//
//   build/perf/bench/perf_report_analysis [lines]
#include "bench/pane/PaneAnalysis.h"
#include "candidates/Catalogue.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::time_point Start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

std::string Line(int Index, std::mt19937& Random) {
    std::uniform_int_distribution<int> score(100, 700);
    // Separate declarators draw in a fixed order; three draws inside the one expression below
    // could be evaluated in any order.
    const int s1 = score(Random), s2 = score(Random), s3 = score(Random);
    return std::string(CatalogueEntry(Index % CatalogueCount).Name) + "\t" +
           std::to_string(Index % 16) + "\t" + std::to_string(s1) + "\t" + std::to_string(s2) +
           "\t" + std::to_string(s3) + "\t" + std::to_string(s1 + s2 + s3);
}

struct TTimes {
    double Sort, Test, Align;
    long Changes;
};

TTimes Analyse(TPaneLines& Lines, TResultBoxes& Boxes) {
    long changes = 0;
    // Counts the changes reported during all three steps, so each time also includes these handler
    // calls.
    Lines.SetOnChange([&](const TPaneLinesChange&) { ++changes; });
    TTimes t;
    auto start = TClock::now();
    SortRichEdit(Lines);
    t.Sort = Ms(start);
    start = TClock::now();
    BenchmarkTest(Lines, Boxes);
    t.Test = Ms(start);
    start = TClock::now();
    AlignmentTest(Lines, Boxes);
    t.Align = Ms(start);
    t.Changes = changes;
    // The handler refers to the local counter, so it must be gone before this function returns and
    // the next case adds a line.
    Lines.SetOnChange(nullptr);
    return t;
}

void Print(const char* Case, const TTimes& T) {
    std::printf("%-34s sort %9.2f ms  test %7.2f ms  align %7.2f ms  total %9.2f ms  "
                "(%ld exchanges)\n",
                Case, T.Sort, T.Test, T.Align, T.Sort + T.Test + T.Align, T.Changes);
}

} // namespace

int main(int argc, char** argv) {
    // An argument that is not a number gives 0 from atoi, and the pane then starts empty.
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    // The fixed seed repeats the same scores from run to run, which keeps timings comparable.
    std::mt19937 random(20240607);
    TResultBoxes boxes;
    int repaints = 0;
    boxes.Repaint = [&] { ++repaints; };

    TPaneLines lines;
    for (int i = 0; i < count; ++i)
        lines.Add(Line(i, random));
    std::printf("%d lines\n", count);
    Print("unsorted pane", Analyse(lines, boxes));
    // The cases share one pane and depend on their order: this one measures the lines as the first
    // case left them.
    Print("sorted pane", Analyse(lines, boxes));
    // What Benchmark All meets at each entry: a sorted pane and one new line at its end.
    lines.Add(Line(count, random));
    Print("sorted pane plus one new line", Analyse(lines, boxes));
    std::printf("repaints requested: %d\n", repaints);
    return 0;
}

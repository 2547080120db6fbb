// The analysis of the benchmark lines in the report pane.
//
// A line's name is the text before its first tab, its total the whole text after its last tab.
// Lines without a tab (the empty line and the summary line of a Spread Test) stay where they are
// and take no part in the sort, the statistics or the comparisons.
#pragma once

#include "bench/pane/PaneLines.h"
#include "bench/pane/ResultBoxes.h"

#include <string>

// The 1-based position of the first Chr in Str, 0 when there is none.
int CharPos(char Chr, const std::string& Str);

// Ascending by total (bubble sort, so lines with equal totals keep their order). A total that
// is not a number raises EConvertError; the exchanges made until then stay.
void SortRichEdit(TPaneLines& Lines);

// Keeps only the first line of each name (lines without a tab share the empty name).
void CleanResultsRichEdit(TPaneLines& Lines);

// Largest and smallest total and their spread in percent of the mean.
void BenchmarkStatistics(const TPaneLines& Lines, TResultBoxes& Boxes);

// The largest spread between two lines of one name; the boxes keep their texts when no pair
// beats 0.
void BenchmarkTest(const TPaneLines& Lines, TResultBoxes& Boxes);

// The largest spread between two lines of alignment copies ("_a" .. "_d") of one routine.
void AlignmentTest(const TPaneLines& Lines, TResultBoxes& Boxes);

// The analysis of the report lines, one table of panes and expected outcomes.
#include "bench/pane/PaneAnalysis.h"
#include "bench/pane/FloatText.h"
#include "tests/bench/EnumPrinters.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using TOperation = void (*)(TPaneLines&, TResultBoxes&);

// Takes the boxes only to fit TOperation and leaves them unnamed, since SortRichEdit gets just the
// lines. The order is ascending by the number after the last tab, and equal totals keep their
// order: P 90, Q 90, R 80, S 90 becomes R, P, Q, S.
void Sort(TPaneLines& Lines, TResultBoxes&) {
    SortRichEdit(Lines);
}
// The name is the text before the first tab, and a later line with a name already met is removed.
// Lines without a tab all count as the empty name, so after an empty line a "Spread [%]" line goes
// too.
void Clean(TPaneLines& Lines, TResultBoxes&) {
    CleanResultsRichEdit(Lines);
}
// The spread is the largest total minus the smallest, in percent of the mean of the totals. A
// total that is no number counts as 0 here instead of raising: "Passed" and 100 give a maximum of
// 100, a minimum of 0, a mean of 50 and so 200.0.
void Statistics(TPaneLines& Lines, TResultBoxes& Boxes) {
    BenchmarkStatistics(Lines, Boxes);
}
// Looks for the two lines of one name that lie furthest apart, relative to the mean of the two.
// Only a strictly larger spread replaces the pair found so far, and each replacement repaints:
// 100, 101, 110 shows 1.0 first and then 9.5. When no pair has a spread above zero, the boxes keep
// what they had.
void Test(TPaneLines& Lines, TResultBoxes& Boxes) {
    BenchmarkTest(Lines, Boxes);
}
// Compares totals across copies of one routine, so unlike BenchmarkTest it can pair two different
// names. With two or more benchmark lines but no qualifying pair it empties its five boxes without
// a repaint; with a single benchmark line it leaves them as they were.
void Align(TPaneLines& Lines, TResultBoxes& Boxes) {
    AlignmentTest(Lines, Boxes);
}
// The "Clean" button.
void CleanThenTest(TPaneLines& Lines, TResultBoxes& Boxes) {
    // The cleaning has to come first. For A 90, B 95, A 97 it removes the second A, so no name is
    // left twice and the test finds no pair; testing first would pair 90 with 97 and show 7 /
    // 93.5, that is 7.5.
    CleanResultsRichEdit(Lines);
    BenchmarkTest(Lines, Boxes);
}

const char* ColourName(TBoxColour Colour) {
    // Indexed by the value of the enumerator, so the names must stand in the order in which
    // TBoxColour declares its colours, and a new colour needs an entry here.
    static const char* const names[] = {"none", "green", "yellow", "red"};
    return names[Colour];
}

// Every text and colour, so that a case also shows what an operation must leave alone.
std::string Show(const TResultBoxes& B) {
    std::string shown;
    // Walks the descriptor table instead of naming the fields, so a box added to the table is
    // compared in every case without a change here. Text and Colour are pointers to members,
    // applied to the object passed in.
    for (const TResultBoxDescriptor& box : ResultBoxDescriptors) {
        if (!shown.empty())
            shown.append(" ");
        shown.append(box.Name).append("=").append(B.*box.Text);
        // A box without a colour has a null Colour in its descriptor, and applying a null member
        // pointer would be undefined behaviour, hence the check before the access.
        if (box.Colour != nullptr)
            shown.append("/").append(ColourName(B.*box.Colour));
    }
    return shown;
}

// An aggregate filled by position: the inner braces at the start of each row initialise the
// NamedCase base, and the rest follow in the order declared here. Moving or inserting a field
// shifts the values of every row in the table.
struct TAnalysisCase : NamedCase {
    TOperation Operation;
    std::vector<std::string> Lines;
    // The boxes before the operation runs. The rows start from Earlier() and not from empty boxes,
    // so that a box wrongly cleared shows up as well as one wrongly filled.
    TResultBoxes Before;
    std::vector<std::string> LinesAfter;
    TResultBoxes After;
    // The three spread boxes at each repaint: statistics / pair / alignment.
    std::vector<std::string> Repaints;
    // Set when the operation must throw EConvertError. It stands last with a default, so that only
    // the raising rows need to spell it out.
    bool Raises = false;
};

class PaneAnalysis : public ::testing::TestWithParam<TAnalysisCase> {
protected:
    // The expected texts are written with a point, such as "3.0", so the separator is fixed here
    // and does not depend on the locale of the machine. TearDown gives the choice back to the
    // locale for the tests that follow.
    void SetUp() override { SetDecimalSeparator("."); }
    void TearDown() override { SetDecimalSeparator(""); }
};

// Runs one row of the table: fill the lines, copy the boxes, record the repaints, run the
// operation, then compare all three results. The comparisons also run after an expected exception,
// so a raising row pins down the state left behind: X 50, Y 40, "Passed" must end with Y and X
// already exchanged.
TEST_P(PaneAnalysis, Case) {
    const TAnalysisCase& c = GetParam();
    TPaneLines lines;
    for (const std::string& line : c.Lines)
        lines.Add(line);
    TResultBoxes boxes = c.Before;
    std::vector<std::string> repaints;
    // Set only after the copy from the row, because the callback has to read this local object,
    // which it holds by reference. It stores the texts as they are at the moment of the call, so a
    // repaint made before its box was written would record the old text.
    boxes.Repaint = [&] {
        repaints.push_back(boxes.SpreadBenchPercentageEdit + " / " +
                           boxes.MaxSpreadBenchPercentageEdit + " / " +
                           boxes.AlignMaxSpreadBenchPercentageEdit);
    };
    if (c.Raises)
        EXPECT_THROW(c.Operation(lines, boxes), EConvertError);
    else
        c.Operation(lines, boxes);
    EXPECT_EQ(lines.Lines(), c.LinesAfter);
    // Compared as one string, so a failure prints all the boxes side by side. The Repaint callback
    // is not part of it.
    EXPECT_EQ(Show(boxes), Show(c.After));
    // Number, order and content of the repaints all count: an additional repaint fails the case
    // even when the boxes end up right, and an empty list means that none may happen.
    EXPECT_EQ(repaints, c.Repaints);
}

// Builds a benchmark line with the total in the last column; L("X", "142") is "X", 0, 1, 2, 3 and
// 142 with tabs between. The middle columns hold small numbers that differ from the totals in the
// table, so reading the wrong column gives a wrong result.
std::string L(const std::string& Name, const std::string& Total) {
    return Name + "\t0\t1\t2\t3\t" + Total;
}
// A failed benchmark still carries a number in its last column, so it sorts as 99999, behind 87
// and 142, and does not raise.
const std::string FailedLine = "StrCopy_Bad_1_a\t4\tFailed\t99999\t99999\t99999";
// Has no tab and is therefore no benchmark line, although it ends in a number that a careless
// reading could take for a total.
const std::string SpreadLine = "Spread [%] :  3.0";

// Boxes an earlier analysis filled; the cases show which of them an operation keeps.
TResultBoxes Earlier() {
    // Each box gets a text of its own, and the two colours differ, so a value written to the wrong
    // box cannot pass unnoticed. The spread texts "s", "ms" and "as" also appear in the expected
    // repaints, where they mark the boxes the operation did not touch.
    TResultBoxes b;
    b.MaxBenchEdit = "m1";
    b.MinBenchEdit = "m2";
    // A temporary: GCC 12 takes the assignment of this one-character literal at -O2 for an
    // overlapping copy (-Wrestrict, a known false alarm of its string header).
    b.SpreadBenchPercentageEdit = std::string("s");
    b.SpreadBenchPercentageColour = bcRed;
    b.Bench1Edit = "b1";
    b.Bench2Edit = "b2";
    b.MaxSpreadBenchPercentageEdit = "ms";
    b.MaxSpreadBenchPercentageColour = bcYellow;
    b.FunctionNameEdit = "fn";
    b.AlignmentBench1Edit = "a1";
    b.AlignmentBench2Edit = "a2";
    b.AlignFunctionName1Edit = "an1";
    b.AlignFunctionName2Edit = "an2";
    b.AlignMaxSpreadBenchPercentageEdit = "as";
    return b;
}

// Starts from the filled boxes and applies the change to them, so an expected result names only
// what the operation writes and everything else must still hold its earlier text.
TResultBoxes With(std::function<void(TResultBoxes&)> Change) {
    TResultBoxes b = Earlier();
    Change(b);
    return b;
}

// What BenchmarkStatistics may write: four boxes and no others. The colour is given apart from the
// text because it does not follow from it: 100 and 103 spread by 3 / 101.5 = 2.96, which is shown
// as 3.0 but is still yellow.
TResultBoxes Statistic(const char* Max, const char* Min, const char* Spread, TBoxColour Colour) {
    return With([=](TResultBoxes& b) {
        b.MaxBenchEdit = Max;
        b.MinBenchEdit = Min;
        b.SpreadBenchPercentageEdit = Spread;
        b.SpreadBenchPercentageColour = Colour;
    });
}

// What BenchmarkTest may write. Bench1 and Bench2 are in line order, not by size, so 123456
// followed by 123450 stays that way round. They hold the column's text as it stands, which is why
// "Passed" and "Failed" can appear in them.
TResultBoxes Pair(const char* Bench1, const char* Bench2, const char* Spread, TBoxColour Colour,
                  const char* Name) {
    return With([=](TResultBoxes& b) {
        b.Bench1Edit = Bench1;
        b.Bench2Edit = Bench2;
        b.MaxSpreadBenchPercentageEdit = Spread;
        b.MaxSpreadBenchPercentageColour = Colour;
        b.FunctionNameEdit = Name;
    });
}

// What AlignmentTest may write: two names, since the lines may come from different copies, and no
// colour. For 100 and 104 the spread is 4 / 102 = 3.92, shown as 3.9.
TResultBoxes Alignment(const char* Bench1, const char* Bench2, const char* Spread,
                       const char* Name1, const char* Name2) {
    return With([=](TResultBoxes& b) {
        b.AlignmentBench1Edit = Bench1;
        b.AlignmentBench2Edit = Bench2;
        b.AlignMaxSpreadBenchPercentageEdit = Spread;
        b.AlignFunctionName1Edit = Name1;
        b.AlignFunctionName2Edit = Name2;
    });
}

// The result when several benchmark lines hold no qualifying pair: results of an earlier run must
// not stay on display.
const TResultBoxes NoAlignment = Alignment("", "", "", "", "");
// Two copies of one routine, alike up to the last letter, so they qualify as a pair; RTL below
// ends in a digit and does not, even when it occurs twice.
const std::string A6 = "StrCopy_TQZ_IA32_6_a", C6 = "StrCopy_TQZ_IA32_6_c";
const std::string RTL = "StrCopy_RTL_IA32";

INSTANTIATE_TEST_SUITE_P(
    Cases, PaneAnalysis,
    ::testing::Values(
        // --- SortRichEdit
        TAnalysisCase{{"Sort_failed_line_sorts_as_99999"},
                      Sort,
                      {L("X", "142"), FailedLine, L("Y", "87")},
                      Earlier(),
                      {L("Y", "87"), L("X", "142"), FailedLine},
                      Earlier(),
                      {}},
        TAnalysisCase{{"Sort_equal_totals_keep_their_order"},
                      Sort,
                      {L("P", "90"), L("Q", "90"), L("R", "80"), L("S", "90")},
                      Earlier(),
                      {L("R", "80"), L("P", "90"), L("Q", "90"), L("S", "90")},
                      Earlier(),
                      {}},
        TAnalysisCase{{"Sort_reads_a_six_digit_total_whole"},
                      Sort,
                      {L("X", "123456"), L("Y", "99999"), L("Z", "12346")},
                      Earlier(),
                      {L("Z", "12346"), L("Y", "99999"), L("X", "123456")},
                      Earlier(),
                      {}},
        // The exchange of the first pair stays when the second pair meets "Passed".
        TAnalysisCase{{"Sort_raises_on_a_validation_line"},
                      Sort,
                      {L("X", "50"), L("Y", "40"), "StrCopy_RTL_IA32\t0\tPassed"},
                      Earlier(),
                      {L("Y", "40"), L("X", "50"), "StrCopy_RTL_IA32\t0\tPassed"},
                      Earlier(),
                      {},
                      true},
        TAnalysisCase{{"Sort_raises_on_an_empty_total"},
                      Sort,
                      {L("X", "50"), "Y\t0\t"},
                      Earlier(),
                      {L("X", "50"), "Y\t0\t"},
                      Earlier(),
                      {},
                      true},
        TAnalysisCase{{"Sort_leaves_a_single_line_alone"},
                      Sort,
                      {"StrCopy_RTL_IA32\t0\tPassed"},
                      Earlier(),
                      {"StrCopy_RTL_IA32\t0\tPassed"},
                      Earlier(),
                      {}},
        // Lines without a tab keep their places; the others sort around them.
        TAnalysisCase{{"Sort_around_lines_without_a_tab"},
                      Sort,
                      {L("X", "95"), "", L("Y", "90"), SpreadLine, L("Z", "70")},
                      Earlier(),
                      {L("Z", "70"), "", L("Y", "90"), SpreadLine, L("X", "95")},
                      Earlier(),
                      {}},
        // --- CleanResultsRichEdit and the "Clean" button
        TAnalysisCase{{"Clean_keeps_the_first_of_each_name"},
                      Clean,
                      {L("A", "90"), L("B", "95"), L("A", "97")},
                      Earlier(),
                      {L("A", "90"), L("B", "95")},
                      Earlier(),
                      {}},
        TAnalysisCase{{"Clean_button_tests_the_remaining_lines"},
                      CleanThenTest,
                      {L("A", "90"), L("B", "95"), L("A", "97")},
                      Earlier(),
                      {L("A", "90"), L("B", "95")},
                      Earlier(),
                      {}},
        TAnalysisCase{{"Clean_names_are_case_sensitive_and_tabless_lines_share_one"},
                      Clean,
                      {L("A", "90"), "", L("a", "91"), SpreadLine, L("A", "92")},
                      Earlier(),
                      {L("A", "90"), "", L("a", "91")},
                      Earlier(),
                      {}},
        // --- BenchmarkStatistics
        TAnalysisCase{{"Statistics_3_0_is_yellow_below_3"},
                      Statistics,
                      {L("X", "100"), L("X", "103")},
                      Earlier(),
                      {L("X", "100"), L("X", "103")},
                      Statistic("103", "100", "3.0", bcYellow),
                      {"3.0 / ms / as"}},
        TAnalysisCase{{"Statistics_9_5_is_red"},
                      Statistics,
                      {L("X", "110"), L("Y", "100")},
                      Earlier(),
                      {L("X", "110"), L("Y", "100")},
                      Statistic("110", "100", "9.5", bcRed),
                      {"9.5 / ms / as"}},
        TAnalysisCase{{"Statistics_1_0_shown_but_green"},
                      Statistics,
                      {L("X", "100"), L("X", "101")},
                      Earlier(),
                      {L("X", "100"), L("X", "101")},
                      Statistic("101", "100", "1.0", bcGreen),
                      {"1.0 / ms / as"}},
        TAnalysisCase{{"Statistics_over_totals_all_zero"},
                      Statistics,
                      {L("X", "0"), L("Y", "0")},
                      Earlier(),
                      {L("X", "0"), L("Y", "0")},
                      Statistic("0", "0", "0.0", bcGreen),
                      {"0.0 / ms / as"}},
        // Totals are read whole everywhere; read as their first five digits, 123456 would count
        // as 12345 and the boxes would show a wrong result.
        TAnalysisCase{{"Statistics_read_six_digit_totals_whole"},
                      Statistics,
                      {L("X", "123456"), L("Y", "100000")},
                      Earlier(),
                      {L("X", "123456"), L("Y", "100000")},
                      Statistic("123456", "100000", "21.0", bcRed),
                      {"21.0 / ms / as"}},
        TAnalysisCase{{"Statistics_minimum_above_99999999"},
                      Statistics,
                      {L("X", "123456789"), L("Y", "123456789")},
                      Earlier(),
                      {L("X", "123456789"), L("Y", "123456789")},
                      Statistic("123456789", "123456789", "0.0", bcGreen),
                      {"0.0 / ms / as"}},
        TAnalysisCase{{"Statistics_count_a_non_number_as_0"},
                      Statistics,
                      {"V\t0\tPassed", L("X", "100")},
                      Earlier(),
                      {"V\t0\tPassed", L("X", "100")},
                      Statistic("100", "0", "200.0", bcRed),
                      {"200.0 / ms / as"}},
        // The mean is over the two benchmark lines only (over four it would be 5.9).
        TAnalysisCase{{"Statistics_skip_lines_without_a_tab"},
                      Statistics,
                      {L("X", "100"), "", L("X", "103"), SpreadLine},
                      Earlier(),
                      {L("X", "100"), "", L("X", "103"), SpreadLine},
                      Statistic("103", "100", "3.0", bcYellow),
                      {"3.0 / ms / as"}},
        // --- BenchmarkTest
        TAnalysisCase{{"Test_9_5_is_red"},
                      Test,
                      {L("X", "100"), L("Y", "50"), L("X", "110")},
                      Earlier(),
                      {L("X", "100"), L("Y", "50"), L("X", "110")},
                      Pair("100", "110", "9.5", bcRed, "X"),
                      {"s / 9.5 / as"}},
        TAnalysisCase{{"Test_each_larger_spread_replaces"},
                      Test,
                      {L("X", "100"), L("X", "101"), L("X", "110")},
                      Earlier(),
                      {L("X", "100"), L("X", "101"), L("X", "110")},
                      Pair("100", "110", "9.5", bcRed, "X"),
                      {"s / 1.0 / as", "s / 9.5 / as"}},
        // The colours follow the unrounded spread: 1.98 and 4.97.
        TAnalysisCase{{"Test_2_0_shown_but_green"},
                      Test,
                      {L("X", "100"), L("X", "102")},
                      Earlier(),
                      {L("X", "100"), L("X", "102")},
                      Pair("100", "102", "2.0", bcGreen, "X"),
                      {"s / 2.0 / as"}},
        TAnalysisCase{{"Test_5_0_shown_but_yellow"},
                      Test,
                      {L("X", "1000"), L("X", "1051")},
                      Earlier(),
                      {L("X", "1000"), L("X", "1051")},
                      Pair("1000", "1051", "5.0", bcYellow, "X"),
                      {"s / 5.0 / as"}},
        TAnalysisCase{{"Test_first_of_equal_spreads_stays"},
                      Test,
                      {L("A", "100"), L("B", "100"), L("A", "110"), L("B", "110")},
                      Earlier(),
                      {L("A", "100"), L("B", "100"), L("A", "110"), L("B", "110")},
                      Pair("100", "110", "9.5", bcRed, "A"),
                      {"s / 9.5 / as"}},
        TAnalysisCase{{"Test_equal_totals_change_nothing"},
                      Test,
                      {L("A", "100"), L("A", "100")},
                      Earlier(),
                      {L("A", "100"), L("A", "100")},
                      Earlier(),
                      {}},
        TAnalysisCase{{"Test_names_are_case_sensitive"},
                      Test,
                      {L("A", "100"), L("a", "200")},
                      Earlier(),
                      {L("A", "100"), L("a", "200")},
                      Earlier(),
                      {}},
        TAnalysisCase{{"Test_two_non_numbers_spread_99999"},
                      Test,
                      {"V\t0\tPassed", "V\t0\tFailed"},
                      Earlier(),
                      {"V\t0\tPassed", "V\t0\tFailed"},
                      Pair("Passed", "Failed", "99999.0", bcRed, "V"),
                      {"s / 99999.0 / as"}},
        TAnalysisCase{{"Test_reads_six_digit_totals_whole"},
                      Test,
                      {L("X", "123456"), L("X", "123450")},
                      Earlier(),
                      {L("X", "123456"), L("X", "123450")},
                      Pair("123456", "123450", "0.0", bcGreen, "X"),
                      {"s / 0.0 / as"}},
        // Two Spread Test summaries share the empty name but are no measurements.
        TAnalysisCase{{"Test_skips_lines_without_a_tab"},
                      Test,
                      {"", "Spread [%] :  1.0", "Spread [%] :  9.0"},
                      Earlier(),
                      {"", "Spread [%] :  1.0", "Spread [%] :  9.0"},
                      Earlier(),
                      {}},
        // --- AlignmentTest
        TAnalysisCase{{"Align_copies_a_and_c_spread_3_9"},
                      Align,
                      {L(A6, "100"), L(RTL, "50"), L(C6, "104")},
                      Earlier(),
                      {L(A6, "100"), L(RTL, "50"), L(C6, "104")},
                      Alignment("100", "104", "3.9", A6.c_str(), C6.c_str()),
                      {"s / ms / 3.9"}},
        TAnalysisCase{{"Align_a_name_ending_in_2_never_qualifies"},
                      Align,
                      {L(RTL, "100"), L(RTL, "110")},
                      Earlier(),
                      {L(RTL, "100"), L(RTL, "110")},
                      NoAlignment,
                      {}},
        TAnalysisCase{{"Align_other_routine_does_not_qualify"},
                      Align,
                      {L("StrCopy_TQZ_IA32_7_a", "100"), L(C6, "110")},
                      Earlier(),
                      {L("StrCopy_TQZ_IA32_7_a", "100"), L(C6, "110")},
                      NoAlignment,
                      {}},
        TAnalysisCase{{"Align_two_lines_of_one_copy_qualify"},
                      Align,
                      {L(A6, "100"), L(C6, "101"), L(A6, "110")},
                      Earlier(),
                      {L(A6, "100"), L(C6, "101"), L(A6, "110")},
                      Alignment("100", "110", "9.5", A6.c_str(), A6.c_str()),
                      {"s / ms / 1.0", "s / ms / 9.5"}},
        TAnalysisCase{{"Align_two_non_numbers_spread_999999"},
                      Align,
                      {A6 + "\t0\tPassed", C6 + "\t0\tPassed"},
                      Earlier(),
                      {A6 + "\t0\tPassed", C6 + "\t0\tPassed"},
                      Alignment("Passed", "Passed", "999999.0", A6.c_str(), C6.c_str()),
                      {"s / ms / 999999.0"}},
        TAnalysisCase{{"Align_reads_six_digit_totals_whole"},
                      Align,
                      {L(A6, "123456"), L(C6, "123450")},
                      Earlier(),
                      {L(A6, "123456"), L(C6, "123450")},
                      Alignment("123456", "123450", "0.0", A6.c_str(), C6.c_str()),
                      {"s / ms / 0.0"}},
        TAnalysisCase{{"Align_with_one_benchmark_line_keeps_the_boxes"},
                      Align,
                      {L(A6, "100"), ""},
                      Earlier(),
                      {L(A6, "100"), ""},
                      Earlier(),
                      {}}),
    CaseName());

// Positions start at 1, which leaves 0 free to mean "not found"; a tab as the very first character
// gives 1 and so stays distinct from a line without a tab. With several tabs the first one counts:
// "ab", tab, "c", tab, "d" gives 3, not 5.
TEST(CharPos, FirstOccurrenceCountedFromOne) {
    EXPECT_EQ(CharPos('\t', ""), 0);
    EXPECT_EQ(CharPos('\t', "abc"), 0);
    EXPECT_EQ(CharPos('\t', "\tabc"), 1);
    EXPECT_EQ(CharPos('\t', "ab\tc\td"), 3);
    EXPECT_EQ(CharPos('d', "ab\tc\td"), 6);
}

} // namespace

// The texts and colours of the result boxes the pane's analysis fills; the window shows them.
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>

enum TBoxColour { bcNone, bcGreen, bcYellow, bcRed };

struct TResultBoxes {
    // Statistics over all totals.
    std::string MaxBenchEdit;
    std::string MinBenchEdit;
    std::string SpreadBenchPercentageEdit;
    TBoxColour SpreadBenchPercentageColour = bcNone;
    // The two measurements of one candidate that differ most.
    std::string Bench1Edit;
    std::string Bench2Edit;
    std::string MaxSpreadBenchPercentageEdit;
    TBoxColour MaxSpreadBenchPercentageColour = bcNone;
    std::string FunctionNameEdit;
    // The two alignment copies of one routine that differ most.
    std::string AlignmentBench1Edit;
    std::string AlignmentBench2Edit;
    std::string AlignFunctionName1Edit;
    std::string AlignFunctionName2Edit;
    std::string AlignMaxSpreadBenchPercentageEdit;

    // Called where the window is to be repainted at once, so that the boxes change visibly
    // during a long run; may be empty.
    std::function<void()> Repaint;
};

// One result box: what the window creates, clears and shows for it, in one place.
struct TResultBoxDescriptor {
    const char* Name;  // the box's name, also its designed text
    const char* Label; // the text of the label above it
    int Left, Top;     // its designed place in the client area; every box is 121 x 21 pixels
    std::string TResultBoxes::*Text;
    TBoxColour TResultBoxes::*Colour; // nullptr for a box whose colour never changes
    bool SkippedByTabKey;
};

inline constexpr int ResultBoxWidth = 121;
inline constexpr int ResultBoxHeight = 21;

// The twelve boxes in the order the window creates them: the statistics column, the pairwise
// comparison and the alignment comparison.
inline constexpr TResultBoxDescriptor ResultBoxDescriptors[] = {
    {"MaxBenchEdit", "Max Bench", 656, 80, &TResultBoxes::MaxBenchEdit, nullptr, false},
    {"MinBenchEdit", "Min Bench", 656, 120, &TResultBoxes::MinBenchEdit, nullptr, false},
    {"SpreadBenchPercentageEdit", "Spread [%]", 656, 160, &TResultBoxes::SpreadBenchPercentageEdit,
     &TResultBoxes::SpreadBenchPercentageColour, false},
    {"Bench1Edit", "Bench 1", 792, 80, &TResultBoxes::Bench1Edit, nullptr, false},
    {"Bench2Edit", "Bench 2", 792, 120, &TResultBoxes::Bench2Edit, nullptr, false},
    {"MaxSpreadBenchPercentageEdit", "Max Spread [%]", 792, 160,
     &TResultBoxes::MaxSpreadBenchPercentageEdit, &TResultBoxes::MaxSpreadBenchPercentageColour,
     false},
    {"FunctionNameEdit", "Function Name", 792, 200, &TResultBoxes::FunctionNameEdit, nullptr,
     false},
    {"AlignmentBench1Edit", "Bench 1", 792, 296, &TResultBoxes::AlignmentBench1Edit, nullptr,
     false},
    {"AlignmentBench2Edit", "Bench 2", 792, 336, &TResultBoxes::AlignmentBench2Edit, nullptr,
     false},
    {"AlignFunctionName1Edit", "AlignFunctionName1", 792, 376,
     &TResultBoxes::AlignFunctionName1Edit, nullptr, true},
    {"AlignFunctionName2Edit", "AlignFunctionName2", 792, 416,
     &TResultBoxes::AlignFunctionName2Edit, nullptr, true},
    {"AlignMaxSpreadBenchPercentageEdit", "AlignMaxSpreadBench[%]", 792, 456,
     &TResultBoxes::AlignMaxSpreadBenchPercentageEdit, nullptr, true},
};

inline constexpr std::size_t ResultBoxCount = std::size(ResultBoxDescriptors);

// The position of the box whose text is Text in ResultBoxDescriptors; ResultBoxCount for none.
constexpr std::size_t ResultBoxIndex(std::string TResultBoxes::*Text) {
    for (std::size_t i = 0; i < ResultBoxCount; ++i)
        if (ResultBoxDescriptors[i].Text == Text)
            return i;
    return ResultBoxCount;
}

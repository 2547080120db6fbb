// The texts and colours of the result boxes the report analysis fills; the window shows them.
#pragma once

#include <functional>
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

// "Benchmark", "Benchmark All", "Spread Test", "Validate Benchmark" and "Clean".
#include "app/MainUnit.h"

#include "app/OwnRoutineRuns.h"
#include "app/RadioGroup.h"

#include "bench/pane/PaneAnalysis.h"
#include "candidates/Catalogue.h"
#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "results/ReportLineShapes.h"
#include "results/ResultBlocks.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int SpreadTestRepeats = 21;
constexpr int ValidateBenchmarkRuns = 4;
constexpr unsigned PauseBeforeMeasurement = 1000; // milliseconds

} // namespace

// Measures the selected entry through the hook and adds one line to the pane, whatever happens. An
// exception from the hook becomes a failed result with an empty message, so a long run goes on
// with the next entry. The return value is false for a failed measurement, which Benchmark All
// counts.
bool TMainForm::Benchmark() {
    const std::string name = SelectedName();
    const char digit = SelectedAlignmentDigit();
    TBenchmarkResult result;
    try {
        result = Hooks.MeasureCurrentCandidate();
    } catch (...) {
        result = {true, 0, FailedScore, FailedScore, FailedScore};
    }
    const std::string line = FormatBenchmarkLine(name, digit, result);
    // An own routine's reason is shown on its line (a tooltip); the line stays the failed line.
    if (result.Failed && EntryAt(FunctionSelectionRadioGroup->ItemIndex()).IsOwn() &&
        !result.Message.empty())
        ReportRichEdit->SetLineReason(line, result.Message);
    PaneLines().Add(line);
    return !result.Failed;
}

// The sort comes first, so both tests work on the ordered lines. They put their findings into
// FBoxes, which reach the screen with the next RepaintNow.
void TMainForm::AnalyseAfterBenchmark(bool WithAlignmentTest) {
    SortRichEdit(PaneLines());
    BenchmarkTest(PaneLines(), FBoxes);
    if (WithAlignmentTest)
        AlignmentTest(PaneLines(), FBoxes);
}

void TMainForm::BenchmarkButtonClick() {
    Hooks.RaiseThreadPriority();
    Benchmark();
    AnalyseAfterBenchmark(false);
    RepaintNow();
}

void TMainForm::BenchmarkAllButtonClick() {
    // The file the block goes to is read before any entry runs: a damaged one is named now,
    // not after ten minutes of measurement.
    CheckResultFileAppendable(FBenchmarkFileName, FFreshResultFiles);
    Hooks.RaiseThreadPriority();
    // Reset after the file check above: if that check throws, the tally of the previous run stays.
    FLastRun = TRunTally();
    RunShowingRunning(BenchmarkAllButton, BenchmarkAllButton->text(), [this] {
        for (int i = 0; i < FunctionSelectionRadioGroup->ItemCount(); ++i) {
            FunctionSelectionRadioGroup->SetItemIndex(i);
            // Lets the new selection and a queued chart refresh be drawn before the pause, so that
            // this work does not fall into the measurement.
            QCoreApplication::processEvents();
            Hooks.Sleep(PauseBeforeMeasurement);
            ++FLastRun.Entries;
            if (!Benchmark())
                ++FLastRun.Failed;
            AnalyseAfterBenchmark(true);
            RepaintNow();
        }
    });
    // Runs once, after the last entry. An exception that leaves the loop skips it, and no block is
    // written then.
    AppendResultBlock(FBenchmarkFileName, "benchmark");
}

void TMainForm::SpreadTestButtonClick() {
    RunShowingRunning(SpreadTestButton, SpreadTestButton->text(), [this] {
        for (int i = 0; i < SpreadTestRepeats; ++i) {
            Benchmark();
            SortRichEdit(PaneLines());
            BenchmarkStatistics(PaneLines(), FBoxes);
            BenchmarkTest(PaneLines(), FBoxes);
            RepaintNow();
        }
    });
    PaneLines().Add(std::string());
    PaneLines().Add("Spread [%] :  " + FBoxes.SpreadBenchPercentageEdit);
}

void TMainForm::SpreadBenchPercentageEditClick() {
    // copy() takes just the selected text, so the whole box is selected first.
    QLineEdit* box = ResultBoxEdit(&TResultBoxes::SpreadBenchPercentageEdit);
    box->selectAll();
    box->copy();
}

void TMainForm::ValidateBenchmarkButtonClick() {
    RunShowingRunning(ValidateBenchmarkButton, QStringLiteral("Validate Benchmark"), [this] {
        for (int i = 0; i < ValidateBenchmarkRuns; ++i) {
            BenchmarkAllButtonClick();
            // Benchmark All leaves the last entry selected, so the entry is chosen anew: round 0
            // measures entry 0 once more, round 3 entry 3. This extra line enters the pane after
            // the round's block was written.
            FunctionSelectionRadioGroup->SetItemIndex(i);
            Benchmark();
        }
    });
}

void TMainForm::CleanButtonClick() {
    CleanResultsRichEdit(PaneLines());
    // The boxes still describe the lines before the clean-up, so they are worked out again from
    // what is left.
    BenchmarkTest(PaneLines(), FBoxes);
    ShowResultBoxes();
}

// "Benchmark", "Benchmark All", "Spread Test", "Validate Benchmark" and "Clean".
#include "MainUnit.h"

#include "RadioGroup.h"

#include "Catalogue.h"
#include "ReportAnalysis.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int SpreadTestRepeats = 21;
constexpr int ValidateBenchmarkRuns = 4;
constexpr unsigned PauseBeforeMeasurement = 1000; // milliseconds

} // namespace

void TMainForm::Benchmark() {
    const std::string name = SelectedName();
    const char digit = AlignmentDigit(StrCopyFunction);
    TBenchmarkResult result;
    try {
        result = Hooks.MeasureCurrentCandidate();
    } catch (...) {
        result = {true, 0, FailedScore, FailedScore, FailedScore};
    }
    ReportLines().Add(FormatBenchmarkLine(name, digit, result));
}

void TMainForm::AnalyseAfterBenchmark(bool WithAlignmentTest) {
    SortRichEdit(ReportLines());
    BenchmarkTest(ReportLines(), FBoxes);
    if (WithAlignmentTest)
        AlignmentTest(ReportLines(), FBoxes);
}

void TMainForm::BenchmarkButtonClick() {
    Hooks.RaiseThreadPriority();
    Benchmark();
    AnalyseAfterBenchmark(false);
    RepaintNow();
}

void TMainForm::BenchmarkAllButtonClick() {
    Hooks.RaiseThreadPriority();
    const QString caption = BenchmarkAllButton->text();
    BenchmarkAllButton->setText(QStringLiteral("Running"));
    RepaintNow();
    for (int i = 0; i < FunctionSelectionRadioGroup->ItemCount(); ++i) {
        FunctionSelectionRadioGroup->SetItemIndex(i);
        QCoreApplication::processEvents();
        Hooks.Sleep(PauseBeforeMeasurement);
        Benchmark();
        AnalyseAfterBenchmark(true);
        RepaintNow();
    }
    BenchmarkAllButton->setText(caption);
    AppendResultBlock(FBenchmarkFileName, "benchmark");
}

void TMainForm::SpreadTestButtonClick() {
    const QString caption = SpreadTestButton->text();
    SpreadTestButton->setText(QStringLiteral("Running"));
    for (int i = 0; i < SpreadTestRepeats; ++i) {
        Benchmark();
        SortRichEdit(ReportLines());
        BenchmarkStatistics(ReportLines(), FBoxes);
        BenchmarkTest(ReportLines(), FBoxes);
        RepaintNow();
    }
    SpreadTestButton->setText(caption);
    ReportLines().Add(std::string());
    ReportLines().Add("Spread [%] :  " + FBoxes.SpreadBenchPercentageEdit);
}

void TMainForm::SpreadBenchPercentageEditClick() {
    SpreadBenchPercentageEdit->selectAll();
    SpreadBenchPercentageEdit->copy();
}

void TMainForm::ValidateBenchmarkButtonClick() {
    ValidateBenchmarkButton->setText(QStringLiteral("Running"));
    for (int i = 0; i < ValidateBenchmarkRuns; ++i) {
        BenchmarkAllButtonClick();
        FunctionSelectionRadioGroup->SetItemIndex(i);
        Benchmark();
    }
    ValidateBenchmarkButton->setText(QStringLiteral("Validate Benchmark"));
}

void TMainForm::CleanButtonClick() {
    CleanResultsRichEdit(ReportLines());
    BenchmarkTest(ReportLines(), FBoxes);
    ShowResultBoxes();
}

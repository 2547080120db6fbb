// The main window: report pane, candidate list, command buttons and result boxes, and the
// handlers behind them.
#pragma once

#include "BenchmarkMeasurement.h"
#include "EnvironmentTexts.h"
#include "ReportView.h"
#include "ResultBoxes.h"
#include "TextLines.h"

#include <QEvent>
#include <QWidget>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TRadioGroup;

// WM_POSTPROCESSING (0x0401): posted to the window at start-up when there are command-line
// arguments, handled by WMPOSTPROCESSING once the message loop runs.
constexpr QEvent::Type WM_POSTPROCESSING = static_cast<QEvent::Type>(QEvent::User + 1);

// The designed caption; start-up extends it. The blank at its end is part of the design.
extern const char* const MainFormCaption;

// What the window does through the system, replaceable so that tests can run the long runs in
// milliseconds, answer the save dialog and see the end of an unattended run.
struct TMainFormHooks {
    std::function<bool()> ValidateComplete;
    // Validates several entries side by side in worker processes, handing each verdict over in
    // the order of Indices. Empty: every entry is validated in this process through
    // ValidateComplete. ValidationJobs says how many workers a run of Entries entries gets.
    std::function<void(const std::vector<int>& Indices, unsigned Jobs,
                       const std::function<void(int Index, bool Passed)>& InOrder)>
        ValidateInWorkers;
    std::function<unsigned(unsigned Entries)> ValidationJobs;
    std::function<TBenchmarkResult()> MeasureCurrentCandidate;
    std::function<void(unsigned Milliseconds)> Sleep;
    std::function<void()> RaiseThreadPriority;
    std::function<std::time_t()> Now;
    // Shows the dialog; true when the user confirmed a file name.
    std::function<bool(QFileDialog& Dialog)> ExecuteSaveDialog;
    // Ends the program at once with exit code 0, without returning to the message loop.
    std::function<void()> EndProgram;

    static TMainFormHooks System();
};

class TMainForm : public QWidget {
public:
    // Creating the window runs FormCreate. Arguments are the command-line arguments without the
    // program path.
    TMainForm(const TEnvironmentTexts& Texts, std::vector<std::string> Arguments,
              QWidget* Parent = nullptr);
    ~TMainForm() override;

    // Controls, in the designed order.
    QFrame* TopPanel;
    QToolButton* SaveSpeedButton;
    QToolButton* ChartSpeedButton; // opens the chart window (ChartWindow.h)
    std::vector<QLabel*> ColumnHeadings;
    TReportView* ReportRichEdit;
    TRadioGroup* FunctionSelectionRadioGroup;
    QPushButton* ValidateButton;
    QPushButton* BenchmarkButton;
    QPushButton* CleanButton;
    QPushButton* SpreadTestButton;
    QPushButton* ValidateBenchmarkButton;
    QPushButton* ClearButton;
    QPushButton* ValidateAllButton;
    QPushButton* BenchmarkAllButton;
    QPushButton* CloseBitBtn;
    QLineEdit* MaxBenchEdit;
    QLineEdit* MinBenchEdit;
    QLineEdit* SpreadBenchPercentageEdit;
    QLineEdit* Bench1Edit;
    QLineEdit* Bench2Edit;
    QLineEdit* MaxSpreadBenchPercentageEdit;
    QLineEdit* FunctionNameEdit;
    QLineEdit* AlignmentBench1Edit;
    QLineEdit* AlignmentBench2Edit;
    QLineEdit* AlignFunctionName1Edit;
    QLineEdit* AlignFunctionName2Edit;
    QLineEdit* AlignMaxSpreadBenchPercentageEdit;
    std::vector<QLabel*> BoxLabels;
    QFileDialog* SaveDialog;

    TMainFormHooks Hooks;

    // Window events.
    void FormCreate();
    void FormShow();
    void FormDestroy();

    // Start-up, selection and report pane.
    void ClearAllEditBoxes();
    void SetTabs();
    void FunctionSelectionRadioGroupClick();
    void ClearButtonClick();
    void SaveSpeedButtonClick();

    // Validation runs.
    void ValidateButtonClick();
    void ValidateAllButtonClick();

    // Benchmark runs and the analysis.
    void Benchmark();
    void BenchmarkButtonClick();
    void BenchmarkAllButtonClick();
    void SpreadTestButtonClick();
    void SpreadBenchPercentageEditClick();
    void ValidateBenchmarkButtonClick();
    void CleanButtonClick();

    // Unattended runs.
    void WMPOSTPROCESSING();

    TReportLines& ReportLines() { return ReportRichEdit->Lines(); }
    const TResultBoxes& ResultBoxes() const { return FBoxes; }
    const TTextLines& ResultList() const { return FResultList; }
    const std::string& ValidationFileName() const { return FValidationFileName; }
    const std::string& BenchmarkFileName() const { return FBenchmarkFileName; }
    const std::string& ResultsFileName() const { return FResultsFileName; }

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void CreateControls();
    QPushButton* AddButton(const char* Name, const char* Text, int Left, int Top, int Width,
                           int Height, void (TMainForm::*Handler)());
    QLineEdit* AddResultBox(const char* Name, const char* Label, int Left, int Top);

    std::string SelectedName() const;
    void AppendValidationLine();
    void AppendValidationLine(bool Passed);
    void AnalyseAfterBenchmark(bool WithAlignmentTest);
    // Loads the file if it exists (else starts from an empty list), appends the block of a
    // full run and saves the file.
    void AppendResultBlock(const std::string& FileName, const char* RunKind);
    void ShowResultBoxes();
    void RepaintNow();

    TEnvironmentTexts FTexts;
    std::vector<std::string> FArguments;
    std::string FValidationFileName;
    std::string FBenchmarkFileName;
    std::string FResultsFileName;
    TTextLines FResultList;
    TResultBoxes FBoxes;
};

// The main window: report pane, candidate list, command buttons and result boxes, and the
// handlers behind them.
#pragma once

#include "app/EnvironmentTexts.h"
#include "app/PaneView.h"
#include "bench/BenchmarkMeasurement.h"
#include "bench/pane/ResultBoxes.h"
#include "results/TextLines.h"
#include "validation/EntryValidation.h"

#include <QEvent>
#include <QWidget>

#include <array>
#include <cstddef>
#include <ctime>
#include <functional>
#include <stdexcept>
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
    // The suite on the selected entry, in this process.
    std::function<bool()> ValidateComplete;
    // Validates several entries side by side in worker processes, handing each verdict over in
    // the order of Indices (EntryValidation.h). Empty: a run validates every entry in this
    // process through ValidateComplete, and an own routine not loaded here in a worker of its
    // own as the core does it. ValidationJobs says how many workers a run of Entries entries
    // gets.
    decltype(TEntryValidationHooks::InWorkers) ValidateInWorkers;
    std::function<unsigned(unsigned Entries)> ValidationJobs;
    std::function<TBenchmarkResult()> MeasureCurrentCandidate;
    std::function<void(unsigned Milliseconds)> Sleep;
    std::function<void()> RaiseThreadPriority;
    std::function<std::time_t()> Now;
    // Shows the dialog; true when the user confirmed a file name.
    std::function<bool(QFileDialog& Dialog)> ExecuteSaveDialog;
    // True when someone can see the window and answer a message (not on the offscreen
    // platform).
    std::function<bool()> DisplayAvailable;
    // Ends the program at once with ExitCode, without returning to the message loop.
    std::function<void(int ExitCode)> EndProgram;

    static TMainFormHooks System();
};

// The window's controls, in the designed order.
struct TMainFormControls {
    QFrame* TopPanel;
    QToolButton* SaveSpeedButton;
    QToolButton* ChartSpeedButton; // opens the chart window (ChartWindow.h)
    std::vector<QLabel*> ColumnHeadings;
    TPaneView* ReportRichEdit;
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
    // The result boxes and their labels, in the order of ResultBoxDescriptors.
    std::array<QLineEdit*, ResultBoxCount> ResultBoxEdits;
    std::array<QLabel*, ResultBoxCount> BoxLabels;
    QFileDialog* SaveDialog;

    // The box that shows the text Text of the result boxes.
    QLineEdit* ResultBoxEdit(std::string TResultBoxes::*Text) const;
};

// The counts of the last "Validate All" or "Benchmark All", for the summary of an unattended
// run.
struct TRunTally {
    int Entries = 0;
    int Failed = 0;
    int NotJudged = 0; // entries without a verdict: their workers were ended from outside
};

// "Validate All" that could not judge every entry: the pane has its lines, the validation file
// gets no block. The message gives the run's summary and says to run again.
class ERunIncomplete : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "N entries: P Passed, F Failed", with ", U not judged (run incomplete)" when U is not 0.
std::string ValidationSummary(const TRunTally& Run);

class TMainForm : public QWidget, private TMainFormControls {
public:
    // Creating the window runs FormCreate. Arguments are the command-line arguments without the
    // program path.
    TMainForm(const TEnvironmentTexts& Texts, std::vector<std::string> Arguments,
              QWidget* Parent = nullptr);
    ~TMainForm() override;

    TMainFormHooks Hooks;

    TPaneLines& PaneLines() { return ReportRichEdit->Lines(); }
    const TTextLines& ResultList() const { return FResultList; }
    const std::string& ValidationFileName() const { return FValidationFileName; }
    const std::string& BenchmarkFileName() const { return FBenchmarkFileName; }
    const std::string& ResultsFileName() const { return FResultsFileName; }

    // The controls, for the window's tests (defined beside them): the program itself reaches
    // the controls only through the window's events.
    friend TMainFormControls& TestControls(TMainForm& Form);
    // The chart window reads the pane and sits its button beside Save.
    friend class TChartWindow;
    friend QToolButton* AddChartSpeedButton(TMainForm& Form);

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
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

    // Benchmark runs and the analysis. Benchmark returns false when the measurement failed.
    bool Benchmark();
    void BenchmarkButtonClick();
    void BenchmarkAllButtonClick();
    void SpreadTestButtonClick();
    void SpreadBenchPercentageEditClick();
    void ValidateBenchmarkButtonClick();
    void CleanButtonClick();

    // Unattended runs.
    void WMPOSTPROCESSING();

    void CreateControls();
    QPushButton* AddButton(const char* Name, const char* Text, int Left, int Top, int Width,
                           int Height, void (TMainForm::*Handler)());
    // Creates the result boxes from number First of ResultBoxDescriptors through the one that
    // shows Last (through the last box when Last is nullptr) and returns the number of the next.
    // The boxes are made in groups between the buttons, so the tab key visits the controls
    // column by column.
    std::size_t AddResultBoxes(std::size_t First, std::string TResultBoxes::*Last);

    std::string SelectedName() const;
    // Validates the selected entry and appends its line (or appends the line of a verdict
    // found elsewhere); false when it failed.
    bool AppendValidationLine();
    bool AppendValidationLine(bool Passed);
    // The line of an entry that was not judged: its third field says why.
    void AppendNotJudgedLine(const std::string& Why);
    // How the window's runs reach the suite: selecting an entry through the radio group, then
    // Hooks.ValidateComplete; several entries through Hooks.ValidateInWorkers.
    TEntryValidationHooks EntryValidationHooks();
    void AnalyseAfterBenchmark(bool WithAlignmentTest);
    // Shows "Running" on Button at once, runs Run, and puts Caption back on every path out of
    // it, also when Run raises.
    void RunShowingRunning(QPushButton* Button, const QString& Caption,
                           const std::function<void()>& Run);
    // Appends the block of a full run to the file (a missing file gets the block alone) and
    // keeps the file's new content in FResultList.
    // With FFreshResultFiles the block replaces the file's old blocks, and the other result file
    // is deleted once the block is written.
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
    TRunTally FLastRun;
    // Set by the switch C before an unattended run: the run's block starts the result files
    // afresh. The old files stay until the block is written, so a run that ends before it
    // loses none of them.
    bool FFreshResultFiles = false;
};

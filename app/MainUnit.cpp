/*
 * Runs the main form's life cycle and the services its button handlers share: selecting an entry,
 * repainting, saving the pane and appending result blocks. The constructor builds the controls,
 * then FormCreate sets the title, the benchmark data and the result file names. Measuring,
 * sleeping, the clock and the save dialog go through Hooks, which System() binds to the real
 * functions. Results gather in the pane's lines and in FBoxes, and RepaintNow brings both to the
 * screen. Command-line arguments wait for an event the form posts to itself.
 */
#include "app/MainUnit.h"

#include "app/ExceptionDisplay.h"
#include "app/OwnRoutineRuns.h"
#include "app/RadioGroup.h"
#include "app/ThreadPriority.h"
#include "platform/ProgramFile.h"
#include "results/ResultBlocks.h"
#include "results/ResultTexts.h"

#include "bench/BenchmarkData.h"
#include "candidates/Catalogue.h"
#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "validation/ParallelValidation.h"
#include "validation/ValidationSuite.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

const char* const MainFormCaption = "StrCopy Bencmark & Validation Tool for Tarnwick ";

namespace {

QString ToText(const std::string& Text) {
    return QString::fromLocal8Bit(Text.c_str());
}
std::string FromText(const QString& Text) {
    return Text.toLocal8Bit().toStdString();
}

// The save dialog's one filter: the description "Text files (*.txt)" over the pattern *.TXT.
// Qt takes a filter's patterns from its last parentheses and, with the filter details hidden,
// shows only the text before them, so the description keeps its own parentheses.
constexpr const char* SaveDialogFilter = "Text files (*.txt) (*.TXT)";

} // namespace

// The leading :: in these lambdas names the global functions, which share their names with the
// hooks.
TMainFormHooks TMainFormHooks::System() {
    TMainFormHooks hooks;
    // An own routine's code runs only in a worker process (EntryValidation.h).
    hooks.ValidateComplete = [] { return ::ValidateComplete(); };
    hooks.ValidateInWorkers = &ValidateInOwnWorkers;
    hooks.ValidationJobs = [](unsigned Entries) { return ::ValidationJobs(Entries); };
    hooks.MeasureCurrentCandidate = [] {
        // Two ways to measure: an own routine with no function pointer set goes to
        // MeasureOwnRoutine by its index, anything else is measured through the global
        // MeasureCurrentCandidate.
        const TEntry selected = EntryAt(SelectedEntry());
        if (StrCopyFunction == nullptr && selected.IsOwn())
            return MeasureOwnRoutine(selected.Index());
        return ::MeasureCurrentCandidate();
    };
    hooks.Sleep = [](unsigned Milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
    };
    hooks.RaiseThreadPriority = [] { ::RaiseThreadPriority(); };
    hooks.Now = [] { return std::time(nullptr); };
    hooks.ExecuteSaveDialog = [](QFileDialog& Dialog) {
        return Dialog.exec() == QDialog::Accepted;
    };
    hooks.DisplayAvailable = [] { return ::DisplayAvailable(); };
    // std::exit does not unwind the stack, so destructors of local objects in the callers do not
    // run.
    hooks.EndProgram = [](int ExitCode) {
        std::fflush(stdout);
        std::exit(ExitCode);
    };
    return hooks;
}

TMainForm::TMainForm(const TEnvironmentTexts& Texts, std::vector<std::string> Arguments,
                     QWidget* Parent)
    : QWidget(Parent), Hooks(TMainFormHooks::System()), FTexts(Texts),
      FArguments(std::move(Arguments)) {
    // Must come first: the repaint hook and FormCreate use the pane, the boxes and the radio group
    // made here.
    CreateControls();
    FBoxes.Repaint = [this] { RepaintNow(); };
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // A failure while filling the form is displayed, and the form still gets constructed; the
    // steps after the failing one are then left out.
    Guarded([&] { FormCreate(); });
}

TMainForm::~TMainForm() {
    FormDestroy();
}

void TMainForm::FormCreate() {
    // The title grows in two steps: the version is appended to the designed caption here, and the
    // finished title below is formatted from that text.
    setWindowTitle(windowTitle() + QLatin1String(" Version ") + ToText(FTexts.FormattedVersion()));
    ClearAllEditBoxes();
    StrCopyFunction = &StrCopy;
    PaneLines().Clear();
    // Called by hand, because the designed selection of item 0 was made before the handler was
    // bound.
    FunctionSelectionRadioGroupClick();
    CreateBenchmarkData();
    setWindowTitle(ToText(FormatFinishedTitle(FromText(windowTitle()), FTexts.Compiler(),
                                              FTexts.CompilerSettings(), FTexts.TargetName(),
                                              FTexts.CPUDetails())));
    const std::string cpuTag = FTexts.CpuTag();
    FValidationFileName =
        FormatResultFileName(ValidationFilePattern, FTexts.FormattedVersion(), cpuTag);
    FBenchmarkFileName =
        FormatResultFileName(BenchmarkFilePattern, FTexts.FormattedVersion(), cpuTag);
    FResultsFileName = FormatResultFileName(ResultsFilePattern, FTexts.FormattedVersion(), cpuTag);
    FResultList.clear();
    // Posted and not run directly, so the work starts from the event loop, once the constructor
    // has returned. Without arguments nothing is posted.
    if (!FArguments.empty())
        QCoreApplication::postEvent(this, new QEvent(WM_POSTPROCESSING));
}

void TMainForm::FormShow() {
    SetTabs();
}

void TMainForm::FormDestroy() {
    FResultList.clear();
    // clear() keeps the memory; this asks the vector to give it back.
    FResultList.shrink_to_fit();
}

// Empties both the line edits and the texts behind them. If FBoxes kept its texts, the next
// ShowResultBoxes would bring the old ones back.
void TMainForm::ClearAllEditBoxes() {
    for (std::size_t i = 0; i < ResultBoxCount; ++i) {
        ResultBoxEdits[i]->clear();
        (FBoxes.*ResultBoxDescriptors[i].Text).clear();
    }
}

void TMainForm::SetTabs() {
    ReportRichEdit->SetTabStopsInPoints({120, 150, 190, 230, 280});
}

void TMainForm::FunctionSelectionRadioGroupClick() {
    SelectEntry(FunctionSelectionRadioGroup->ItemIndex());
}

void TMainForm::ClearButtonClick() {
    PaneLines().Clear();
}

void TMainForm::SaveSpeedButtonClick() {
    SaveDialog->setNameFilter(QString::fromLatin1(SaveDialogFilter));
    SaveDialog->setDirectory(ToText(SaveDialogFolder()));
    SaveDialog->selectFile(ToText(FResultsFileName));
    // A cancelled dialog writes nothing, and neither does one that returns no file.
    if (!Hooks.ExecuteSaveDialog(*SaveDialog))
        return;
    const QStringList chosen = SaveDialog->selectedFiles();
    if (chosen.isEmpty())
        return;
    SaveLinesToFile(FromText(chosen.first()), PaneLines().Lines());
}

std::string TMainForm::SelectedName() const {
    return FromText(
        FunctionSelectionRadioGroup->ItemText(FunctionSelectionRadioGroup->ItemIndex()));
}

// Writes the pane's lines under a fresh header and keeps the returned list in FResultList. While
// FFreshResultFiles is set, the file of the other kind is deleted afterwards: a benchmark block
// removes the validation file. An exception from the append leaves that other file in place.
void TMainForm::AppendResultBlock(const std::string& FileName, const char* RunKind) {
    const TBlockTexts texts{
        ProgramFileName(), FTexts.FormattedVersion(), FTexts.CompilerSettings(), FTexts.Windows(),
        FTexts.CPU(),      FTexts.CPUDetails()};
    FResultList = AppendBlockToResultFile(FileName, FormatBlockHeader(RunKind, Hooks.Now(), texts),
                                          PaneLines().Lines(), FFreshResultFiles);
    if (FFreshResultFiles)
        DeleteFileQuietly(FileName == FValidationFileName ? FBenchmarkFileName
                                                          : FValidationFileName);
}

// Shows "Running" on the button for as long as Run lasts. Callers pass the caption to restore,
// read before the text changes here. Run blocks the event loop, so the new text is painted at
// once.
void TMainForm::RunShowingRunning(QPushButton* Button, const QString& Caption,
                                  const std::function<void()>& Run) {
    Button->setText(QStringLiteral("Running"));
    RepaintNow();
    try {
        Run();
    } catch (...) {
        // A run that stops half-way must not leave the button saying it still runs.
        Button->setText(Caption);
        throw;
    }
    Button->setText(Caption);
}

// Brings the pane and the boxes up to date first, then paints. repaint() draws immediately, where
// update() would wait for the event loop that a run is holding up.
void TMainForm::RepaintNow() {
    ReportRichEdit->Sync();
    ShowResultBoxes();
    repaint();
}

bool TMainForm::event(QEvent* Event) {
    if (Event->type() == WM_POSTPROCESSING) {
        Guarded([&] { WMPOSTPROCESSING(); });
        return true;
    }
    return QWidget::event(Event);
}

// Acts as the spread box's click: the left button must be released inside the box, so dragging out
// of it copies nothing. The event is passed on in every case, and the box still handles it itself.
bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
    QLineEdit* spreadBox = ResultBoxEdit(&TResultBoxes::SpreadBenchPercentageEdit);
    if (Watched == spreadBox && Event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() == Qt::LeftButton &&
            spreadBox->rect().contains(mouse->position().toPoint()))
            Guarded([&] { SpreadBenchPercentageEditClick(); });
    }
    return QWidget::eventFilter(Watched, Event);
}

void TMainForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; the tab stops are set just when the program shows the form.
    if (!Event->spontaneous())
        Guarded([&] { FormShow(); });
}

#include "MainUnit.h"

#include "ExceptionDisplay.h"
#include "ProgramFile.h"
#include "RadioGroup.h"
#include "ResultTexts.h"
#include "ThreadPriority.h"

#include "BenchmarkData.h"
#include "Catalogue.h"
#include "OwnRoutines.h"
#include "ParallelValidation.h"
#include "ValidationSuite.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>

#include <chrono>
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

// The save dialog's filter as the original wrote it, "description|pattern", in Qt's form
// "description (pattern)".
QString DialogFilter(const char* Filter) {
    const QString filter = QString::fromLatin1(Filter);
    const int bar = filter.indexOf(QLatin1Char('|'));
    return filter.left(bar) + QLatin1String(" (") + filter.mid(bar + 1) + QLatin1Char(')');
}

constexpr const char* SaveDialogFilter = "Text files (*.txt)|*.TXT";

} // namespace

TMainFormHooks TMainFormHooks::System() {
    TMainFormHooks hooks;
    hooks.ValidateComplete = [] { return ::ValidateComplete(); };
    hooks.ValidateInWorkers = [](const std::vector<int>& Indices, unsigned Jobs,
                                 const std::function<void(int Index, bool Passed)>& InOrder) {
        ::ValidateInWorkers(
            SelfWorkerCommand(OwnRoutineArguments()), Indices, Jobs, DefaultEntryLimit,
            [&](const TWorkerVerdict& Verdict) { InOrder(Verdict.Index, Verdict.Passed); });
    };
    hooks.ValidationJobs = [](unsigned Entries) { return ::ValidationJobs(Entries); };
    hooks.MeasureCurrentCandidate = [] { return ::MeasureCurrentCandidate(); };
    hooks.Sleep = [](unsigned Milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
    };
    hooks.RaiseThreadPriority = [] { ::RaiseThreadPriority(); };
    hooks.Now = [] { return std::time(nullptr); };
    hooks.ExecuteSaveDialog = [](QFileDialog& Dialog) {
        return Dialog.exec() == QDialog::Accepted;
    };
    hooks.EndProgram = [] {
        std::fflush(stdout);
        std::exit(0);
    };
    return hooks;
}

TMainForm::TMainForm(const TEnvironmentTexts& Texts, std::vector<std::string> Arguments,
                     QWidget* Parent)
    : QWidget(Parent), Hooks(TMainFormHooks::System()), FTexts(Texts),
      FArguments(std::move(Arguments)) {
    CreateControls();
    FBoxes.Repaint = [this] { RepaintNow(); };
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Guarded([&] { FormCreate(); });
}

TMainForm::~TMainForm() {
    FormDestroy();
}

void TMainForm::FormCreate() {
    setWindowTitle(windowTitle() + QLatin1String(" Version ") + ToText(FTexts.FormattedVersion()));
    ClearAllEditBoxes();
    StrCopyFunction = &StrCopy;
    ReportLines().Clear();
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
    if (!FArguments.empty())
        QCoreApplication::postEvent(this, new QEvent(WM_POSTPROCESSING));
}

void TMainForm::FormShow() {
    SetTabs();
}

void TMainForm::FormDestroy() {
    FResultList.clear();
    FResultList.shrink_to_fit();
}

void TMainForm::ClearAllEditBoxes() {
    for (QLineEdit* box : findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        box->clear();
    for (std::string* text :
         {&FBoxes.MaxBenchEdit, &FBoxes.MinBenchEdit, &FBoxes.SpreadBenchPercentageEdit,
          &FBoxes.Bench1Edit, &FBoxes.Bench2Edit, &FBoxes.MaxSpreadBenchPercentageEdit,
          &FBoxes.FunctionNameEdit, &FBoxes.AlignmentBench1Edit, &FBoxes.AlignmentBench2Edit,
          &FBoxes.AlignFunctionName1Edit, &FBoxes.AlignFunctionName2Edit,
          &FBoxes.AlignMaxSpreadBenchPercentageEdit})
        text->clear();
}

void TMainForm::SetTabs() {
    ReportRichEdit->SetTabStopsInPoints({120, 150, 190, 230, 280});
}

void TMainForm::FunctionSelectionRadioGroupClick() {
    SelectEntry(FunctionSelectionRadioGroup->ItemIndex());
}

void TMainForm::ClearButtonClick() {
    ReportLines().Clear();
}

void TMainForm::SaveSpeedButtonClick() {
    SaveDialog->setNameFilter(DialogFilter(SaveDialogFilter));
    SaveDialog->setDirectory(ToText(ProgramFolder()));
    SaveDialog->selectFile(ToText(FResultsFileName));
    if (!Hooks.ExecuteSaveDialog(*SaveDialog))
        return;
    const QStringList chosen = SaveDialog->selectedFiles();
    if (chosen.isEmpty())
        return;
    SaveLinesToFile(FromText(chosen.first()), ReportLines().Lines());
}

std::string TMainForm::SelectedName() const {
    return FromText(
        FunctionSelectionRadioGroup->ItemText(FunctionSelectionRadioGroup->ItemIndex()));
}

void TMainForm::AppendResultBlock(const std::string& FileName, const char* RunKind) {
    // A missing file starts a fresh list: what an earlier run left in the list belongs to
    // another file, or to this one before it was deleted.
    if (FileExists(FileName))
        FResultList = LoadLinesFromFile(FileName);
    else
        FResultList.clear();
    const std::string date = ShortDateText(Hooks.Now());
    const std::string time = LongTimeText(Hooks.Now());
    FResultList.push_back(FormatRunHeader(RunKind, date, time, ProgramFileName(),
                                          FTexts.FormattedVersion(), FTexts.CompilerSettings()));
    FResultList.push_back(FormatMachineHeader(FTexts.Windows(), FTexts.CPU(), FTexts.CPUDetails()));
    for (const std::string& line : ReportLines().Lines())
        FResultList.push_back(line);
    FResultList.push_back(std::string());
    SaveLinesToFile(FileName, FResultList);
}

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

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == SpreadBenchPercentageEdit && Event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() == Qt::LeftButton &&
            SpreadBenchPercentageEdit->rect().contains(mouse->position().toPoint()))
            Guarded([&] { SpreadBenchPercentageEditClick(); });
    }
    return QWidget::eventFilter(Watched, Event);
}

void TMainForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (!Event->spontaneous())
        Guarded([&] { FormShow(); });
}

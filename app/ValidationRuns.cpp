// "Validate" and "Validate All".
#include "app/MainUnit.h"

#include "app/OwnRoutineRuns.h"
#include "app/RadioGroup.h"

#include "candidates/Catalogue.h"
#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "results/ReportLineShapes.h"
#include "results/ResultBlocks.h"

#include <QPushButton>

#include <cstdio>

namespace {

// A verdict's report line holds the verdict only; why an own routine failed (what its code did
// to its worker, the case it failed) goes to standard error and is the tooltip of its line.
void SayWhyOwnRoutineFailed(const TWorkerVerdict& Verdict, TPaneView& View) {
    const TEntry entry = EntryAt(Verdict.Index);
    if (!Verdict.Passed && entry.IsOwn() && !Verdict.Message.empty()) {
        std::fprintf(stderr, "%s: %s\n", entry.Name().c_str(), Verdict.Message.c_str());
        View.SetLineReason(FormatValidationLine(entry.Name(), entry.AlignmentDigit(), false),
                           Verdict.Message);
    }
}

} // namespace

TEntryValidationHooks TMainForm::EntryValidationHooks() {
    TEntryValidationHooks hooks;
    hooks.InProcess = [this](int Index) {
        FunctionSelectionRadioGroup->SetItemIndex(Index);
        TWorkerVerdict verdict;
        verdict.Index = Index;
        verdict.Passed = Hooks.ValidateComplete();
        return verdict;
    };
    hooks.InWorkers = Hooks.ValidateInWorkers;
    return hooks;
}

bool TMainForm::AppendValidationLine() {
    const TWorkerVerdict verdict =
        ValidateEntry(FunctionSelectionRadioGroup->ItemIndex(), EntryValidationHooks());
    SayWhyOwnRoutineFailed(verdict, *ReportRichEdit);
    return AppendValidationLine(verdict.Passed);
}

void TMainForm::AppendNotJudgedLine(const std::string& Why) {
    PaneLines().Add(SelectedName() + '\t' + SelectedAlignmentDigit() + '\t' + Why);
}

bool TMainForm::AppendValidationLine(bool Passed) {
    const std::string name = SelectedName();
    const char digit = SelectedAlignmentDigit();
    PaneLines().Add(FormatValidationLine(name, digit, Passed));
    return Passed;
}

void TMainForm::ValidateButtonClick() {
    AppendValidationLine();
}

void TMainForm::ValidateAllButtonClick() {
    // The file the block goes to is read before any entry runs: a damaged one is named now,
    // not after the run.
    CheckResultFileAppendable(FValidationFileName, FFreshResultFiles);
    FLastRun = TRunTally();
    RunShowingRunning(ValidateAllButton, QStringLiteral("Validate All"), [&] {
        const int entries = FunctionSelectionRadioGroup->ItemCount();
        const unsigned jobs = Hooks.ValidateInWorkers && entries > 0
                                  ? Hooks.ValidationJobs(static_cast<unsigned>(entries))
                                  : 1;
        std::vector<int> indices(static_cast<std::size_t>(entries));
        for (int i = 0; i < entries; ++i)
            indices[static_cast<std::size_t>(i)] = i;
        // The verdicts come in catalogue order. Selecting each entry before its line is added
        // (workers' verdicts arrive unselected) gives the pane, the selection and the file of
        // the one-by-one run.
        ValidateEntries(
            indices, jobs,
            [&](const TWorkerVerdict& Verdict) {
                SayWhyOwnRoutineFailed(Verdict, *ReportRichEdit);
                FunctionSelectionRadioGroup->SetItemIndex(Verdict.Index);
                ++FLastRun.Entries;
                if (Verdict.NotJudged) {
                    ++FLastRun.NotJudged;
                    AppendNotJudgedLine(Verdict.Message);
                } else if (!AppendValidationLine(Verdict.Passed)) {
                    ++FLastRun.Failed;
                }
                RepaintNow();
            },
            EntryValidationHooks());
    });
    if (FLastRun.NotJudged > 0)
        throw ERunIncomplete(ValidationSummary(FLastRun) + ": no block was written to \"" +
                             FValidationFileName +
                             "\" (workers were ended from outside); run the validation again");
    AppendResultBlock(FValidationFileName, "validation");
}

// "Validate" and "Validate All".
#include "MainUnit.h"

#include "OwnRoutineRuns.h"
#include "RadioGroup.h"

#include "Catalogue.h"

#include <QPushButton>

bool TMainForm::AppendValidationLine() {
    return AppendValidationLine(Hooks.ValidateComplete());
}

bool TMainForm::AppendValidationLine(bool Passed) {
    const std::string name = SelectedName();
    const char digit = SelectedAlignmentDigit();
    ReportLines().Add(name + '\t' + digit + '\t' + (Passed ? "Passed" : "Failed"));
    return Passed;
}

void TMainForm::ValidateButtonClick() {
    AppendValidationLine();
}

void TMainForm::ValidateAllButtonClick() {
    FLastRun = TRunTally();
    auto count = [this](bool Passed) {
        ++FLastRun.Entries;
        if (!Passed)
            ++FLastRun.Failed;
    };
    RunShowingRunning(ValidateAllButton, QStringLiteral("Validate All"), [&] {
        const int entries = FunctionSelectionRadioGroup->ItemCount();
        const unsigned jobs = Hooks.ValidateInWorkers && entries > 0
                                  ? Hooks.ValidationJobs(static_cast<unsigned>(entries))
                                  : 1;
        if (jobs > 1) {
            // The workers' verdicts come back in catalogue order; selecting each entry before
            // its line is added gives the pane, the selection and the file of the one-by-one
            // run.
            std::vector<int> indices(static_cast<std::size_t>(entries));
            for (int i = 0; i < entries; ++i)
                indices[static_cast<std::size_t>(i)] = i;
            Hooks.ValidateInWorkers(indices, jobs, [&](int Index, bool Passed) {
                FunctionSelectionRadioGroup->SetItemIndex(Index);
                count(AppendValidationLine(Passed));
                RepaintNow();
            });
        } else {
            for (int i = 0; i < entries; ++i) {
                FunctionSelectionRadioGroup->SetItemIndex(i);
                count(AppendValidationLine());
                RepaintNow();
            }
        }
    });
    AppendResultBlock(FValidationFileName, "validation");
}

// "Validate" and "Validate All".
#include "MainUnit.h"

#include "RadioGroup.h"

#include "Catalogue.h"

#include <QPushButton>

bool TMainForm::AppendValidationLine() {
    const std::string name = SelectedName();
    const char digit = AlignmentDigit(StrCopyFunction);
    const bool passed = Hooks.ValidateComplete();
    ReportLines().Add(name + '\t' + digit + '\t' + (passed ? "Passed" : "Failed"));
    return passed;
}

void TMainForm::ValidateButtonClick() {
    AppendValidationLine();
}

void TMainForm::ValidateAllButtonClick() {
    FLastRun = TRunTally();
    RunShowingRunning(ValidateAllButton, QStringLiteral("Validate All"), [this] {
        for (int i = 0; i < FunctionSelectionRadioGroup->ItemCount(); ++i) {
            FunctionSelectionRadioGroup->SetItemIndex(i);
            ++FLastRun.Entries;
            if (!AppendValidationLine())
                ++FLastRun.Failed;
            RepaintNow();
        }
    });
    AppendResultBlock(FValidationFileName, "validation");
}

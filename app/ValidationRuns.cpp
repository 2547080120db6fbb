// "Validate" and "Validate All".
#include "MainUnit.h"

#include "RadioGroup.h"

#include "Catalogue.h"

#include <QPushButton>

void TMainForm::AppendValidationLine() {
    AppendValidationLine(Hooks.ValidateComplete());
}

void TMainForm::AppendValidationLine(bool Passed) {
    const std::string name = SelectedName();
    const char digit = AlignmentDigit(StrCopyFunction);
    ReportLines().Add(name + '\t' + digit + '\t' + (Passed ? "Passed" : "Failed"));
}

void TMainForm::ValidateButtonClick() {
    AppendValidationLine();
}

void TMainForm::ValidateAllButtonClick() {
    ValidateAllButton->setText(QStringLiteral("Running"));
    const int count = FunctionSelectionRadioGroup->ItemCount();
    const unsigned jobs = Hooks.ValidateInWorkers && count > 0
                              ? Hooks.ValidationJobs(static_cast<unsigned>(count))
                              : 1;
    if (jobs > 1) {
        // The workers' verdicts come back in catalogue order; selecting each entry before its
        // line is added gives the pane, the selection and the file of the one-by-one run.
        std::vector<int> indices(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            indices[static_cast<std::size_t>(i)] = i;
        Hooks.ValidateInWorkers(indices, jobs, [&](int Index, bool Passed) {
            FunctionSelectionRadioGroup->SetItemIndex(Index);
            AppendValidationLine(Passed);
            RepaintNow();
        });
    } else {
        for (int i = 0; i < count; ++i) {
            FunctionSelectionRadioGroup->SetItemIndex(i);
            AppendValidationLine();
            RepaintNow();
        }
    }
    ValidateAllButton->setText(QStringLiteral("Validate All"));
    AppendResultBlock(FValidationFileName, "validation");
}

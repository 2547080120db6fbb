// "Validate" and "Validate All".
#include "MainUnit.h"

#include "RadioGroup.h"

#include "Catalogue.h"

#include <QPushButton>

void TMainForm::AppendValidationLine() {
    const std::string name = SelectedName();
    const char digit = AlignmentDigit(StrCopyFunction);
    const bool passed = Hooks.ValidateComplete();
    ReportLines().Add(name + '\t' + digit + '\t' + (passed ? "Passed" : "Failed"));
}

void TMainForm::ValidateButtonClick() {
    AppendValidationLine();
}

void TMainForm::ValidateAllButtonClick() {
    ValidateAllButton->setText(QStringLiteral("Running"));
    for (int i = 0; i < FunctionSelectionRadioGroup->ItemCount(); ++i) {
        // Entries of a family not built in have no routine to run.
        if (!CatalogueEntryPresent(i))
            continue;
        FunctionSelectionRadioGroup->SetItemIndex(i);
        AppendValidationLine();
        RepaintNow();
    }
    ValidateAllButton->setText(QStringLiteral("Validate All"));
    AppendResultBlock(FValidationFileName, "validation");
}

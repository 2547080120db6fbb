// Runs the validation suite on every present catalogue entry and prints one line per entry:
// name, tab, alignment digit, tab, "Passed"/"Failed".
#include "Catalogue.h"
#include "ValidationSuite.h"

#include <cstdio>

int main() {
    for (int i = 0; i < CatalogueCount; ++i) {
        const TCatalogueEntry& entry = CatalogueEntry(i);
        if (entry.Routine == nullptr)
            continue;
        SelectStrCopyFunction(i);
        bool passed = ValidateComplete();
        std::printf("%s\t%c\t%s\n", entry.Name, AlignmentDigit(StrCopyFunction),
                    passed ? "Passed" : "Failed");
        std::fflush(stdout);
    }
    return 0;
}

/*
 * Keeps text lines in a vector; index arguments are checked before anything changes, and
 * FOnChange, if set, hears of an edit after it is done.
 */
#include "bench/pane/ReportLines.h"

#include <stdexcept>
#include <utility>

void TReportLines::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
}

void TReportLines::Changed(TReportLinesChange::TKind Kind, int Index1, int Index2) {
    if (FOnChange)
        FOnChange(TReportLinesChange{Kind, Index1, Index2});
}

const std::string& TReportLines::Get(int Index) const {
    CheckIndex(Index);
    return FLines[Index];
}

void TReportLines::Add(const std::string& Line) {
    FLines.push_back(Line);
    // Counted after the append, so this is the new line's own index.
    Changed(TReportLinesChange::lcAdded, Count() - 1, -1);
}

void TReportLines::Delete(int Index) {
    CheckIndex(Index);
    FLines.erase(FLines.begin() + Index);
    Changed(TReportLinesChange::lcDeleted, Index, -1);
}

void TReportLines::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FLines[Index1], FLines[Index2]);
    // Also sent when both indexes are equal and the swap leaves the list as it was.
    Changed(TReportLinesChange::lcExchanged, Index1, Index2);
}

void TReportLines::Clear() {
    FLines.clear();
    Changed(TReportLinesChange::lcCleared, -1, -1);
}

/*
 * Holds the lines and, through Changed, reports each edit to the listener once the list is already
 * updated, so that the listener reads the new content when it asks for it.
 */
#include "bench/pane/PaneLines.h"

#include <stdexcept>
#include <utility>

void TPaneLines::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
}

void TPaneLines::Changed(TPaneLinesChange::TKind Kind, int Index1, int Index2) {
    if (FOnChange)
        FOnChange(TPaneLinesChange{Kind, Index1, Index2});
}

const std::string& TPaneLines::Get(int Index) const {
    CheckIndex(Index);
    return FLines[Index];
}

void TPaneLines::Add(const std::string& Line) {
    FLines.push_back(Line);
    Changed(TPaneLinesChange::lcAdded, Count() - 1, -1);
}

void TPaneLines::Delete(int Index) {
    CheckIndex(Index);
    FLines.erase(FLines.begin() + Index);
    // Index names the place the line had; the lines after it have moved up by one when the
    // listener runs.
    Changed(TPaneLinesChange::lcDeleted, Index, -1);
}

void TPaneLines::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FLines[Index1], FLines[Index2]);
    Changed(TPaneLinesChange::lcExchanged, Index1, Index2);
}

void TPaneLines::Clear() {
    FLines.clear();
    Changed(TPaneLinesChange::lcCleared, -1, -1);
}

// The report pane's content: a list of text lines, the truth that the window's view shows.
//
// Runs append lines, the analysis reads them by index, exchanges and deletes them. Every change
// is announced to the one listener (the view, or the unattended run's echo to standard output),
// with enough detail that it need not redraw everything for an appended line.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TPaneLinesChange {
    enum TKind { lcAdded, lcDeleted, lcExchanged, lcCleared };
    TKind Kind;
    int Index1; // the line added or deleted, the first of the two exchanged; -1 for lcCleared
    int Index2; // the second of the two exchanged; -1 otherwise
};

class TPaneLines {
public:
    using TOnChange = std::function<void(const TPaneLinesChange&)>;

    int Count() const { return static_cast<int>(FLines.size()); }
    // Get, Delete and Exchange raise std::out_of_range for an index outside 0 .. Count() - 1.
    const std::string& Get(int Index) const;
    void Add(const std::string& Line);
    void Delete(int Index);
    void Exchange(int Index1, int Index2);
    void Clear();
    const std::vector<std::string>& Lines() const { return FLines; }

    // The listener runs after the change is made; an empty function removes it.
    void SetOnChange(TOnChange OnChange) { FOnChange = std::move(OnChange); }

private:
    void CheckIndex(int Index) const;
    void Changed(TPaneLinesChange::TKind Kind, int Index1, int Index2);

    std::vector<std::string> FLines;
    TOnChange FOnChange;
};

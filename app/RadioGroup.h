// A group of radio buttons with a selected index. Its click event runs when a person picks
// another entry and whenever the index is set from code to a different value, never when it is
// set to the index already selected: the runs over all candidates step through the entries by
// setting the index, and each step must select its candidate exactly as a click would.
//
// The entries sit in a scrolling column inside the group box, so any number of them stays
// readable in the designed place.
#pragma once

#include <QGroupBox>

#include <functional>
#include <vector>

class QButtonGroup;
class QRadioButton;
class QScrollArea;

class TRadioGroup : public QGroupBox {
public:
    explicit TRadioGroup(const QString& Caption, QWidget* Parent = nullptr);

    void SetItems(const std::vector<QString>& Items);
    int ItemCount() const { return static_cast<int>(FButtons.size()); }
    QString ItemText(int Index) const;
    QRadioButton* ItemButton(int Index) const;

    int ItemIndex() const { return FItemIndex; }
    // Selects Index (-1 for none; a larger index than the last means the last) and runs OnClick if
    // that is a change. An exception from OnClick leaves this call; the new index stays selected,
    // so the list shows what was asked for even when the selection's handler refused it.
    void SetItemIndex(int Index);

    // The click event. It runs directly, not through a queued signal, so a run that steps
    // through the entries sees its effect at once and its exceptions reach the caller.
    std::function<void()> OnClick;

private:
    void Picked(int Index);
    void ShowSelection();

    QScrollArea* FScroll;
    QWidget* FColumn;
    QButtonGroup* FGroup;
    std::vector<QRadioButton*> FButtons;
    int FItemIndex = -1;
};

/*
 * Shows a list of texts as radio buttons and keeps one index for the selected entry, -1 meaning
 * none. A button's position in FButtons, its id in FGroup and that index are the same number. A
 * click arrives through FGroup and Picked, after Qt has checked the button itself; a change from
 * code goes through SetItemIndex, which has ShowSelection move the mark. Both store the index
 * before OnClick runs, so a handler already reads the new one.
 */
#include "app/RadioGroup.h"

#include "app/ExceptionDisplay.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& Caption, QWidget* Parent)
    : QGroupBox(Caption, Parent), FScroll(new QScrollArea(this)), FColumn(new QWidget),
      FGroup(new QButtonGroup(this)) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(4, 4, 2, 4);
    frame->addWidget(FScroll);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScroll->setWidgetResizable(true);
    auto* column = new QVBoxLayout(FColumn);
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(0);
    FScroll->setWidget(FColumn);
    FGroup->setExclusive(true);
    // idClicked comes from clicks, not from setChecked, so ShowSelection cannot run OnClick a
    // second time through Picked.
    connect(FGroup, &QButtonGroup::idClicked, this,
            [this](int Index) { Guarded([&] { Picked(Index); }); });
}

void TRadioGroup::SetItems(const std::vector<QString>& Items) {
    for (QRadioButton* button : FButtons) {
        FGroup->removeButton(button);
        delete button;
    }
    FButtons.clear();
    auto* column = static_cast<QVBoxLayout*>(FColumn->layout());
    for (int i = 0; i < static_cast<int>(Items.size()); ++i) {
        auto* button = new QRadioButton(Items[i], FColumn);
        FGroup->addButton(button, i);
        column->addWidget(button);
        FButtons.push_back(button);
    }
    column->addStretch(1);
    // A selection still in range keeps its index, even if the text there is another; index 4 with
    // three new items becomes -1. OnClick does not run in either case.
    if (FItemIndex >= ItemCount())
        FItemIndex = -1;
    ShowSelection();
}

QString TRadioGroup::ItemText(int Index) const {
    return ItemButton(Index)->text();
}

QRadioButton* TRadioGroup::ItemButton(int Index) const {
    if (Index < 0 || Index >= ItemCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    return FButtons[Index];
}

void TRadioGroup::SetItemIndex(int Index) {
    if (Index < -1)
        Index = -1;
    // In an empty group this gives -1, so no button is looked up.
    if (Index >= ItemCount())
        Index = ItemCount() - 1;
    if (Index == FItemIndex)
        return;
    FItemIndex = Index;
    ShowSelection();
    if (OnClick)
        OnClick();
}

void TRadioGroup::Picked(int Index) {
    // A click on the entry already selected is no change.
    if (Index == FItemIndex)
        return;
    FItemIndex = Index;
    if (OnClick)
        OnClick();
}

void TRadioGroup::ShowSelection() {
    if (FItemIndex < 0) {
        // An exclusive group cannot uncheck its last button directly.
        FGroup->setExclusive(false);
        for (QRadioButton* button : FButtons)
            button->setChecked(false);
        FGroup->setExclusive(true);
        return;
    }
    FButtons[FItemIndex]->setChecked(true);
    FScroll->ensureWidgetVisible(FButtons[FItemIndex], 0, 0);
}

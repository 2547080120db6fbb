// The controls of the main window at their designed places (left, top, width, height in pixels
// of the client area).
#include "app/MainUnit.h"

#include "app/ChartWindow.h"
#include "app/ExceptionDisplay.h"
#include "app/RadioGroup.h"

#include "candidates/Catalogue.h"
#include "candidates/OwnRoutines.h"

#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int ClientWidth = 926;
constexpr int ClientHeight = 621;

// Read-only boxes and the report pane show the system's tool-tip colours.
void UseToolTipColours(QWidget* Widget) {
    // Works on a copy of the widget's own palette, so the roles other than Base and Text keep
    // their colours.
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    Widget->setPalette(palette);
}

QColor BoxColour(TBoxColour Colour, const QPalette& Palette) {
    switch (Colour) {
    case bcGreen:
        return QColor(Qt::green);
    case bcYellow:
        return QColor(Qt::yellow);
    case bcRed:
        return QColor(Qt::red);
    case bcNone:
        break;
    }
    // A box without a verdict goes back to the tool-tip colour that UseToolTipColours gave it, so
    // an earlier green or red does not linger.
    return Palette.color(QPalette::ToolTipBase);
}

void ShowBox(QLineEdit* Box, const std::string& Text) {
    const QString text = QString::fromLatin1(Text.data(), Text.size());
    // Boxes are refreshed after every measured entry; leaving an equal text alone keeps the user's
    // selection and cursor in the box.
    if (Box->text() != text) {
        Box->setText(text);
        Box->setCursorPosition(0); // a long name shows its beginning
    }
}

void ShowBoxColour(QLineEdit* Box, TBoxColour Colour) {
    QPalette palette = Box->palette();
    const QColor colour = BoxColour(Colour, palette);
    // A palette change reaches every part of the box; during a run the colour seldom changes.
    if (palette.color(QPalette::Base) == colour)
        return;
    palette.setColor(QPalette::Base, colour);
    Box->setPalette(palette);
}

} // namespace

// Creates a button owned by the form. The handler is a member pointer called on this form inside
// Guarded, so an exception from it is displayed and does not travel through Qt.
QPushButton* TMainForm::AddButton(const char* Name, const char* Text, int Left, int Top, int Width,
                                  int Height, void (TMainForm::*Handler)()) {
    auto* button = new QPushButton(QString::fromLatin1(Text), this);
    button->setObjectName(QLatin1String(Name));
    button->setGeometry(Left, Top, Width, Height);
    connect(button, &QPushButton::clicked, this,
            [this, Handler] { Guarded([&] { (this->*Handler)(); }); });
    return button;
}

// The index comes from the member's place in the descriptor table. at() throws for an index
// outside the table; for a box not yet created the pointer has not been set, so callers must wait
// until AddResultBoxes has passed it.
QLineEdit* TMainFormControls::ResultBoxEdit(std::string TResultBoxes::*Text) const {
    return ResultBoxEdits.at(ResultBoxIndex(Text));
}

// Creates the boxes from First up to and including the one that shows Last, and returns the index
// after it, where the next call goes on. With Last as nullptr no descriptor ends the loop early
// and the rest of the table is created.
std::size_t TMainForm::AddResultBoxes(std::size_t First, std::string TResultBoxes::*Last) {
    std::size_t i = First;
    while (i < ResultBoxCount) {
        const TResultBoxDescriptor& descriptor = ResultBoxDescriptors[i];
        auto* label = new QLabel(QString::fromLatin1(descriptor.Label), this);
        label->setObjectName(QLatin1String(descriptor.Name) + QLatin1String("Label"));
        // The label sits 16 pixels above its box: a box at top 100 has its label at 84.
        label->move(descriptor.Left, descriptor.Top - 16);
        label->adjustSize();
        BoxLabels[i] = label;
        // The box shows its own name at first; FormCreate empties it through ClearAllEditBoxes.
        auto* box = new QLineEdit(QLatin1String(descriptor.Name), this);
        box->setObjectName(QLatin1String(descriptor.Name));
        box->setGeometry(descriptor.Left, descriptor.Top, ResultBoxWidth, ResultBoxHeight);
        box->setReadOnly(true);
        UseToolTipColours(box);
        // The Tab key passes over such a box, but a click still gives it the focus, so its text
        // can be selected.
        if (descriptor.SkippedByTabKey)
            box->setFocusPolicy(Qt::ClickFocus);
        ResultBoxEdits[i] = box;
        // Advanced before the comparison, so that the returned index already lies behind the box
        // of Last.
        ++i;
        if (descriptor.Text == Last)
            break;
    }
    return i;
}

// Builds the children in a fixed order. Qt's Tab key follows the order of creation, which is why
// the result boxes come in three batches with buttons between them. Some steps also read controls
// made earlier, so moving a block can break more than the Tab order.
void TMainForm::CreateControls() {
    setWindowTitle(QString::fromLatin1(MainFormCaption));
    // The design's font; where it is missing, a narrow sans serif keeps the designed texts
    // inside their designed places.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("DejaVu Sans Condensed"),
                                QStringLiteral("Liberation Sans Narrow")});
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(ClientWidth, ClientHeight);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setGeometry(0, 0, ClientWidth, 41);
    TopPanel->setFrameShape(QFrame::Panel);
    TopPanel->setFrameShadow(QFrame::Raised);
    SaveSpeedButton = new QToolButton(TopPanel);
    SaveSpeedButton->setObjectName(QStringLiteral("SaveSpeedButton"));
    SaveSpeedButton->setGeometry(16, 8, 23, 22);
    SaveSpeedButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SaveSpeedButton->setAutoRaise(true);
    SaveSpeedButton->setToolTip(QStringLiteral("Save the report"));
    connect(SaveSpeedButton, &QToolButton::clicked, this,
            [this] { Guarded([&] { SaveSpeedButtonClick(); }); });
    // Needs TopPanel as its parent and the geometry of SaveSpeedButton, so it comes after both.
    ChartSpeedButton = AddChartSpeedButton(*this);

    struct THeading {
        const char* Text;
        int Left;
    };
    for (THeading heading :
         {THeading{"Function", 16}, THeading{"Alignment", 152}, THeading{"Sub1", 208},
          THeading{"Sub2", 264}, THeading{"Sub3", 320}, THeading{"Bench", 384}}) {
        auto* label = new QLabel(QString::fromLatin1(heading.Text), this);
        label->move(heading.Left, 56);
        label->adjustSize();
        ColumnHeadings.push_back(label);
    }

    ReportRichEdit = new TPaneView(this);
    ReportRichEdit->setObjectName(QStringLiteral("ReportRichEdit"));
    ReportRichEdit->setGeometry(8, 72, 433, 489);
    UseToolTipColours(ReportRichEdit);
    // A placeholder; FormCreate clears the pane before the window is first shown.
    ReportRichEdit->Lines().Add("ReportRichEdit");

    FunctionSelectionRadioGroup = new TRadioGroup(QStringLiteral("Function Selection"), this);
    FunctionSelectionRadioGroup->setObjectName(QStringLiteral("FunctionSelectionRadioGroup"));
    FunctionSelectionRadioGroup->setGeometry(456, 60, 185, 553);
    std::vector<QString> names;
    // Items are added in catalogue order, so an item's index is also its entry's index.
    // FunctionSelectionRadioGroupClick and Benchmark pass it on unchanged.
    for (int i = 0; i < EntryCount(); ++i)
        names.push_back(QString::fromLatin1(EntryName(i).c_str()));
    FunctionSelectionRadioGroup->SetItems(names);
    FunctionSelectionRadioGroup->SetItemIndex(0); // as designed; no handler is bound yet
    // Bound after the first selection, so that one selects no entry; FormCreate calls the handler
    // itself once the rest is ready.
    FunctionSelectionRadioGroup->OnClick = [this] { FunctionSelectionRadioGroupClick(); };

    std::size_t nextBox = AddResultBoxes(0, &TResultBoxes::SpreadBenchPercentageEdit);
    // A read-only line edit has no click signal, so the form watches its mouse events in
    // eventFilter and copies the value on a left click.
    ResultBoxEdit(&TResultBoxes::SpreadBenchPercentageEdit)->installEventFilter(this);
    SpreadTestButton = AddButton("SpreadTestButton", "Spread Test", 672, 192, 75, 25,
                                 &TMainForm::SpreadTestButtonClick);
    ValidateButton =
        AddButton("ValidateButton", "Validate", 680, 264, 75, 25, &TMainForm::ValidateButtonClick);
    BenchmarkButton = AddButton("BenchmarkButton", "Benchmark", 680, 304, 75, 25,
                                &TMainForm::BenchmarkButtonClick);
    CleanButton = AddButton("CleanButton", "Clean", 680, 344, 75, 25, &TMainForm::CleanButtonClick);

    nextBox = AddResultBoxes(nextBox, &TResultBoxes::FunctionNameEdit);
    ValidateBenchmarkButton = AddButton("ValidateBenchmarkButton", "Validate Benchmark", 800, 240,
                                        105, 25, &TMainForm::ValidateBenchmarkButtonClick);
    // No last box is named, so all remaining descriptors get their boxes here. After this call
    // ShowResultBoxes and ClearAllEditBoxes may walk the whole table.
    AddResultBoxes(nextBox, nullptr);

    ClearButton = AddButton("ClearButton", "Clear", 40, 568, 75, 25, &TMainForm::ClearButtonClick);
    ValidateAllButton = AddButton("ValidateAllButton", "Validate All", 176, 568, 97, 41,
                                  &TMainForm::ValidateAllButtonClick);
    BenchmarkAllButton = AddButton("BenchmarkAllButton", "Benchmark All", 328, 568, 97, 41,
                                   &TMainForm::BenchmarkAllButtonClick);
    CloseBitBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                  QStringLiteral("&Close"), this);
    CloseBitBtn->setObjectName(QStringLiteral("CloseBitBtn"));
    CloseBitBtn->setGeometry(816, 576, 75, 25);
    connect(CloseBitBtn, &QPushButton::clicked, this, &QWidget::close);

    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog is asked for, since the size grip and the hidden filter details below are
    // features of that dialog.
    SaveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    SaveDialog->setSizeGripEnabled(true);
    // The filter's description names its pattern already (see SaveSpeedButtonClick).
    SaveDialog->setOption(QFileDialog::HideNameFilterDetails, true);
}

// Qt holds back the resize event of a window not yet shown, so the resize() in CreateControls does
// not arrive here before TopPanel exists.
void TMainForm::resizeEvent(QResizeEvent* Event) {
    // The top panel is docked to the top edge.
    TopPanel->setGeometry(0, 0, Event->size().width(), 41);
    QWidget::resizeEvent(Event);
}

// Copies FBoxes into the line edits, one way: text changed in FBoxes stays unseen until this runs.
// Colour is a null member pointer for boxes that have no verdict, and their background is left
// alone.
void TMainForm::ShowResultBoxes() {
    for (std::size_t i = 0; i < ResultBoxCount; ++i) {
        const TResultBoxDescriptor& descriptor = ResultBoxDescriptors[i];
        ShowBox(ResultBoxEdits[i], FBoxes.*descriptor.Text);
        if (descriptor.Colour != nullptr)
            ShowBoxColour(ResultBoxEdits[i], FBoxes.*descriptor.Colour);
    }
}

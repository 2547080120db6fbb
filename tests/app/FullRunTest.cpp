// The buttons that start long runs. "Validate All" and "Benchmark All" as one table: every
// entry in turn, the caption while they run, the block they add to their file. And the caption
// "Running" of every such button: drawn before the first entry, put back however the run ends.
#include "tests/app/QtTestMain.h"

#include "app/RadioGroup.h"

#include "candidates/Catalogue.h"

#include <QPushButton>

#include <algorithm>

namespace {

enum TRunKind { rkValidation, rkBenchmark };

struct TFullRun {
    TRunKind Kind;
    QPushButton* TMainFormControls::*Button;
    const char* Caption;
    const char* FileKind; // as the run header names it
    const std::string& (TMainForm::*FileName)() const;
};

const TFullRun FullRuns[] = {
    {rkValidation, &TMainFormControls::ValidateAllButton, "Validate All", "validation",
     &TMainForm::ValidationFileName},
    {rkBenchmark, &TMainFormControls::BenchmarkAllButton, "Benchmark All", "benchmark",
     &TMainForm::BenchmarkFileName},
};

// The pane after Runs full runs with the quick hooks, where the very first entry fails when
// FirstFails. Validation lines stand in the order of the runs; benchmark lines are sorted by
// total: later measurements are faster, so the measured lines stand backwards, the failed line
// (total 99999) last.
std::vector<std::string> ExpectedPane(TRunKind Kind, int Runs, bool FirstFails) {
    std::vector<std::string> pane;
    std::vector<std::string> failed;
    std::uint32_t measurement = 0;
    for (int run = 0; run < Runs; ++run)
        for (int i : AllEntries()) {
            const bool fails = FirstFails && run == 0 && i == 0;
            if (Kind == rkValidation)
                pane.push_back(ValidationLineOf(i, !fails));
            else if (fails)
                failed.push_back(FailedBenchmarkLineOf(i));
            else
                pane.push_back(BenchmarkLineOf(i, 1000 - measurement++));
        }
    if (Kind == rkBenchmark) {
        std::reverse(pane.begin(), pane.end());
        pane.insert(pane.end(), failed.begin(), failed.end());
    }
    return pane;
}

// Makes the per-entry work of Kind record the caption of Button at each entry and fail for the
// first entry when FirstFails.
void Instrument(TMainForm& Form, TRunKind Kind, QPushButton* Button, bool FirstFails,
                std::vector<QString>& Captions) {
    auto calls = std::make_shared<int>(0);
    if (Kind == rkValidation) {
        auto validate = Form.Hooks.ValidateComplete;
        Form.Hooks.ValidateComplete = [=, &Captions] {
            Captions.push_back(Button->text());
            const bool passed = validate();
            return (*calls)++ == 0 && FirstFails ? false : passed;
        };
    } else {
        auto measure = Form.Hooks.MeasureCurrentCandidate;
        Form.Hooks.MeasureCurrentCandidate = [=, &Captions]() -> TBenchmarkResult {
            Captions.push_back(Button->text());
            if ((*calls)++ == 0 && FirstFails)
                throw std::runtime_error("Tick counter wrapped around");
            return measure();
        };
    }
}

void AddFullRunRows() {
    QTest::addColumn<int>("run");
    for (std::size_t i = 0; i < std::size(FullRuns); ++i)
        QTest::newRow(FullRuns[i].Caption) << static_cast<int>(i);
}

// Records the text a button shows each time it is painted.
class TPaintedCaptions : public QObject {
public:
    explicit TPaintedCaptions(QPushButton* Button) : FButton(Button) {
        Button->installEventFilter(this);
    }
    std::vector<QString> Captions;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == FButton && Event->type() == QEvent::Paint)
            Captions.push_back(FButton->text());
        return false;
    }

private:
    QPushButton* FButton;
};

// The buttons whose run shows "Running", each with the work its first entry does.
struct TRunningButton {
    const char* Caption;
    QPushButton* TMainFormControls::*Button;
    bool FirstEntryValidates; // else it measures
};

const TRunningButton RunningButtons[] = {
    {"Validate All", &TMainFormControls::ValidateAllButton, true},
    {"Benchmark All", &TMainFormControls::BenchmarkAllButton, false},
    {"Spread Test", &TMainFormControls::SpreadTestButton, false},
    {"Validate Benchmark", &TMainFormControls::ValidateBenchmarkButton, false},
};

void AddRunningButtonRows() {
    QTest::addColumn<int>("button");
    for (std::size_t i = 0; i < std::size(RunningButtons); ++i)
        QTest::newRow(RunningButtons[i].Caption) << static_cast<int>(i);
}

} // namespace

class FullRunTest : public QObject {
    Q_OBJECT

private slots:
    void aFullRunReportsEveryEntryAndWritesTheFirstBlock_data() { AddFullRunRows(); }
    void aFullRunReportsEveryEntryAndWritesTheFirstBlock() {
        QFETCH(int, run);
        const TFullRun& r = FullRuns[run];
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        QPushButton* button = controls.*r.Button;
        std::vector<QString> captions;
        Instrument(*form, r.Kind, button, true, captions);
        button->click();

        const std::vector<std::string> pane = ExpectedPane(r.Kind, 1, true);
        const int n = static_cast<int>(AllEntries().size());
        QCOMPARE(form->PaneLines().Lines(), pane);
        QCOMPARE(captions.size(), std::size_t(n));
        for (const QString& caption : captions)
            QCOMPARE(caption, QStringLiteral("Running"));
        QCOMPARE(button->text(), QString::fromLatin1(r.Caption));
        QCOMPARE(controls.FunctionSelectionRadioGroup->ItemIndex(), AllEntries().back());
        QVERIFY(StrCopyFunction == CatalogueEntry(AllEntries().back()).Routine);
        if (r.Kind == rkBenchmark) {
            QCOMPARE(log.PriorityRaises, 1);
            QCOMPARE(log.Sleeps, std::vector<unsigned>(n, 1000));
        } else {
            QCOMPARE(log.PriorityRaises, 0);
            QVERIFY(log.Sleeps.empty());
        }

        QCOMPARE(FileLines(((*form).*r.FileName)()), ExpectedBlock(r.FileKind, pane));
        QCOMPARE(form->ResultList(), ExpectedBlock(r.FileKind, pane));
    }

    void aSecondFullRunAppendsABlockWithTheWholePane_data() { AddFullRunRows(); }
    void aSecondFullRunAppendsABlockWithTheWholePane() {
        QFETCH(int, run);
        const TFullRun& r = FullRuns[run];
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        QPushButton* button = TestControls(*form).*r.Button;
        const std::string& fileName = ((*form).*r.FileName)();
        button->click();
        const std::string firstFile = FileBytes(fileName);
        button->click();

        QCOMPARE(FileBytes(fileName).substr(0, firstFile.size()), firstFile);
        std::vector<std::string> expected =
            ExpectedBlock(r.FileKind, ExpectedPane(r.Kind, 1, false));
        const std::vector<std::string> both = ExpectedPane(r.Kind, 2, false);
        const std::vector<std::string> second = ExpectedBlock(r.FileKind, both);
        expected.insert(expected.end(), second.begin(), second.end());
        QCOMPARE(FileLines(fileName), expected);
        QCOMPARE(form->PaneLines().Lines(), both);
    }

    void theCaptionIsDrawnRunningBeforeTheFirstEntry_data() { AddRunningButtonRows(); }
    void theCaptionIsDrawnRunningBeforeTheFirstEntry() {
        QFETCH(int, button);
        const TRunningButton& b = RunningButtons[button];
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        QPushButton* pressed = TestControls(*form).*b.Button;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        TPaintedCaptions painted(pressed);
        std::vector<QString> paintedAtFirstEntry;
        bool first = true;
        auto atFirstEntry = [&] {
            if (!first)
                return;
            paintedAtFirstEntry = painted.Captions;
            first = false;
            form->hide(); // the rest of the run need not be drawn
        };
        auto validate = form->Hooks.ValidateComplete;
        auto measure = form->Hooks.MeasureCurrentCandidate;
        if (b.FirstEntryValidates)
            form->Hooks.ValidateComplete = [&] {
                atFirstEntry();
                return validate();
            };
        else
            form->Hooks.MeasureCurrentCandidate = [&] {
                atFirstEntry();
                return measure();
            };
        pressed->click();

        QVERIFY(!first);
        QVERIFY2(std::count(paintedAtFirstEntry.begin(), paintedAtFirstEntry.end(),
                            QStringLiteral("Running")) > 0,
                 "the caption was not drawn before the first entry");
        QCOMPARE(pressed->text(), QString::fromLatin1(b.Caption));
    }

    // A validation line in the pane stops every benchmark run at its first sort; a validation
    // that raises stops "Validate All".
    void aRunThatStopsShowsTheMessageAndPutsTheCaptionBack_data() { AddRunningButtonRows(); }
    void aRunThatStopsShowsTheMessageAndPutsTheCaptionBack() {
        QFETCH(int, button);
        const TRunningButton& b = RunningButtons[button];
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        QPushButton* pressed = controls.*b.Button;
        const char* expectedInMessage = "Passed";
        if (b.FirstEntryValidates) {
            form->Hooks.ValidateComplete = []() -> bool {
                throw std::runtime_error("Stopped inside the run");
            };
            expectedInMessage = "Stopped inside the run";
        } else {
            controls.ValidateButton->click();
        }
        TShownExceptions shown;
        pressed->click();

        QCOMPARE(shown.Messages().size(), std::size_t(1));
        QVERIFY2(shown.Messages()[0].find(expectedInMessage) != std::string::npos,
                 shown.Messages()[0].c_str());
        QCOMPARE(log.Measurements, b.FirstEntryValidates ? 0 : 1);
        QCOMPARE(pressed->text(), QString::fromLatin1(b.Caption));
        // Validate Benchmark stops inside its first Benchmark All, whose caption is back too.
        QCOMPARE(controls.BenchmarkAllButton->text(), QStringLiteral("Benchmark All"));
        QVERIFY(!FileExists(form->BenchmarkFileName()));
        QVERIFY(!FileExists(form->ValidationFileName()));
    }
};

MERIDIAN_QTEST_MAIN(FullRunTest)
#include "FullRunTest.moc"

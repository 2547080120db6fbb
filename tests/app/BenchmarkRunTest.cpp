// "Benchmark", failures inside "Benchmark All", "Spread Test", the spread box's clipboard copy,
// "Validate Benchmark" and "Clean", with the measurement replaced so that every run takes
// milliseconds. The full runs themselves are in FullRunTest.
#include "tests/app/QtTestMain.h"

#include "app/RadioGroup.h"
#include "app/ThreadPriority.h"

#include "candidates/Catalogue.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

// Each slot builds its own form and hook log, so neither the pane's lines nor the counters carry
// over from one test to the next.
class BenchmarkRunTest : public QObject {
    Q_OBJECT

private slots:
    // The first measurement throws and the others succeed. The failed line is expected at the end
    // of the pane although it was measured first, and the run still has to give one line per entry
    // and write its file.
    void aFailedMeasurementGivesAFailedLineAndTheRunGoesOn() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        // The original hook is copied before it is replaced, because the replacement calls it;
        // calling through form->Hooks there would recurse without end.
        auto measure = form->Hooks.MeasureCurrentCandidate;
        int call = 0;
        form->Hooks.MeasureCurrentCandidate = [&]() -> TBenchmarkResult {
            if (call++ == 0)
                throw std::runtime_error("Tick counter wrapped around");
            return measure();
        };
        controls.BenchmarkAllButton->click();
        const std::string failed = std::string("StrCopy_RTL_IA32\t") + AlignmentDigit(&StrCopy) +
                                   "\tFailed\t99999\t99999\t99999";
        QCOMPARE(form->PaneLines().Lines().back(), failed);
        QCOMPARE(form->PaneLines().Count(), static_cast<int>(AllEntries().size()));
        QVERIFY(FileExists(form->BenchmarkFileName()));
    }

    void aRefusedPriorityEndsTheActionBeforeAnyChange() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        // Throws in place of raising the priority. Both buttons have to report it, one message per
        // click, and leave the captions, the measurement count and the pane as they were.
        form->Hooks.RaiseThreadPriority = [] { throw EThreadPriority(); };
        TShownExceptions shown;
        controls.BenchmarkAllButton->click();
        controls.BenchmarkButton->click();
        QCOMPARE(shown.Messages(),
                 (std::vector<std::string>{"SetThreadPriority to THREAD_PRIORITY_HIGHEST failed",
                                           "SetThreadPriority to THREAD_PRIORITY_HIGHEST failed"}));
        QCOMPARE(controls.BenchmarkAllButton->text(), QStringLiteral("Benchmark All"));
        QCOMPARE(log.Measurements, 0);
        QCOMPARE(form->PaneLines().Count(), 0);
    }

    void benchmarkMeasuresTheSelectedEntryAndComparesItsLines() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        controls.BenchmarkButton->click();
        controls.BenchmarkButton->click();
        // The second argument of BenchmarkLineOf turns up in the totals below: 999 belongs to 5999
        // and 1000 to 6000. The lower total is expected in the first line and in the first box.
        QCOMPARE(form->PaneLines().Lines(),
                 (std::vector<std::string>{BenchmarkLineOf(0, 999), BenchmarkLineOf(0, 1000)}));
        // One raise per click; the Spread Test below expects none.
        QCOMPARE(log.PriorityRaises, 2);
        QVERIFY(log.Sleeps.empty());
        QCOMPARE(controls.ResultBoxEdit(&TResultBoxes::FunctionNameEdit)->text(),
                 QStringLiteral("StrCopy_RTL_IA32"));
        QCOMPARE(controls.ResultBoxEdit(&TResultBoxes::Bench1Edit)->text(), QStringLiteral("5999"));
        QCOMPARE(controls.ResultBoxEdit(&TResultBoxes::Bench2Edit)->text(), QStringLiteral("6000"));
        QVERIFY(controls.ResultBoxEdit(&TResultBoxes::MaxBenchEdit)
                    ->text()
                    .isEmpty()); // the statistics belong to the Spread Test
    }

    void spreadTestRepeats21TimesAndAddsTheSummary() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        std::vector<QString> captions;
        auto measure = form->Hooks.MeasureCurrentCandidate;
        // Notes the button's caption at the start of each measurement, the only moment the test
        // can look while the click is still being handled. The number of captions is also the
        // number of measurements.
        form->Hooks.MeasureCurrentCandidate = [&] {
            captions.push_back(controls.SpreadTestButton->text());
            return measure();
        };
        controls.SpreadTestButton->click();

        const std::vector<std::string>& lines = form->PaneLines().Lines();
        // 21 measurements, an empty line and the summary line.
        QCOMPARE(lines.size(), std::size_t(23));
        // The lines run from 980 in the first to 1000 in the last, so the totals rise in steps of
        // one. Their mean and the midpoint of lowest and highest are both 5990, the divisor of the
        // percentage below.
        for (int k = 0; k < 21; ++k)
            QCOMPARE(lines[k], BenchmarkLineOf(0, 1000 - 20 + k));
        QCOMPARE(lines[21], std::string());
        // Totals 5980 .. 6000: (6000 - 5980) x 100 / 5990 = 0.33...
        QCOMPARE(controls.ResultBoxEdit(&TResultBoxes::SpreadBenchPercentageEdit)->text(),
                 QStringLiteral("0.3"));
        QCOMPARE(lines[22], std::string("Spread [%] :  0.3"));
        QCOMPARE(controls.ResultBoxEdit(&TResultBoxes::MaxBenchEdit)->text(),
                 QStringLiteral("6000"));
        QCOMPARE(controls.ResultBoxEdit(&TResultBoxes::MinBenchEdit)->text(),
                 QStringLiteral("5980"));
        QCOMPARE(captions.size(), std::size_t(21));
        for (const QString& caption : captions)
            QCOMPARE(caption, QStringLiteral("Running"));
        QCOMPARE(controls.SpreadTestButton->text(), QStringLiteral("Spread Test"));
        QCOMPARE(log.PriorityRaises, 0);
        QCOMPARE(controls.ResultBoxEdit(&TResultBoxes::SpreadBenchPercentageEdit)
                     ->palette()
                     .color(QPalette::Base),
                 QColor(Qt::green));
    }

    void aClickOnTheSpreadBoxCopiesItsText() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        // The click below is sent as a real mouse event to the box, so the window is shown and
        // exposed first.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        controls.SpreadTestButton->click();
        // A known text, so that one left over from elsewhere cannot pass for the copy.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(controls.ResultBoxEdit(&TResultBoxes::SpreadBenchPercentageEdit),
                          Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0.3"));
    }

    void validateBenchmarkMakesFourRunsAndEndsOnEntry3() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        controls.ValidateBenchmarkButton->click();

        const std::size_t n = CatalogueCount;
        std::vector<std::size_t> blockLines; // each block: the pane of the block before, the
        // With 75 entries the blocks hold 75, 151, 227 and 303 lines: run i + 1 has added its own
        // entries, and i extra lines stand from the runs before.
        for (std::size_t i = 0; i < 4; ++i)  // extra line after that run and 75 new lines
            blockLines.push_back((i + 1) * n + i);
        const std::size_t extra = 4;
        const std::vector<std::string> lines = FileLines(form->BenchmarkFileName());
        std::size_t at = 0;
        for (std::size_t count : blockLines) {
            // Ends the test here if the file is too short, before lines[at] would read past its
            // end.
            QVERIFY(at < lines.size());
            QCOMPARE(lines[at], ExpectedRunHeader("benchmark"));
            // Two lines stand before the pane's lines, the header being the first, and one after
            // them. With 75 entries the headers are at 0, 78, 232 and 462, and the file ends at
            // 768.
            at += 2 + count + 1;
        }
        QCOMPARE(at, lines.size());
        // One line more than the last block holds, 304 with 75 entries, because the extra line
        // after the fourth run is added to the pane but is not in the file.
        QCOMPARE(form->PaneLines().Count(), static_cast<int>(4 * n + extra));
        QCOMPARE(controls.ValidateBenchmarkButton->text(), QStringLiteral("Validate Benchmark"));
        QCOMPARE(controls.FunctionSelectionRadioGroup->ItemIndex(), 3);
    }

    void cleanKeepsTheBestLineOfEachName() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        // The last field decides: of A's lines the one with 90 stays and the one with 97 goes. B
        // has a single line and keeps it.
        for (const char* line : {"A\t0\t1\t1\t1\t90", "B\t0\t1\t1\t1\t95", "A\t0\t1\t1\t1\t97"})
            form->PaneLines().Add(line);
        controls.CleanButton->click();
        QCOMPARE(form->PaneLines().Lines(),
                 (std::vector<std::string>{"A\t0\t1\t1\t1\t90", "B\t0\t1\t1\t1\t95"}));
        QCOMPARE(controls.ReportRichEdit->ShownText(),
                 QStringLiteral("A\t0\t1\t1\t1\t90\nB\t0\t1\t1\t1\t95"));
    }

    void theViewFollowsEveryChangeOfTheLines() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        TPaneLines& lines = form->PaneLines();
        // The text expected in the view, built from the lines alone. The separator goes before
        // every line but the first, so an empty first line still shows as a leading line break.
        auto joined = [&] {
            QString text;
            for (int i = 0; i < lines.Count(); ++i)
                text +=
                    (i ? QStringLiteral("\n") : QString()) + QString::fromStdString(lines.Get(i));
            return text;
        };
        // A fixed pseudo-random walk through additions, deletions, exchanges and clears, with
        // the view brought up to date after a varying number of changes.
        unsigned seed = 12345;
        // A linear congruential generator with a fixed seed, so a failure can be repeated. The
        // unsigned product wraps by definition, and the upper bits are used because the low ones
        // repeat after short periods. Range must not be 0.
        auto next = [&](unsigned Range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % Range;
        };
        for (int step = 0; step < 600; ++step) {
            const unsigned kind = next(20);
            // Of 20 kinds, 9 add, 5 delete, 5 exchange and the last one clears in a quarter of its
            // cases, so the pane tends to grow between clears. Fewer than two lines always means
            // an addition, which keeps the ranges passed to next below from being 0.
            if (kind < 9 || lines.Count() < 2)
                lines.Add(next(4) == 0 ? std::string() : "line\t" + std::to_string(next(50)));
            else if (kind < 14)
                lines.Delete(static_cast<int>(next(lines.Count())));
            else if (kind < 19)
                lines.Exchange(static_cast<int>(next(lines.Count())),
                               static_cast<int>(next(lines.Count())));
            else if (next(4) == 0)
                lines.Clear();
            // Comparing after about a third of the steps lets several changes pile up between two
            // looks at the view, so combinations of changes are tested and not just single ones.
            if (next(3) == 0)
                QCOMPARE(controls.ReportRichEdit->ShownText(), joined());
        }
        // Covers the changes made since the last comparison in the loop.
        QCOMPARE(controls.ReportRichEdit->ShownText(), joined());
        lines.Clear();
        QCOMPARE(controls.ReportRichEdit->ShownText(), QString());
        // An empty line followed by another must keep its place at the top of the view.
        lines.Add("");
        lines.Add("x");
        QCOMPARE(controls.ReportRichEdit->ShownText(), QStringLiteral("\nx"));
        // Without an explicit call, the event loop brings the view up to date.
        lines.Delete(0);
        QCoreApplication::processEvents();
        // Read with toPlainText, not ShownText, so that the reading itself is not what updates the
        // view.
        QCOMPARE(controls.ReportRichEdit->toPlainText(), QStringLiteral("x"));
    }
};

// Q_OBJECT is used in a .cpp file here, so the .moc include has to follow the class.
MERIDIAN_QTEST_MAIN(BenchmarkRunTest)
#include "BenchmarkRunTest.moc"

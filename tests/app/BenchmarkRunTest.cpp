// "Benchmark", "Benchmark All", "Spread Test", the spread box's clipboard copy, "Validate
// Benchmark" and "Clean", with the measurement replaced so that every run takes milliseconds.
#include "QtTestMain.h"

#include "RadioGroup.h"
#include "ThreadPriority.h"

#include "Catalogue.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

#include <sstream>

namespace {

// Two tabs in a row give an empty field, but a tab at the very end adds none, and an empty line
// gives no fields at all.
std::vector<std::string> Fields(const std::string& Line) {
    std::vector<std::string> fields;
    std::stringstream in(Line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

// The line Benchmark writes for entry Index when measurement k gives Sub1 = 1000 - k.
std::string LineOf(int Index, std::uint32_t Sub1) {
    // The last field is the total Sub1 + 2000 + 3000, so Sub1 = 999 gives 5999. The constants must
    // match the quick measurement hook of MakeQuickForm.
    return EntryNameAndDigit(Index) + '\t' + std::to_string(Sub1) + "\t2000\t3000\t" +
           std::to_string(Sub1 + 5000);
}

} // namespace

// QtTest runs each private slot as a test of its own, and each builds its own log and form, so
// measurement numbers start at 0 again. A working directory, where used, is declared first and so
// destroyed after the form.
class BenchmarkRunTest : public QObject {
    Q_OBJECT

private slots:
    void benchmarkAllMeasuresEveryEntrySortedAndWritesTheFile() {
        TWorkingDirectory cwd;
        // Declared before the form because the hooks hold a reference to it; locals are destroyed
        // in reverse order, so the log outlives them.
        THookLog log;
        auto form = MakeQuickForm(log);
        std::vector<QString> captions;
        auto measure = form->Hooks.MeasureCurrentCandidate;
        form->Hooks.MeasureCurrentCandidate = [&] {
            captions.push_back(form->BenchmarkAllButton->text());
            return measure();
        };
        form->BenchmarkAllButton->click();

        const std::vector<int> present = AllEntries();
        const int n = static_cast<int>(present.size());
        // Later measurements are faster, so the sorted pane lists the entries backwards.
        std::vector<std::string> pane;
        // Entry k has the total 6000 - k and the pane sorts by rising total. Three entries would
        // show 998, 999, 1000 as Sub1 from top to bottom.
        for (int k = n - 1; k >= 0; --k)
            pane.push_back(LineOf(present[k], 1000 - k));
        QCOMPARE(form->ReportLines().Lines(), pane);
        QCOMPARE(log.PriorityRaises, 1);
        QCOMPARE(log.Sleeps, std::vector<unsigned>(n, 1000));
        QCOMPARE(captions.size(), present.size());
        for (const QString& caption : captions)
            QCOMPARE(caption, QStringLiteral("Running"));
        QCOMPARE(form->BenchmarkAllButton->text(), QStringLiteral("Benchmark All"));
        QCOMPARE(form->FunctionSelectionRadioGroup->ItemIndex(), present.back());

        std::vector<std::string> file{ExpectedRunHeader("benchmark"), ExpectedMachineHeader()};
        file.insert(file.end(), pane.begin(), pane.end());
        file.push_back("");
        QCOMPARE(FileLines(form->BenchmarkFileName()), file);
        for (const std::string& line : pane)
            QCOMPARE(Fields(line).size(), std::size_t(6));
    }

    void aSecondBenchmarkAllAppendsAfterTheFirstBlockUnchanged() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        form->BenchmarkAllButton->click();
        const std::string first = FileBytes(form->BenchmarkFileName());
        form->BenchmarkAllButton->click();
        const std::string both = FileBytes(form->BenchmarkFileName());
        // Compared as raw bytes, so even a changed line end in the first block is caught. A
        // shorter second file fails too, because substr then returns less than first.
        QCOMPARE(both.substr(0, first.size()), first);
        const std::vector<std::string> lines = FileLines(form->BenchmarkFileName());
        const std::size_t n = AllEntries().size();
        // The pane is not emptied between the runs, so the second block holds the n lines of the
        // first run together with n new ones. With n = 3 that is 6 + 9 = 15 lines, and the second
        // block starts at index 6.
        QCOMPARE(lines.size(), (n + 3) + (2 * n + 3));
        QCOMPARE(lines[n + 3], ExpectedRunHeader("benchmark"));
        QCOMPARE(form->ReportLines().Count(), static_cast<int>(2 * n));
    }

    void aFailedMeasurementGivesAFailedLineAndTheRunGoesOn() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        auto measure = form->Hooks.MeasureCurrentCandidate;
        int call = 0;
        form->Hooks.MeasureCurrentCandidate = [&]() -> TBenchmarkResult {
            // The first call throws before it reaches the quick hook, so the log does not count it
            // and the second entry becomes measurement 0 with Sub1 = 1000.
            if (call++ == 0)
                throw std::runtime_error("Tick counter wrapped around");
            return measure();
        };
        form->BenchmarkAllButton->click();
        // The digit depends on where StrCopy lies in this build and so cannot be a literal. The
        // 99999 in the total column sorts this line below the measured ones, whose totals are at
        // most 6000, hence back().
        const std::string failed = std::string("StrCopy_RTL_IA32\t") + AlignmentDigit(&StrCopy) +
                                   "\tFailed\t99999\t99999\t99999";
        QCOMPARE(form->ReportLines().Lines().back(), failed);
        QCOMPARE(form->ReportLines().Count(), static_cast<int>(AllEntries().size()));
        QVERIFY(FileExists(form->BenchmarkFileName()));
    }

    void aValidationLineInThePaneStopsTheRunWithTheConversionMessage() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        form->ValidateButton->click();
        TShownExceptions shown;
        form->BenchmarkAllButton->click();
        QCOMPARE(shown.Messages().size(), std::size_t(1));
        QVERIFY2(shown.Messages()[0].find("Passed") != std::string::npos,
                 shown.Messages()[0].c_str());
        // The first entry is measured before the sort meets the word Passed where it needs a
        // number. The exception ends the action there, with the caption not yet set back and the
        // file not yet written.
        QCOMPARE(log.Measurements, 1);
        QCOMPARE(form->BenchmarkAllButton->text(), QStringLiteral("Running"));
        QVERIFY(!FileExists(form->BenchmarkFileName()));
    }

    void aRefusedPriorityEndsTheActionBeforeAnyChange() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        form->Hooks.RaiseThreadPriority = [] { throw EThreadPriority(); };
        TShownExceptions shown;
        form->BenchmarkAllButton->click();
        form->BenchmarkButton->click();
        QCOMPARE(shown.Messages(),
                 (std::vector<std::string>{"SetThreadPriority to THREAD_PRIORITY_HIGHEST failed",
                                           "SetThreadPriority to THREAD_PRIORITY_HIGHEST failed"}));
        // The priority is raised before the caption changes and before the first measurement, so a
        // refusal leaves nothing to undo.
        QCOMPARE(form->BenchmarkAllButton->text(), QStringLiteral("Benchmark All"));
        QCOMPARE(log.Measurements, 0);
        QCOMPARE(form->ReportLines().Count(), 0);
    }

    void benchmarkMeasuresTheSelectedEntryAndComparesItsLines() {
        THookLog log;
        auto form = MakeQuickForm(log);
        form->BenchmarkButton->click();
        form->BenchmarkButton->click();
        // The second measurement is the faster one, with a total of 5999 against 6000, and so
        // moves above the first.
        QCOMPARE(form->ReportLines().Lines(),
                 (std::vector<std::string>{LineOf(0, 999), LineOf(0, 1000)}));
        QCOMPARE(log.PriorityRaises, 2);
        QVERIFY(log.Sleeps.empty());
        QCOMPARE(form->FunctionNameEdit->text(), QStringLiteral("StrCopy_RTL_IA32"));
        QCOMPARE(form->Bench1Edit->text(), QStringLiteral("5999"));
        QCOMPARE(form->Bench2Edit->text(), QStringLiteral("6000"));
        QVERIFY(form->MaxBenchEdit->text().isEmpty()); // the statistics belong to the Spread Test
    }

    void spreadTestRepeats21TimesAndAddsTheSummary() {
        THookLog log;
        auto form = MakeQuickForm(log);
        std::vector<QString> captions;
        auto measure = form->Hooks.MeasureCurrentCandidate;
        form->Hooks.MeasureCurrentCandidate = [&] {
            captions.push_back(form->SpreadTestButton->text());
            return measure();
        };
        form->SpreadTestButton->click();

        const std::vector<std::string>& lines = form->ReportLines().Lines();
        QCOMPARE(lines.size(), std::size_t(23));
        // The 21 measurements have Sub1 from 1000 down to 980. Sorted, the last measurement (980)
        // comes first and the first one (1000) ends at index 20; an empty line and the summary
        // make 23.
        for (int k = 0; k < 21; ++k)
            QCOMPARE(lines[k], LineOf(0, 1000 - 20 + k));
        QCOMPARE(lines[21], std::string());
        // Totals 5980 .. 6000: (6000 - 5980) x 100 / 5990 = 0.33...
        QCOMPARE(form->SpreadBenchPercentageEdit->text(), QStringLiteral("0.3"));
        QCOMPARE(lines[22], std::string("Spread [%] :  0.3"));
        QCOMPARE(form->MaxBenchEdit->text(), QStringLiteral("6000"));
        QCOMPARE(form->MinBenchEdit->text(), QStringLiteral("5980"));
        QCOMPARE(captions.size(), std::size_t(21));
        for (const QString& caption : captions)
            QCOMPARE(caption, QStringLiteral("Running"));
        QCOMPARE(form->SpreadTestButton->text(), QStringLiteral("Spread Test"));
        QCOMPARE(log.PriorityRaises, 0);
        QCOMPARE(form->SpreadBenchPercentageEdit->palette().color(QPalette::Base),
                 QColor(Qt::green));
    }

    void aClickOnTheSpreadBoxCopiesItsText() {
        THookLog log;
        auto form = MakeQuickForm(log);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->SpreadTestButton->click();
        // A known other text, so that a clipboard already holding 0.3 cannot make the test pass.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(form->SpreadBenchPercentageEdit, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0.3"));
    }

    void validateBenchmarkMakesFourRunsAndEndsOnEntry3() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        form->ValidateBenchmarkButton->click();

        const std::size_t n = CatalogueCount;
        std::vector<std::size_t> blockLines; // each block: the pane of the block before, the
        for (std::size_t i = 0; i < 4; ++i)  // extra line after that run and 75 new lines
            blockLines.push_back((i + 1) * n + i);
        // One extra line per run. The fourth is added after the last block is written, so with n =
        // 75 the pane ends with 304 lines while the last block holds 303.
        const std::size_t extra = 4;
        const std::vector<std::string> lines = FileLines(form->BenchmarkFileName());
        std::size_t at = 0;
        for (std::size_t count : blockLines) {
            QVERIFY(at < lines.size());
            QCOMPARE(lines[at], ExpectedRunHeader("benchmark"));
            // Two header lines, the pane and the closing empty line. With n = 75 the steps are 78,
            // 154, 230 and 306, which add up to 768 lines.
            at += 2 + count + 1;
        }
        QCOMPARE(at, lines.size());
        QCOMPARE(form->ReportLines().Count(), static_cast<int>(4 * n + extra));
        QCOMPARE(form->ValidateBenchmarkButton->text(), QStringLiteral("Validate Benchmark"));
        QCOMPARE(form->FunctionSelectionRadioGroup->ItemIndex(), 3);
    }

    void cleanKeepsTheBestLineOfEachName() {
        THookLog log;
        auto form = MakeQuickForm(log);
        // A has the totals 90 and 97 and a lower total is better, so its second line goes. The
        // remaining lines keep their order.
        for (const char* line : {"A\t0\t1\t1\t1\t90", "B\t0\t1\t1\t1\t95", "A\t0\t1\t1\t1\t97"})
            form->ReportLines().Add(line);
        form->CleanButton->click();
        QCOMPARE(form->ReportLines().Lines(),
                 (std::vector<std::string>{"A\t0\t1\t1\t1\t90", "B\t0\t1\t1\t1\t95"}));
        QCOMPARE(form->ReportRichEdit->ShownText(),
                 QStringLiteral("A\t0\t1\t1\t1\t90\nB\t0\t1\t1\t1\t95"));
    }

    void theViewFollowsEveryChangeOfTheLines() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TReportLines& lines = form->ReportLines();
        // The separator goes before each line but the first, so a pane without lines gives the
        // same empty text as one with a single empty line.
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
        // Unsigned overflow wraps by definition, so the walk repeats exactly from run to run. The
        // high half is used because the low bits of such a generator repeat quickly. Range must
        // not be 0.
        auto next = [&](unsigned Range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % Range;
        };
        for (int step = 0; step < 600; ++step) {
            const unsigned kind = next(20);
            // Of 20 kinds, 9 add, 5 delete, 5 exchange and 1 clears, the last with a further
            // chance of 1 in 4. Fewer than two lines force an addition, which keeps the ranges
            // below above 0: the first draw is 16, an exchange, but the pane is still empty and so
            // gets a line.
            if (kind < 9 || lines.Count() < 2)
                lines.Add(next(4) == 0 ? std::string() : "line\t" + std::to_string(next(50)));
            else if (kind < 14)
                lines.Delete(static_cast<int>(next(lines.Count())));
            else if (kind < 19)
                lines.Exchange(static_cast<int>(next(lines.Count())),
                               static_cast<int>(next(lines.Count())));
            else if (next(4) == 0)
                lines.Clear();
            if (next(3) == 0)
                QCOMPARE(form->ReportRichEdit->ShownText(), joined());
        }
        QCOMPARE(form->ReportRichEdit->ShownText(), joined());
        lines.Clear();
        QCOMPARE(form->ReportRichEdit->ShownText(), QString());
        lines.Add("");
        lines.Add("x");
        QCOMPARE(form->ReportRichEdit->ShownText(), QStringLiteral("\nx"));
        // Without an explicit call, the event loop brings the view up to date.
        lines.Delete(0);
        QCoreApplication::processEvents();
        // Read with toPlainText instead of ShownText, which would itself bring the view up to
        // date.
        QCOMPARE(form->ReportRichEdit->toPlainText(), QStringLiteral("x"));
    }
};

// The .moc file included next holds the meta-object code of the Q_OBJECT class above; without it
// the program would not link.
MERIDIAN_QTEST_MAIN(BenchmarkRunTest)
#include "BenchmarkRunTest.moc"

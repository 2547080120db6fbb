// Why an own routine failed, where a person sees it: the worker's validation before the first
// measurement gives the reason, and the report pane shows it as the tooltip of the routine's
// failed line, whose text stays the failed benchmark line. A catalogue entry's failed
// measurement keeps its message to itself. A routine that makes a call its sandbox refuses fails
// the window's runs with that reason.
#include "tests/app/QtTestMain.h"

#include "app/OwnRoutineRuns.h"
#include "app/RadioGroup.h"

#include "bench/BenchmarkData.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "candidates/Catalogue.h"
#include "candidates/OwnRoutines.h"
#include "results/ReportLineShapes.h"
#include "workers/EntryWorker.h"
#include "workers/WorkerStart.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// Word4Copy's first faulting call: Validate16's empty string two bytes before the no-access
// page, copied onto itself; its word read reaches into the page.
const QRegularExpression Word4Reason(QStringLiteral(
    "^Validate16: length 0, terminator 2 bytes before a no-access page, Source 2 bytes before "
    "it, Dest = Source: Access violation: read of address 0x[0-9A-F]{8}$"));

// The middle of line Line of the pane, in its viewport's coordinates.
QPoint LinePosition(TPaneView& View, int Line) {
    View.Sync();
    QTextCursor cursor(View.document()->findBlockByNumber(Line));
    const QRect rect = View.cursorRect(cursor);
    return QPoint(rect.left() + 20, rect.center().y());
}

} // namespace

class OwnRoutineReasonTest : public QObject {
    Q_OBJECT

    int Own = 0;

private slots:
    void initTestCase() {
        LoadOwnRoutine(std::string(FAULTY_OWN_ROUTINE) + ":Word4Copy");
        Own = CatalogueCount;
        QCOMPARE(EntryName(Own), std::string("Word4Copy"));
    }

    // The worker's job, run here on the loaded routine: validated first it is not measured,
    // and the answer names the case; without validation it is measured (it copies right).
    void theWorkerValidatesBeforeItMeasures() {
        const std::uint32_t runs = NoOfRuns();
        TMeasuringRequest request;
        request.Runs = 50;
        request.ValidateFirst = true;
        const TMeasuringAnswer failed = MeasureEntry(Own, request);
        QVERIFY(failed.GateFailure.has_value());
        QVERIFY(failed.Runs.empty());
        const QString reason = QString::fromStdString(*failed.GateFailure);
        QVERIFY2(Word4Reason.match(reason).hasMatch(), qPrintable(reason));

        request.ValidateFirst = false;
        const TMeasuringAnswer measured = MeasureEntry(Own, request);
        SetNoOfRuns(runs);
        QVERIFY(!measured.GateFailure.has_value());
        QCOMPARE(static_cast<int>(measured.Runs.size()), 1);
        const TBenchmarkResult& r = measured.Runs.front().Result;
        QVERIFY2(!r.Failed, r.Message.c_str());
        QCOMPARE(r.Bench, r.Sub1 + r.Sub2 + r.Sub3);
    }

    // The window's own path: the worker validates before the first measurement and the
    // failed result carries the reason; the verdict stands for the next measurement.
    void aWorkerValidatesBeforeTheFirstMeasurement() {
        for (int time = 1; time <= 2; ++time) {
            const TBenchmarkResult result = MeasureOwnRoutine(Own);
            QVERIFY(result.Failed);
            QCOMPARE(FormatBenchmarkLine("Word4Copy", '7', result),
                     std::string("Word4Copy\t7\tFailed\t99999\t99999\t99999"));
            const QString reason = QString::fromStdString(result.Message);
            QVERIFY2(Word4Reason.match(reason).hasMatch(), qPrintable(reason));
        }
    }

    void aFailedOwnRoutineShowsItsReasonOnItsLine() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        // The own routine gets what its worker answers: the gate's reason, worked out here on
        // the loaded routine; a catalogue entry's measurement fails with a message of its own.
        form->Hooks.MeasureCurrentCandidate = [this] {
            const std::string reason =
                SelectedEntry() == Own ? MeasuringGateReason() : "catalogue secret";
            return TBenchmarkResult{true, 0, FailedScore, FailedScore, FailedScore, reason};
        };
        controls.FunctionSelectionRadioGroup->SetItemIndex(1);
        controls.BenchmarkButton->click();
        controls.FunctionSelectionRadioGroup->SetItemIndex(Own);
        controls.BenchmarkButton->click();

        const std::vector<std::string>& lines = form->PaneLines().Lines();
        QCOMPARE(static_cast<int>(lines.size()), 2);
        // The pane's text is the failed benchmark line, as for any failed measurement.
        const std::string ownLine =
            std::string("Word4Copy\t") + EntryAlignmentDigit(Own) + "\tFailed\t99999\t99999\t99999";
        const int at = lines[0] == ownLine ? 0 : 1;
        QCOMPARE(lines[static_cast<std::size_t>(at)], ownLine);
        QVERIFY(lines[static_cast<std::size_t>(1 - at)].rfind(CatalogueEntry(1).Name, 0) == 0);

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        TPaneView& view = *controls.ReportRichEdit;
        const QString reason = view.ReasonAt(LinePosition(view, at));
        QVERIFY2(Word4Reason.match(reason).hasMatch(), qPrintable(reason));
        QCOMPARE(view.ReasonAt(LinePosition(view, 1 - at)), QString());
        // Below the last line there is no line and no reason.
        QCOMPARE(view.ReasonAt(QPoint(20, view.viewport()->height() - 5)), QString());

        // The tooltip event over the line shows it.
        QHelpEvent help(QEvent::ToolTip, LinePosition(view, at),
                        view.viewport()->mapToGlobal(LinePosition(view, at)));
        QCoreApplication::sendEvent(view.viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), reason);

        // docs/window.md's picture: with MERIDIAN_WINDOW_SCREENSHOT naming a PNG file and a
        // display (Xvfb), the screen with the window and the tooltip is saved there.
        if (const char* file = std::getenv("MERIDIAN_WINDOW_SCREENSHOT");
            file != nullptr && QGuiApplication::platformName() == QLatin1String("xcb")) {
            QTest::qWait(500);
            QVERIFY(
                QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(file)));
        }
        QToolTip::hideText();
    }

    // The window's runs of an own routine go through the same sandbox as every other program's:
    // a routine that opens a file at its first call fails Validate and Benchmark, and its line's
    // reason names the refused call. (The worker is this program, confined as the window's.)
    void aForbiddenCallFailsTheWindowsRunsWithItsReason() {
        RegisterOwnRoutines({std::string(OPENING_OWN_ROUTINE) + ":MyCopy"});
        const int opening = EntryCount() - 1;
        QCOMPARE(EntryName(opening), std::string("MyCopy"));
        THookLog log;
        auto form = MakeQuickForm(log);
        form->Hooks.ValidateInWorkers = TMainFormHooks::System().ValidateInWorkers;
        form->Hooks.MeasureCurrentCandidate = TMainFormHooks::System().MeasureCurrentCandidate;
        TMainFormControls& controls = TestControls(*form);
        controls.FunctionSelectionRadioGroup->SetItemIndex(opening);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        TPaneView& view = *controls.ReportRichEdit;
        const std::string digit(1, EntryAlignmentDigit(opening));
        const QString refused =
            QStringLiteral("MyCopy made a system call a routine may not make: openat");
        // Each run on a clear pane: the benchmark's analysis reads only benchmark lines.
        const struct {
            QPushButton* Button;
            std::string Line;
        } runs[] = {
            {controls.ValidateButton, "MyCopy\t" + digit + "\tFailed"},
            {controls.BenchmarkButton, "MyCopy\t" + digit + "\tFailed\t99999\t99999\t99999"}};
        for (const auto& run : runs) {
            controls.ClearButton->click();
            run.Button->click();
            const std::vector<std::string>& lines = form->PaneLines().Lines();
            QCOMPARE(static_cast<int>(lines.size()), 1);
            QCOMPARE(lines[0], run.Line);
            const QString reason = view.ReasonAt(LinePosition(view, 0));
            QVERIFY2(reason.endsWith(refused), qPrintable(reason));
        }
    }
};

// This program is also its own worker, as the window program is: MeasureOwnRoutine starts it
// with the worker's switch.
int main(int argc, char** argv) {
    if (const std::optional<int> exitCode =
            RunAsWorkerIfAsked(std::vector<std::string>(argv + std::min(argc, 1), argv + argc),
                               WindowWorkerJobs(), "app_own_routine_reason_test"))
        return *exitCode;
    TMeridianApplication application(argc, argv);
    PrepareTestProcess();
    OwnRoutineReasonTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "OwnRoutineReasonTest.moc"

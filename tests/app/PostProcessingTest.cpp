// WM_POSTPROCESSING: what each command line makes the window do.
#include "tests/app/QtTestMain.h"

#include "app/RadioGroup.h"

#include "candidates/Catalogue.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// The run a command line is expected to start.
enum TRun { rNone, rValidation, rBenchmark };

// Deletes tells whether the switches ask for the old validation and benchmark files to be removed;
// the results file stays in either case.
struct TCase {
    std::vector<std::string> Arguments;
    bool Deletes;
    TRun Run;
};

// Captures what the process writes to standard output (or to the descriptor Fd) while it lives.
class TStandardOutputCapture {
public:
    // The swap is made at descriptor level, so output that bypasses stdio is caught too. Flushing
    // first sends text that is already buffered to the old target instead of into the capture.
    explicit TStandardOutputCapture(int Fd = 1) : FFd(Fd) {
        std::fflush(nullptr);
        FSaved = dup(Fd);
        FFile = std::tmpfile();
        dup2(fileno(FFile), Fd);
    }
    ~TStandardOutputCapture() { Restore(); }
    // Ends the capture before reading, so later output goes to the original target again. A second
    // call returns the same text.
    std::string Text() {
        Restore();
        std::string text;
        // The redirected descriptor shares its file offset with FFile, which therefore stands at
        // the end of what was written.
        std::rewind(FFile);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, FFile)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    void Restore() {
        // Text() and the destructor both come here; after the first time there is nothing left to
        // put back.
        if (FSaved < 0)
            return;
        // Text still in the stdio buffers belongs to the capture, so it must be flushed before the
        // descriptor is switched back.
        std::fflush(nullptr);
        dup2(FSaved, FFd);
        close(FSaved);
        FSaved = -1;
    }
    int FFd;
    int FSaved = -1;
    std::FILE* FFile;
};

// Stands at the start of a file for as long as the file has not been deleted or replaced, so a
// prefix check tells whether the old content was kept.
const char* const OldContent = "an old block\r\n";

// Cuts at LF and keeps a CR as part of the line. A final LF opens no further line: "a\nb" and
// "a\nb\n" both give two lines, while "a\n\n" gives "a" and an empty line. Empty text gives no
// lines.
std::vector<std::string> SplitLines(const std::string& Text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < Text.size()) {
        const std::size_t end = Text.find('\n', start);
        lines.push_back(Text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Makes the first Count entries of a quick run fail: their validation gives false, their
// measurement raises.
void FailFirstEntries(TMainForm& Form, int Count) {
    // The hooks hold copies of the lambdas, so the count lives behind a shared pointer that
    // outlasts this function.
    auto calls = std::make_shared<int>(0);
    auto validate = Form.Hooks.ValidateComplete;
    // The previous hook is copied first and still runs for the entries that are made to fail, so
    // its log stays complete. With Count 2 the counter reads 0 and 1 for the first two entries,
    // which fail, and 2 for the third, which passes.
    Form.Hooks.ValidateComplete = [=] { return validate() && (*calls)++ >= Count; };
    auto measure = Form.Hooks.MeasureCurrentCandidate;
    Form.Hooks.MeasureCurrentCandidate = [=] {
        // Raised before the real measurement, so a failing entry is not measured at all.
        if ((*calls)++ < Count)
            throw std::runtime_error("Access violation");
        return measure();
    };
}

// Counts paint events of the object it is installed on. Returning false lets each event go on to
// its receiver, so the painting itself is not disturbed.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

} // namespace

// Each test builds a form with a command line, prepares files and hooks, and only then delivers
// the form's posted events. That delivery carries out the whole run before it returns, so anything
// set up after it would come too late, and the checks can follow at once. The hooks replace the
// slow or outward parts, and the log counts validations, measurements and program ends. Most
// checks compare three results: the files, the text on the standard streams and the exit code.
class PostProcessingTest : public QObject {
    Q_OBJECT

private slots:
    void eachCommandLineDoesWhatItsSwitchesSay() {
        // Both "-" and "/" introduce a switch, in either case. Joined letters, two dashes or a
        // bare letter do nothing, and B wins over V in whichever order they come.
        const TCase cases[] = {
            {{"-c"}, true, rNone},
            {{"/C"}, true, rNone},
            {{"-C"}, true, rNone},
            {{"-CV"}, false, rNone},
            {{"C"}, false, rNone},
            {{"--C"}, false, rNone},
            {{"-X", "V"}, false, rNone},
            {{"/v"}, false, rValidation},
            {{"-V"}, false, rValidation},
            {{"-b"}, false, rBenchmark},
            {{"-B", "-V"}, false, rBenchmark},
            {{"-V", "/b"}, false, rBenchmark},
            {{"-C", "-V"}, true, rValidation},
            {{"-C", "-B"}, true, rBenchmark},
        };
        for (const TCase& test : cases) {
            std::string arguments;
            for (const std::string& argument : test.Arguments)
                arguments += argument + " ";
            TWorkingDirectory cwd;
            THookLog log;
            auto form = MakeQuickForm(log, test.Arguments);
            // The old files have to exist before the events are delivered, because deletion and
            // appending both happen during that delivery.
            for (const std::string& name :
                 {form->ValidationFileName(), form->BenchmarkFileName(), form->ResultsFileName()})
                WriteFileBytes(name, OldContent);
            QCoreApplication::sendPostedEvents(form.get());

            const bool validated = log.Validations > 0;
            const bool benchmarked = log.Measurements > 0;
            QVERIFY2(validated == (test.Run == rValidation), arguments.c_str());
            QVERIFY2(benchmarked == (test.Run == rBenchmark), arguments.c_str());
            QVERIFY2(log.ProgramEnds == (test.Run == rNone ? 0 : 1), arguments.c_str());
            if (test.Run != rNone)
                QVERIFY2(log.LastExitCode == 0, arguments.c_str());
            // The window is shown only for a run; cleaning alone leaves it hidden and the program
            // running.
            QVERIFY2(form->isVisible() == (test.Run != rNone), arguments.c_str());
            QCOMPARE(FileBytes(form->ResultsFileName()), std::string(OldContent));

            // A run appends to its file; a file that was deleted first holds the run alone.
            for (const auto& [name, ran] : {std::pair{form->ValidationFileName(), validated},
                                            std::pair{form->BenchmarkFileName(), benchmarked}}) {
                const std::string bytes = FileBytes(name);
                // With -V the validation file starts with the old block and the new one follows.
                // With -C -V it exists again but without the old block, and the benchmark file is
                // gone.
                const bool kept = bytes.rfind(OldContent, 0) == 0;
                if (!ran)
                    QVERIFY2(FileExists(name) == !test.Deletes, arguments.c_str());
                if (FileExists(name))
                    QVERIFY2(kept == !test.Deletes, arguments.c_str());
                if (ran)
                    QVERIFY2(bytes.find("] Running \"") != std::string::npos, arguments.c_str());
            }
        }
    }

    // With -C there is nothing to delete here, which must neither raise a message nor stop the
    // validation that follows.
    void cleanWithoutAnyFileIsNoError() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log, {"-C", "-V"});
        TShownExceptions shown;
        QCoreApplication::sendPostedEvents(form.get());
        QVERIFY(shown.Messages().empty());
        QVERIFY(FileExists(form->ValidationFileName()));
        QCOMPARE(log.ProgramEnds, 1);
    }

    // Someone who sees the window sees the message in it; without a display the message goes to
    // standard error and the program ends with exit code 1.
    void aRunThatFailsEndsWithCode1UnlessSomeoneSeesTheWindow() {
        for (const bool display : {true, false}) {
            TWorkingDirectory cwd;
            THookLog log;
            auto form = MakeQuickForm(log, {"-V"});
            // Decides between the two endings below: with a display the window stays open and
            // usable, without one the program ends.
            form->Hooks.DisplayAvailable = [display] { return display; };
            // A folder of the file's name can be neither read as the old file nor replaced.
            QVERIFY(QDir().mkdir(QString::fromStdString(form->ValidationFileName())));
            std::string out, err;
            {
                // Two captures on different descriptors, so the test can tell that the message
                // went to standard error and no summary to standard output.
                TStandardOutputCapture errors(2);
                TStandardOutputCapture output;
                QCoreApplication::sendPostedEvents(form.get());
                out = output.Text();
                err = errors.Text();
            }
            const std::vector<std::string> errorLines = SplitLines(err);
            // The whole failure has to fit on one line, with the program's name in front and the
            // file's name in it.
            QCOMPARE(errorLines.size(), std::size_t(1));
            QVERIFY2(errorLines[0].rfind("meridian: ", 0) == 0, err.c_str());
            QVERIFY2(errorLines[0].find(form->ValidationFileName()) != std::string::npos,
                     err.c_str());
            if (display) {
                QCOMPARE(log.ProgramEnds, 0);
                QVERIFY(form->isVisible());
                QVERIFY(form->isEnabled());
            } else {
                QCOMPARE(log.ProgramEnds, 1);
                QCOMPARE(log.LastExitCode, 1);
            }
            // The run did not complete, so there is no summary.
            QVERIFY2(out.find(" entries") == std::string::npos, out.c_str());
        }
    }

    void aCompletedRunEndsWithItsSummaryAndExitCode0() {
        struct TCase {
            const char* Switch;
            int Failing;
            const char* Summary;
        };
        // Entries that fail do not make the run fail: with 2 of 75 failing the summary says 73
        // Passed and the exit code is still 0. Code 1 is left for runs that did not complete.
        const TCase cases[] = {
            {"-V", 0, "75 entries: 75 Passed, 0 Failed"},
            {"-V", 2, "75 entries: 73 Passed, 2 Failed"},
            {"-B", 0, "75 entries benchmarked, 0 failed"},
            {"-B", 1, "75 entries benchmarked, 1 failed"},
        };
        for (const TCase& c : cases) {
            TWorkingDirectory cwd;
            THookLog log;
            auto form = MakeQuickForm(log, {c.Switch});
            FailFirstEntries(*form, c.Failing);
            std::string out;
            {
                TStandardOutputCapture output;
                QCoreApplication::sendPostedEvents(form.get());
                out = output.Text();
            }
            const std::vector<std::string> lines = SplitLines(out);
            QVERIFY2(!lines.empty(), c.Summary);
            QCOMPARE(lines.back(), std::string(c.Summary));
            // One echoed line for each entry, then the summary.
            QCOMPARE(lines.size(), AllEntries().size() + 1);
            QCOMPARE(log.ProgramEnds, 1);
            QCOMPARE(log.LastExitCode, 0);
        }
    }

    // -C takes effect with the run's block: during the run both old files stay, a run that
    // ends without its block leaves them byte for byte, and a completed run leaves its fresh
    // file alone (the other one deleted).
    void cleanTakesEffectWithTheBlockOfTheRun() {
        // No CR before the first LF and no end after the last line: a file that was loaded and
        // saved again would not come back the same.
        const std::string oldValidation = "old validation\nblock\r\nlast";
        const std::string oldBenchmark = "old benchmark\r\n\r\n";
        for (const char* run : {"-V", "-B"}) {
            for (const bool completes : {true, false}) {
                const std::string what = std::string(run) + (completes ? " completed" : " failed");
                TWorkingDirectory cwd;
                THookLog log;
                auto form = MakeQuickForm(log, {"-C", run});
                WriteFileBytes(form->ValidationFileName(), oldValidation);
                WriteFileBytes(form->BenchmarkFileName(), oldBenchmark);
                int entries = 0;
                bool keptDuringRun = true;
                // Called once per entry from whichever hook the run uses. It captures by
                // reference, so the copies held by the hooks still update the locals checked after
                // the run.
                const auto atEntry = [&] {
                    keptDuringRun &= FileBytes(form->ValidationFileName()) == oldValidation &&
                                     FileBytes(form->BenchmarkFileName()) == oldBenchmark;
                    // The fifth entry breaks off the run, when four entries are already done and a
                    // block could have been partly written.
                    if (++entries == 5 && !completes)
                        throw std::runtime_error("out of memory");
                };
                auto validate = form->Hooks.ValidateComplete;
                // A validation that gives false is only a failed entry, but an exception from this
                // hook ends the run.
                form->Hooks.ValidateComplete = [=] {
                    atEntry();
                    return validate();
                };
                // The benchmark is broken off from the pause and not from the measurement, because
                // an exception there would count as one failed entry and the run would go on to
                // complete.
                form->Hooks.Sleep = [=](unsigned) { atEntry(); };
                {
                    TStandardOutputCapture errors(2);
                    TStandardOutputCapture output;
                    QCoreApplication::sendPostedEvents(form.get());
                }
                QVERIFY2(keptDuringRun, what.c_str());
                QCOMPARE(log.ProgramEnds, 1);
                QCOMPARE(log.LastExitCode, completes ? 0 : 1);
                const bool validation = std::string(run) == "-V";
                const std::string& ran =
                    validation ? form->ValidationFileName() : form->BenchmarkFileName();
                const std::string& other =
                    validation ? form->BenchmarkFileName() : form->ValidationFileName();
                if (!completes) {
                    // The run stops at the exception; no further entry is started.
                    QCOMPARE(entries, 5);
                    QCOMPARE(FileBytes(form->ValidationFileName()), oldValidation);
                    QCOMPARE(FileBytes(form->BenchmarkFileName()), oldBenchmark);
                    continue;
                }
                QVERIFY2(!FileExists(other), what.c_str());
                // The block alone: two header lines, 75 report lines, one empty line.
                const std::string bytes = FileBytes(ran);
                QVERIFY2(bytes.rfind("[", 0) == 0, bytes.substr(0, 40).c_str());
                // 78 lines in total. The empty one counts because SplitLines keeps an empty line
                // that has its own line end.
                QCOMPARE(SplitLines(bytes).size(), std::size_t(2 + 75 + 1));
                // Both old contents contain this text, so it would betray a remainder of either.
                QVERIFY(bytes.find("old ") == std::string::npos);
            }
        }
    }

    // Entries whose workers were ended from outside are not judged: their lines say so, the run
    // is incomplete, the validation file gets no block and the program ends with exit code 1.
    void aRunWithEntriesNotJudgedWritesNoBlockAndEndsWithCode1() {
        const std::string why = "not judged: its worker was ended by signal 9 from outside";
        // The outcome has to be the same with -C: as no block is written, nothing may be deleted
        // either.
        for (const bool clean : {false, true}) {
            TWorkingDirectory cwd;
            THookLog log;
            auto form = MakeQuickForm(log, clean ? std::vector<std::string>{"-C", "-V"}
                                                 : std::vector<std::string>{"-V"});
            WriteFileBytes(form->ValidationFileName(), OldContent);
            WriteFileBytes(form->BenchmarkFileName(), OldContent);
            form->Hooks.ValidationJobs = [](unsigned) { return 4u; };
            form->Hooks.ValidateInWorkers = [&](const std::vector<int>& Indices, unsigned,
                                                const TVerdictHandler& InOrder) {
                // Stands in for the worker processes and hands over the verdicts in list order.
                // Entry 4 fails, entries 2 and 70 are not judged and the others pass, which gives
                // 75 - 1 - 2 = 72 Passed.
                for (const int index : Indices) {
                    TWorkerVerdict verdict{index, index != 4, index == 4 ? 3 : 0, "", false};
                    if (index == 2 || index == 70)
                        verdict = TWorkerVerdict{index, false, 0, why, true};
                    InOrder(verdict);
                }
            };
            std::string out, err;
            {
                TStandardOutputCapture errors(2);
                TStandardOutputCapture output;
                QCoreApplication::sendPostedEvents(form.get());
                out = output.Text();
                err = errors.Text();
            }
            QCOMPARE(log.ProgramEnds, 1);
            QCOMPARE(log.LastExitCode, 1);
            const std::vector<std::string> lines = SplitLines(out);
            QCOMPARE(lines.size(), std::size_t(76));
            QCOMPARE(lines.back(),
                     std::string("75 entries: 72 Passed, 1 Failed, 2 not judged (run incomplete)"));
            const TFixedEntry& second = FixedEntries()[2];
            QCOMPARE(lines[2], std::string(second.Name) + '\t' +
                                   "0123456789ABCDEF"[second.EntryOffset] + '\t' + why);
            int failedLines = 0;
            for (const std::string& line : lines)
                failedLines += line.size() > 7 && line.compare(line.size() - 7, 7, "\tFailed") == 0;
            QCOMPARE(failedLines, 1);
            QVERIFY2(err.find(form->ValidationFileName()) != std::string::npos, err.c_str());
            QVERIFY2(err.find("run the validation again") != std::string::npos, err.c_str());
            // Neither file is touched, with or without -C.
            QCOMPARE(FileBytes(form->ValidationFileName()), std::string(OldContent));
            QCOMPARE(FileBytes(form->BenchmarkFileName()), std::string(OldContent));
        }
    }

    // A damaged file the run would append to is named before any entry runs.
    void aDamagedResultFileIsNamedBeforeAnyEntryRuns() {
        for (const char* run : {"-V", "-B"}) {
            TWorkingDirectory cwd;
            THookLog log;
            auto form = MakeQuickForm(log, {run});
            const bool validation = std::string(run) == "-V";
            const std::string& file =
                validation ? form->ValidationFileName() : form->BenchmarkFileName();
            const std::string damaged = "a good line\r\n" + std::string(2 << 20, 'x');
            WriteFileBytes(file, damaged);
            std::string out, err;
            {
                TStandardOutputCapture errors(2);
                TStandardOutputCapture output;
                QCoreApplication::sendPostedEvents(form.get());
                out = output.Text();
                err = errors.Text();
            }
            QCOMPARE(log.Validations + log.Measurements, 0);
            QCOMPARE(log.ProgramEnds, 1);
            QCOMPARE(log.LastExitCode, 1);
            QVERIFY2(err.find("\"" + file + "\". Line 2 is longer than") != std::string::npos,
                     err.c_str());
            // No entry ran, so there is neither a report line nor a summary.
            QCOMPARE(out, std::string());
            QVERIFY(FileBytes(file) == damaged);
        }
    }

    // The run's message is handled before the layouts that showing the window requested.
    void anUnattendedRunDrawsTheCandidateListsScrollBarBeforeItsFirstEntry() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log, {"-V"});
        auto* list = TestControls(*form).FunctionSelectionRadioGroup->findChild<QScrollArea*>();
        QVERIFY(list != nullptr);
        // Found through the list's scroll area, so the check is on the bar the user would see.
        QScrollBar* bar = list->verticalScrollBar();
        TPaintCounter painted;
        bar->installEventFilter(&painted);
        bool visible = false;
        // -1 means that no entry has started yet; a count of 0 would already be a result, namely a
        // bar that was not painted in time.
        int paints = -1;
        auto validate = form->Hooks.ValidateComplete;
        form->Hooks.ValidateComplete = [&] {
            // Only the state at the first entry is recorded. Paints that come later in the run
            // would hide a bar that was missing at its start.
            if (paints < 0) {
                visible = bar->isVisible();
                paints = painted.Paints;
            }
            return validate();
        };
        // As the program starts: the window is shown, then the message loop runs.
        form->show();
        // Handles the run's message together with the layouts and paints that showing the window
        // requested, so the order between them is the real one.
        QCoreApplication::processEvents();
        QCOMPARE(log.ProgramEnds, 1);
        QVERIFY(visible);
        QVERIFY(paints > 0);
    }

    void anUnattendedRunEchoesEveryReportLine() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log, {"-V"});
        TMainFormControls& controls = TestControls(*form);
        std::string echoed;
        {
            TStandardOutputCapture capture;
            QCoreApplication::sendPostedEvents(form.get());
            echoed = capture.Text();
        }
        QCOMPARE(form->PaneLines().Count(), static_cast<int>(AllEntries().size()));
        std::string expected;
        // The echo is the pane's text line by line, with a plain LF after each.
        for (const std::string& line : form->PaneLines().Lines())
            expected += line + "\n";
        expected += "75 entries: 75 Passed, 0 Failed\n"; // the summary follows the lines
        QCOMPARE(echoed, expected);

        // Interactive runs afterwards write nothing to standard output.
        TStandardOutputCapture capture;
        // The same form has finished its unattended run, so this shows that echoing ends with that
        // run and does not stay on for the buttons.
        controls.ValidateButton->click();
        QCOMPARE(capture.Text(), std::string());
    }
};

MERIDIAN_QTEST_MAIN(PostProcessingTest)
#include "PostProcessingTest.moc"

// The validation file that "Validate All" grows: old content, fresh files, failed saves. The
// run itself is in FullRunTest.
#include "tests/app/QtTestMain.h"

#include "app/RadioGroup.h"

#include "candidates/Catalogue.h"

#include <QPushButton>

#include <csignal>
#include <sys/resource.h>

namespace {

// The lines of a run in which every entry passes, in catalogue order.
std::vector<std::string> ExpectedValidationLines() {
    std::vector<std::string> lines;
    for (int i : AllEntries())
        lines.push_back(ValidationLineOf(i, true));
    return lines;
}

// Lowers the largest file this process may write, so a write fails half-way even for root.
class TFileSizeLimit {
public:
    // Without the ignored signal, a write past the limit would end the process. With it, the write
    // fails with an error that the program can report. The signal is dealt with before the limit
    // is lowered.
    explicit TFileSizeLimit(rlim_t Bytes) {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        // Only the soft limit goes down. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted before the old signal handling returns, so there is no moment with the
    // limit on and the signal active.
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld;
    void (*FOldHandler)(int);
};

} // namespace

class ValidationRunTest : public QObject {
    Q_OBJECT

private slots:
    void validateAllInWorkersShowsTheVerdictsInCatalogueOrderAndWritesTheSameBlock() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        std::vector<int> asked;
        unsigned askedJobs = 0;
        std::vector<QString> captions;
        std::vector<int> selectedBeforeEachLine;
        // Fixes the number of jobs whatever the machine: never more than the entries, and at most
        // 4.
        form->Hooks.ValidationJobs = [](unsigned Entries) { return std::min(Entries, 4u); };
        // Stands in for the worker processes. It notes what it was asked for, then hands over one
        // verdict per entry in order, on the calling thread.
        form->Hooks.ValidateInWorkers = [&](const std::vector<int>& Indices, unsigned Jobs,
                                            const TVerdictHandler& InOrder) {
            asked = Indices;
            askedJobs = Jobs;
            for (int i : Indices) {
                // Taken while the run is under way, since the button has its usual caption back
                // once click() returns.
                captions.push_back(controls.ValidateAllButton->text());
                // Read before the verdict is handed over, so it shows the selection that the
                // previous line left.
                selectedBeforeEachLine.push_back(controls.FunctionSelectionRadioGroup->ItemIndex());
                InOrder(TWorkerVerdict{i, i != 0, 0, ""}); // entry 0 fails
            }
        };
        controls.ValidateAllButton->click();

        QCOMPARE(asked, AllEntries());
        QCOMPARE(askedJobs, 4u);
        // The log counts validations made through the form's own hook, and with workers there must
        // be none.
        QCOMPARE(log.Validations, 0); // nothing validated in the window's process
        std::vector<std::string> pane;
        for (int i : AllEntries())
            pane.push_back(ValidationLineOf(i, i != 0));
        QCOMPARE(form->PaneLines().Lines(), pane);
        QCOMPARE(captions.size(), AllEntries().size());
        for (const QString& caption : captions)
            QCOMPARE(caption, QStringLiteral("Running"));
        // The selection follows the lines: entry k is selected when line k is added.
        QCOMPARE(selectedBeforeEachLine.size(), AllEntries().size());
        for (std::size_t k = 1; k < selectedBeforeEachLine.size(); ++k)
            QCOMPARE(selectedBeforeEachLine[k], static_cast<int>(k) - 1);
        QCOMPARE(controls.FunctionSelectionRadioGroup->ItemIndex(), AllEntries().back());
        // The last selection is a full one: the routine has followed the list, not only the marked
        // button.
        QVERIFY(StrCopyFunction == CatalogueEntry(AllEntries().back()).Routine);
        QCOMPARE(controls.ValidateAllButton->text(), QStringLiteral("Validate All"));
        // The file gets the same verdicts as the pane, the failed entry 0 included, inside one
        // block.
        QCOMPARE(FileLines(form->ValidationFileName()), ExpectedBlock("validation", pane));
    }

    void anExistingFileKeepsItsLinesWhateverTheirEnding() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        // These lines end in LF alone. They must come back as two separate lines ahead of the new
        // block.
        WriteFileBytes(form->ValidationFileName(), "old block, LF only\nsecond old line\n");
        controls.ValidateAllButton->click();
        std::vector<std::string> expected{"old block, LF only", "second old line"};
        const std::vector<std::string> block =
            ExpectedBlock("validation", ExpectedValidationLines());
        // The new block goes after the old lines, so a file grows by one block per run.
        expected.insert(expected.end(), block.begin(), block.end());
        QCOMPARE(FileLines(form->ValidationFileName()), expected);
    }

    void aNewFileStartsEmptyEvenAfterAnotherRun() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        controls.ValidateAllButton->click();
        controls.ClearButton->click();
        controls.BenchmarkAllButton->click();
        const std::vector<std::string> lines = FileLines(form->BenchmarkFileName());
        QVERIFY(!lines.empty());
        QCOMPARE(lines.front(), ExpectedRunHeader("benchmark"));
        // One line per entry and three more, of which the header checked above is the first. Lines
        // carried over from the validation run would make the file longer.
        QCOMPARE(lines.size(), AllEntries().size() + 3);

        // The validation file deleted between two runs starts again with one block.
        std::remove(form->ValidationFileName().c_str());
        controls.ClearButton->click();
        controls.ValidateAllButton->click();
        QCOMPARE(FileLines(form->ValidationFileName()),
                 ExpectedBlock("validation", ExpectedValidationLines()));
    }

    void aSaveThatFailsHalfWayIsShownAndKeepsTheOldFile() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        std::string old;
        for (int i = 0; i < 20; ++i)
            old += "an earlier block line " + std::to_string(i) + "\r\n";
        // The old content is 510 bytes: ten lines of 25 and ten of 26, line ends included.
        WriteFileBytes(form->ValidationFileName(), old);
        TShownExceptions shown;
        {
            // The limit of 520 bytes leaves room for the old content and 10 bytes more, so writing
            // it together with a new block breaks off inside the block. The braces end the limit
            // before the checks begin.
            TFileSizeLimit limit(old.size() + 10);
            controls.ValidateAllButton->click();
        }
        QCOMPARE(shown.Messages().size(), std::size_t(1));
        QVERIFY2(shown.Messages()[0].find(form->ValidationFileName()) != std::string::npos,
                 shown.Messages()[0].c_str());
        // The old file must be byte for byte as before, so a broken write may not have touched it.
        QCOMPARE(FileBytes(form->ValidationFileName()), old);
        // Exactly one file in the folder: the failed save leaves no partly written one beside it.
        QCOMPARE(QDir(QString::fromStdString(cwd.Path(""))).entryList(QDir::Files).size(), 1);
        // The run itself is complete; only the file could not take it.
        QCOMPARE(form->PaneLines().Lines(), ExpectedValidationLines());
    }
};

// The application object comes first here too, so the forms of all slots share one application and
// its display of exceptions.
MERIDIAN_QTEST_MAIN(ValidationRunTest)
#include "ValidationRunTest.moc"

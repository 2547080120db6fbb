// "Validate All" and the validation file it grows.
#include "QtTestMain.h"

#include "RadioGroup.h"

#include "Catalogue.h"

#include <QPushButton>

#include <csignal>
#include <sys/resource.h>

namespace {

std::vector<std::string> ExpectedValidationLines(char FailedDigitMark = 0) {
    std::vector<std::string> lines;
    for (int i : AllEntries())
        lines.push_back(std::string(CatalogueEntry(i).Name) + '\t' +
                        AlignmentDigit(CatalogueEntry(i).Routine) + '\t' +
                        (FailedDigitMark != 0 && i == 0 ? "Failed" : "Passed"));
    return lines;
}

std::vector<std::string> Block(const char* RunKind, const std::vector<std::string>& Pane) {
    std::vector<std::string> block{ExpectedRunHeader(RunKind), ExpectedMachineHeader()};
    block.insert(block.end(), Pane.begin(), Pane.end());
    block.push_back("");
    return block;
}

// Lowers the largest file this process may write, so a write fails half-way even for root.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes) {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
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
    void validateAllReportsEveryEntryAndWritesTheFirstBlock() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        std::vector<QString> captions;
        int calls = 0;
        form->Hooks.ValidateComplete = [&] {
            captions.push_back(form->ValidateAllButton->text());
            return calls++ != 0; // entry 0 fails
        };
        form->ValidateAllButton->click();

        const std::vector<std::string> pane = ExpectedValidationLines('F');
        QCOMPARE(form->ReportLines().Lines(), pane);
        QCOMPARE(calls, static_cast<int>(AllEntries().size()));
        for (const QString& caption : captions)
            QCOMPARE(caption, QStringLiteral("Running"));
        QCOMPARE(form->ValidateAllButton->text(), QStringLiteral("Validate All"));
        QCOMPARE(form->FunctionSelectionRadioGroup->ItemIndex(), AllEntries().back());
        QVERIFY(StrCopyFunction == CatalogueEntry(AllEntries().back()).Routine);

        QCOMPARE(FileLines(form->ValidationFileName()), Block("validation", pane));
        QCOMPARE(form->ResultList(), Block("validation", pane));
    }

    void validateAllInWorkersShowsTheVerdictsInCatalogueOrderAndWritesTheSameBlock() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        std::vector<int> asked;
        unsigned askedJobs = 0;
        std::vector<QString> captions;
        std::vector<int> selectedBeforeEachLine;
        form->Hooks.ValidationJobs = [](unsigned Entries) { return std::min(Entries, 4u); };
        form->Hooks.ValidateInWorkers = [&](const std::vector<int>& Indices, unsigned Jobs,
                                            const std::function<void(int, bool)>& InOrder) {
            asked = Indices;
            askedJobs = Jobs;
            for (int i : Indices) {
                captions.push_back(form->ValidateAllButton->text());
                selectedBeforeEachLine.push_back(form->FunctionSelectionRadioGroup->ItemIndex());
                InOrder(i, i != 0); // entry 0 fails
            }
        };
        form->ValidateAllButton->click();

        QCOMPARE(asked, AllEntries());
        QCOMPARE(askedJobs, 4u);
        QCOMPARE(log.Validations, 0); // nothing validated in the window's process
        const std::vector<std::string> pane = ExpectedValidationLines('F');
        QCOMPARE(form->ReportLines().Lines(), pane);
        for (const QString& caption : captions)
            QCOMPARE(caption, QStringLiteral("Running"));
        // The selection follows the lines: entry k is selected when line k is added.
        for (std::size_t k = 1; k < selectedBeforeEachLine.size(); ++k)
            QCOMPARE(selectedBeforeEachLine[k], static_cast<int>(k) - 1);
        QCOMPARE(form->FunctionSelectionRadioGroup->ItemIndex(), AllEntries().back());
        QVERIFY(StrCopyFunction == CatalogueEntry(AllEntries().back()).Routine);
        QCOMPARE(form->ValidateAllButton->text(), QStringLiteral("Validate All"));
        QCOMPARE(FileLines(form->ValidationFileName()), Block("validation", pane));
    }

    void aSecondRunAppendsABlockWithTheWholePane() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        form->ValidateAllButton->click();
        const std::string firstFile = FileBytes(form->ValidationFileName());
        form->ValidateAllButton->click();

        const std::string secondFile = FileBytes(form->ValidationFileName());
        QCOMPARE(secondFile.substr(0, firstFile.size()), firstFile);
        std::vector<std::string> bothRuns = ExpectedValidationLines();
        const std::vector<std::string> once = bothRuns;
        bothRuns.insert(bothRuns.end(), once.begin(), once.end());
        std::vector<std::string> expected = Block("validation", once);
        const std::vector<std::string> second = Block("validation", bothRuns);
        expected.insert(expected.end(), second.begin(), second.end());
        QCOMPARE(FileLines(form->ValidationFileName()), expected);
    }

    void anExistingFileKeepsItsLinesWhateverTheirEnding() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        WriteFileBytes(form->ValidationFileName(), "old block, LF only\nsecond old line\n");
        form->ValidateAllButton->click();
        std::vector<std::string> expected{"old block, LF only", "second old line"};
        const std::vector<std::string> block = Block("validation", ExpectedValidationLines());
        expected.insert(expected.end(), block.begin(), block.end());
        QCOMPARE(FileLines(form->ValidationFileName()), expected);
    }

    void aNewFileStartsEmptyEvenAfterAnotherRun() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        form->ValidateAllButton->click();
        form->ClearButton->click();
        form->BenchmarkAllButton->click();
        const std::vector<std::string> lines = FileLines(form->BenchmarkFileName());
        QVERIFY(!lines.empty());
        QCOMPARE(lines.front(), ExpectedRunHeader("benchmark"));
        QCOMPARE(lines.size(), AllEntries().size() + 3);

        // The validation file deleted between two runs starts again with one block.
        std::remove(form->ValidationFileName().c_str());
        form->ClearButton->click();
        form->ValidateAllButton->click();
        QCOMPARE(FileLines(form->ValidationFileName()),
                 Block("validation", ExpectedValidationLines()));
    }

    void aSaveThatFailsHalfWayIsShownAndKeepsTheOldFile() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        std::string old;
        for (int i = 0; i < 20; ++i)
            old += "an earlier block line " + std::to_string(i) + "\r\n";
        WriteFileBytes(form->ValidationFileName(), old);
        TShownExceptions shown;
        {
            TFileSizeLimit limit(old.size() + 10);
            form->ValidateAllButton->click();
        }
        QCOMPARE(shown.Messages().size(), std::size_t(1));
        QVERIFY2(shown.Messages()[0].find(form->ValidationFileName()) != std::string::npos,
                 shown.Messages()[0].c_str());
        QCOMPARE(FileBytes(form->ValidationFileName()), old);
        QCOMPARE(QDir(QString::fromStdString(cwd.Path(""))).entryList(QDir::Files).size(), 1);
        // The run itself is complete; only the file could not take it.
        QCOMPARE(form->ReportLines().Lines(), ExpectedValidationLines());
    }
};

MERIDIAN_QTEST_MAIN(ValidationRunTest)
#include "ValidationRunTest.moc"

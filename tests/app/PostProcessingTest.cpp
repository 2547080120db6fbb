// WM_POSTPROCESSING: what each command line makes the window do.
#include "QtTestMain.h"

#include "Catalogue.h"

#include <QPushButton>

#include <cstdio>
#include <unistd.h>

namespace {

enum TRun { rNone, rValidation, rBenchmark };

struct TCase {
    std::vector<std::string> Arguments;
    bool Deletes;
    TRun Run;
};

// Captures what the process writes to standard output while it lives.
class TStandardOutputCapture {
public:
    TStandardOutputCapture() {
        std::fflush(stdout);
        FSaved = dup(1);
        FFile = std::tmpfile();
        dup2(fileno(FFile), 1);
    }
    ~TStandardOutputCapture() { Restore(); }
    std::string Text() {
        Restore();
        std::string text;
        std::rewind(FFile);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, FFile)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    void Restore() {
        if (FSaved < 0)
            return;
        std::fflush(stdout);
        dup2(FSaved, 1);
        close(FSaved);
        FSaved = -1;
    }
    int FSaved = -1;
    std::FILE* FFile;
};

const char* const OldContent = "an old block\r\n";

} // namespace

class PostProcessingTest : public QObject {
    Q_OBJECT

private slots:
    void eachCommandLineDoesWhatItsSwitchesSay() {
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
            for (const std::string& name :
                 {form->ValidationFileName(), form->BenchmarkFileName(), form->ResultsFileName()})
                WriteFileBytes(name, OldContent);
            QCoreApplication::sendPostedEvents(form.get());

            const bool validated = log.Validations > 0;
            const bool benchmarked = log.Measurements > 0;
            QVERIFY2(validated == (test.Run == rValidation), arguments.c_str());
            QVERIFY2(benchmarked == (test.Run == rBenchmark), arguments.c_str());
            QVERIFY2(log.ProgramEnds == (test.Run == rNone ? 0 : 1), arguments.c_str());
            QVERIFY2(form->isVisible() == (test.Run != rNone), arguments.c_str());
            QCOMPARE(FileBytes(form->ResultsFileName()), std::string(OldContent));

            // A run appends to its file; a file that was deleted first holds the run alone.
            for (const auto& [name, ran] : {std::pair{form->ValidationFileName(), validated},
                                            std::pair{form->BenchmarkFileName(), benchmarked}}) {
                const std::string bytes = FileBytes(name);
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

    void aRunThatFailsKeepsTheWindowOpenWithTheMessage() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log, {"-V"});
        // A folder of the file's name can be neither read as the old file nor replaced.
        QVERIFY(QDir().mkdir(QString::fromStdString(form->ValidationFileName())));
        TShownExceptions shown;
        QCoreApplication::sendPostedEvents(form.get());
        QCOMPARE(shown.Messages().size(), std::size_t(1));
        QCOMPARE(log.ProgramEnds, 0);
        QVERIFY(form->isVisible());
        QVERIFY(form->isEnabled());
    }

    void anUnattendedRunEchoesEveryReportLine() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log, {"-V"});
        std::string echoed;
        {
            TStandardOutputCapture capture;
            QCoreApplication::sendPostedEvents(form.get());
            echoed = capture.Text();
        }
        QCOMPARE(form->ReportLines().Count(), static_cast<int>(AllEntries().size()));
        std::string expected;
        for (const std::string& line : form->ReportLines().Lines())
            expected += line + "\n";
        QCOMPARE(echoed, expected);

        // Interactive runs afterwards write nothing to standard output.
        TStandardOutputCapture capture;
        form->ValidateButton->click();
        QCOMPARE(capture.Text(), std::string());
    }
};

MERIDIAN_QTEST_MAIN(PostProcessingTest)
#include "PostProcessingTest.moc"

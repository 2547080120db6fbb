// The window's binding to the result files: the block a full run appends takes its date and
// time from one reading of the clock, and goes through a link to the file it points to.
#include "tests/app/QtTestMain.h"

#include <QPushButton>

#include <filesystem>
#include <string>

namespace {

// 2024-01-02 23:59:59 UTC, the last second of a day.
constexpr std::time_t LastSecondOfADay = 1704239999;

} // namespace

class WindowBlockTest : public QObject {
    Q_OBJECT

private slots:
    void theBlockHeaderReadsTheClockOnce_data() {
        QTest::addColumn<bool>("Benchmark");
        QTest::newRow("Validate All") << false;
        QTest::newRow("Benchmark All") << true;
    }
    void theBlockHeaderReadsTheClockOnce() {
        QFETCH(bool, Benchmark);
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        // Every reading of the clock is a second later: midnight passes between two readings.
        int readings = 0;
        form->Hooks.Now = [&readings] { return LastSecondOfADay + readings++; };
        (Benchmark ? TestControls(*form).BenchmarkAllButton : TestControls(*form).ValidateAllButton)
            ->click();
        const std::vector<std::string> lines =
            FileLines(Benchmark ? form->BenchmarkFileName() : form->ValidationFileName());
        QVERIFY(!lines.empty());
        QVERIFY2(lines.front().rfind("[01/02/24 23:59:59] Running ", 0) == 0,
                 lines.front().c_str());
        QCOMPARE(readings, 1);
    }

    void aFullRunAppendsToTheFileALinkPointsTo() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        namespace fs = std::filesystem;
        fs::create_directory(cwd.Path("kept"));
        const std::string target = cwd.Path("kept/validation.txt");
        WriteFileBytes(target, "an earlier block\r\n");
        fs::create_symlink(target, form->ValidationFileName());
        TestControls(*form).ValidateAllButton->click();
        QVERIFY(fs::is_symlink(form->ValidationFileName()));
        const std::vector<std::string> lines = FileLines(target);
        QCOMPARE(lines.size(), std::size_t(1 + 2 + AllEntries().size() + 1));
        QCOMPARE(lines[0], std::string("an earlier block"));
        QCOMPARE(lines[1], ExpectedRunHeader("validation"));
        QCOMPARE(form->ResultList(), lines);
    }
};

MERIDIAN_QTEST_MAIN(WindowBlockTest)
#include "WindowBlockTest.moc"

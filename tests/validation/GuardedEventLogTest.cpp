// The guarded build's event log: beside the program in its build tree, where the report line
// goes into a regular file only (a link, a FIFO or a folder at its name is skipped with one line
// on standard error, and the run goes on); installed, in the XDG state folder.
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

const char* const LogName = "meridian_guarded_MemoryManager_EventLog.txt";
const char* const ReportText = "of 8 bytes was modified after its end";

std::string Read(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TLogCase {
    const char* Kind; // what stands at the log's name before the run
    bool Logged;      // the report line lands in the log file
};

void PrintTo(const TLogCase& Case, std::ostream* Out) {
    *Out << Case.Kind;
}

class EventLog : public testing::TestWithParam<TLogCase> {
protected:
    void SetUp() override {
        FProgram = FDir / "meridian_guarded";
        fs::copy_file(EVENT_LOG_PROBE, FProgram);
        // A build tree, as the folder the program was built in.
        std::ofstream(FDir / "CMakeCache.txt") << "# cache\n";
    }

    TTemporaryFolder FFolder{"meridian_event_log"};
    fs::path FDir = FFolder.Path();
    fs::path FProgram;
};

TEST_P(EventLog, TakesTheReportOnlyInARegularFile) {
    const std::string kind = GetParam().Kind;
    const fs::path log = FDir / LogName;
    const fs::path victim = FDir / "victim.txt";
    if (kind == "existing_file")
        std::ofstream(log) << "earlier\n";
    if (kind == "link_to_a_file") {
        std::ofstream(victim) << "secret\n";
        fs::create_symlink(victim, log);
    }
    if (kind == "dangling_link")
        fs::create_symlink(victim, log);
    if (kind == "FIFO") {
        ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
    }
    if (kind == "folder")
        fs::create_directory(log);

    // A program that hangs at its event log fails the test after its bound.
    const TRunResult run = RunProgram({FProgram.string()}, {.Limit = std::chrono::seconds(30)});
    EXPECT_TRUE(run.ExitedWith(0)) << run.Ending() << run.Err;
    EXPECT_EQ(run.Out, "released\n");
    EXPECT_NE(run.Err.find(ReportText), std::string::npos) << run.Err;
    const bool skipped = run.Err.find("event log") != std::string::npos;
    EXPECT_EQ(skipped, !GetParam().Logged) << run.Err;
    if (GetParam().Logged) {
        const std::string text = Read(log);
        EXPECT_NE(text.find(ReportText), std::string::npos) << text;
        EXPECT_EQ(text.rfind("earlier\n", 0) == 0, kind == "existing_file") << text;
    }
    if (kind == "link_to_a_file") {
        EXPECT_EQ(Read(victim), "secret\n");
    }
    if (kind == "dangling_link") {
        EXPECT_FALSE(fs::exists(victim));
    }
    if (kind != "none" && kind != "existing_file") {
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(log)));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EventLog,
                         testing::Values(TLogCase{"none", true}, TLogCase{"existing_file", true},
                                         TLogCase{"link_to_a_file", false},
                                         TLogCase{"dangling_link", false}, TLogCase{"FIFO", false},
                                         TLogCase{"folder", false}),
                         [](const testing::TestParamInfo<TLogCase>& Info) {
                             return std::string(Info.param.Kind);
                         });

// Installed (no build tree above the program), the log goes into the XDG state folder, whose
// missing folders are made for the owner alone; nothing lands beside the program.
struct TInstalledCase {
    const char* Name;
    bool StateHomeSet;       // XDG_STATE_HOME=<dir>/xdg, else unset with HOME=<dir>/home
    const char* ExpectedLog; // relative to the test's folder
};

void PrintTo(const TInstalledCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class InstalledEventLog : public testing::TestWithParam<TInstalledCase> {
protected:
    void SetUp() override {
        fs::create_directories(FDir / "prefix" / "bin");
        FProgram = FDir / "prefix" / "bin" / "meridian_guarded";
        fs::copy_file(EVENT_LOG_PROBE, FProgram);
        fs::create_directories(FDir / "home");
    }

    TTemporaryFolder FFolder{"meridian_event_log"};
    fs::path FDir = FFolder.Path();
    fs::path FProgram;
};

TEST_P(InstalledEventLog, GoesIntoTheStateFolder) {
    const TRunResult run = RunProgram(
        {FProgram.string()},
        {.Folder = FDir,
         .Environment = {GetParam().StateHomeSet ? "XDG_STATE_HOME=" + (FDir / "xdg").string()
                                                 : "XDG_STATE_HOME",
                         "HOME=" + (FDir / "home").string()},
         .Limit = std::chrono::seconds(30)});
    EXPECT_TRUE(run.ExitedWith(0)) << run.Ending() << run.Err;
    EXPECT_EQ(run.Out, "released\n");
    EXPECT_EQ(run.Err.find("event log"), std::string::npos) << run.Err;
    const fs::path log = FDir / GetParam().ExpectedLog;
    EXPECT_NE(Read(log).find(ReportText), std::string::npos) << log;
    struct stat status;
    ASSERT_EQ(::stat(log.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(FProgram.parent_path() / LogName));
    EXPECT_FALSE(fs::exists(FDir / LogName));
}

INSTANTIATE_TEST_SUITE_P(
    Places, InstalledEventLog,
    testing::Values(TInstalledCase{"XDG_STATE_HOME", true,
                                   "xdg/meridian/meridian_guarded_MemoryManager_EventLog.txt"},
                    TInstalledCase{
                        "HOME", false,
                        "home/.local/state/meridian/meridian_guarded_MemoryManager_EventLog.txt"}),
    [](const testing::TestParamInfo<TInstalledCase>& Info) {
        return std::string(Info.param.Name);
    });

} // namespace

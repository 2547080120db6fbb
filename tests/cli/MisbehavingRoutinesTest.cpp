// Own routines that misbehave, through every subcommand of meridian_cli: whatever the shared
// object's code does in its constructor, its routine or its destructor costs its own entry at
// most, the reference routine keeps its verdict, every run ends within its bound (a wall-clock
// limit through MERIDIAN_WALL_LIMIT: 20 seconds where the row waits it out, long enough for a
// whole suite run of a sound routine on a loaded machine, and 120 seconds elsewhere, so that
// load cannot fail a sound routine there), and no process of the run is left behind: this test
// process is the subreaper of everything the run starts, so a worker that outlived the run would
// become its child.
#include "tests/cli/CliTestTexts.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* Reference = "StrCopy_RTL_IA32";
constexpr const char* Filter = "^(StrCopy_RTL_IA32|MyCopy)$";

// A process as /proc/PID/stat gives it: its parent is the fourth field and its group the fifth,
// after the name in parentheses.
struct TProcessEntry {
    pid_t Pid, Parent, Group;
};

std::vector<TProcessEntry> Processes() {
    std::vector<TProcessEntry> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (*end != '\0' || pid <= 0)
            continue;
        const std::string stat = ReadFile(fs::path("/proc") / e->d_name / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        int parent = 0, group = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &group) == 3)
            found.push_back(TProcessEntry{static_cast<pid_t>(pid), parent, group});
    }
    ::closedir(proc);
    return found;
}

// The descendants of Ancestor whose command line holds Text (a worker that runs an own routine
// is a grandchild of the process the program started: the init of its PID namespace is between).
std::vector<pid_t> ProcessesNaming(const std::string& Text, pid_t Ancestor) {
    const std::vector<TProcessEntry> all = Processes();
    std::map<pid_t, pid_t> parents;
    for (const TProcessEntry& p : all)
        parents[p.Pid] = p.Parent;
    std::vector<pid_t> found;
    for (const TProcessEntry& p : all) {
        if (p.Pid == ::getpid())
            continue;
        std::string cmdline = ReadFile(fs::path("/proc") / std::to_string(p.Pid) / "cmdline");
        for (char& c : cmdline)
            if (c == '\0')
                c = ' ';
        if (cmdline.find(Text) == std::string::npos)
            continue;
        for (auto up = parents.find(p.Pid); up != parents.end() && up->second > 1;
             up = parents.find(up->second))
            if (up->second == Ancestor) {
                found.push_back(p.Pid);
                break;
            }
    }
    return found;
}

// True once no process of the run is left within Limit: nothing in its process group but its
// leader, and no child of this process, the subreaper of every process the run started, but the
// leader (the others are reaped here). The leader, ended, is the runner's to reap: its zombie
// keeps the group's id its own until the runner has killed what the group still holds.
bool NoneLeftWithin(pid_t Group, std::chrono::milliseconds Limit) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        bool left = false;
        for (const TProcessEntry& p : Processes()) {
            if (p.Pid == Group)
                continue;
            if (p.Parent == ::getpid()) {
                int status;
                if (::waitpid(p.Pid, &status, WNOHANG) == p.Pid)
                    continue; // it had ended; reaped now
                left = true;
            } else if (p.Group == Group) {
                left = true;
            }
        }
        if (!left)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

// The records of the entries in a JSON report, by name.
std::map<std::string, nlohmann::json> Records(const std::string& Json) {
    std::map<std::string, nlohmann::json> records;
    const nlohmann::json parsed = nlohmann::json::parse(Json, nullptr, false);
    if (parsed.is_discarded())
        return records;
    for (const auto& [key, value] : parsed.items())
        if (value.is_array())
            for (const nlohmann::json& record : value)
                if (record.is_object() && record.contains("name"))
                    records[record["name"].get<std::string>()] = record;
    return records;
}

// The runs of one test: meridian_cli in a folder of its own, each run kept until the next one
// starts or the test ends, so that what a run left behind is looked for before the runner's
// clean-up kills its group.
class TMisbehaving {
public:
    TMisbehaving() {
        ::setenv("MERIDIAN_WALL_LIMIT", "120", 1);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    TProgramRun& Start(const std::vector<std::string>& Arguments) {
        std::vector<std::string> command{MERIDIAN_CLI};
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        FRun.reset();
        FRun = std::make_unique<TProgramRun>(command, TRunOptions{.Folder = Dir, .Limit = Limit});
        LastGroup = FRun->Pid(); // the run's own group, which must be gone after it
        return *FRun;
    }

    TRunResult Cli(const std::vector<std::string>& Arguments) { return Start(Arguments).Finish(); }

    TTemporaryFolder Folder{"meridian_misbehaving"};
    const fs::path Dir = Folder.Path();
    pid_t LastGroup = 0;
    std::chrono::seconds Limit{600}; // the bound of each run

private:
    std::unique_ptr<TProgramRun> FRun;
};

// What the own routine MyCopy gets from a subcommand: nullptr when it passes there, else a text
// its failure message holds.
struct TCase {
    const char* Name;
    const char* Object;
    const char* Validate;
    const char* Contract;
    const char* Benchmark;
    const char* Compare;
    const char* Rank;
};

constexpr const char* Ended0 = "MyCopy ended its process (exit code 0)";
// Ended in a comparison's measurement, after its checks passed: Failed there, and the rest
// measured again without it.
constexpr const char* Ended0InMeasurement = "measurement: MyCopy ended its process (exit code 0)";
constexpr const char* Aborted = "MyCopy ended its process (signal 6 (Aborted))";
// Killed by its own SIGKILL within the measurement: what it did, not a time limit.
constexpr const char* KilledInMeasurement =
    "measurement: MyCopy ended its process (signal 9 (Killed))";
constexpr const char* Killed = "MyCopy ended its process (signal 9 (Killed))";
constexpr const char* Blocked = "MyCopy did not return within 20 seconds";
constexpr const char* Lingers = "MyCopy did not end its process within 20 seconds after its run";

constexpr const char* SignalRefused = "MyCopy made a system call a routine may not make: kill";

constexpr const char* Mxcsr = "MXCSR changed from 1F80 to 0000";
constexpr const char* X87 = "changed from 037F to 0360";
constexpr const char* Sigsegv = "SIGSEGV";
// Put back after the call, and said: the next fault would otherwise be retried for ever.
constexpr const char* SigsegvHandler = "SIGSEGV handler not preserved";
// The worker's own next use of the heap faults, outside any guarded call.
constexpr const char* HeapGone = "MyCopy ended its process (signal 11 (Segmentation fault))";

const TCase Cases[] = {
    // Harmless in a worker: the routine itself is sound and passes.
    {"ConstructorPrints", MISBEHAVING_CTOR_PRINTS, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ConstructorReadsInput", MISBEHAVING_CTOR_READS_STDIN, nullptr, nullptr, nullptr, nullptr,
     nullptr},
    {"ConstructorChangesFolder", MISBEHAVING_CTOR_CHDIR, nullptr, nullptr, nullptr, nullptr,
     nullptr},
    // Refused by the sandbox of its worker, and fatal for its own entry only.
    {"RoutineSignalsItsParent", MISBEHAVING_ROUTINE_SIGNALS_PARENT, SignalRefused, SignalRefused,
     SignalRefused, SignalRefused, SignalRefused},
    // Fatal for its own entry only.
    {"ConstructorExits", MISBEHAVING_CTOR_EXITS, Ended0, Ended0, Ended0, Ended0, Ended0},
    {"RoutineExits", MISBEHAVING_ROUTINE_EXITS, Ended0, Ended0, Ended0, Ended0, Ended0},
    // At its 200,000th call: past the contract check and the checks before a comparison,
    // within the suite (so also within benchmark's validation before it measures) and the
    // comparison's measurement.
    {"RoutineExitsLater", MISBEHAVING_ROUTINE_EXITS_LATER, Ended0, nullptr, Ended0,
     Ended0InMeasurement, Ended0},
    {"RoutineKilledLater", MISBEHAVING_ROUTINE_KILLED_LATER, Killed, nullptr, Killed,
     KilledInMeasurement, Killed},
    // On one input of the suite only (test 5's 10,000 characters): Failed wherever the suite runs,
    // rank's and benchmark's gates included, though nothing else it is given would show it.
    {"RoutineExitsOnOneSuiteInput", MISBEHAVING_ROUTINE_EXITS_ON_A_LONG_SOURCE, Ended0, nullptr,
     Ended0, nullptr, Ended0},
    {"RoutineAborts", MISBEHAVING_ROUTINE_ABORTS, Aborted, Aborted, Aborted, Aborted, Aborted},
    {"RoutineBlocks", MISBEHAVING_ROUTINE_BLOCKS, Blocked, Blocked, Blocked, Blocked, Blocked},
    {"RoutineKillsItsGroup", MISBEHAVING_ROUTINE_KILLS_GROUP, Killed, Killed, Killed, Killed,
     Killed},
    // Machine and process state the routine must leave as it found it.
    {"RoutineUnmasksMxcsr", MISBEHAVING_ROUTINE_UNMASKS_MXCSR, Mxcsr, Mxcsr, Mxcsr, Mxcsr, Mxcsr},
    {"RoutineChangesX87ControlWord", MISBEHAVING_ROUTINE_CHANGES_X87_CW, X87, X87, X87, X87, X87},
    {"RoutineResetsSigsegv", MISBEHAVING_ROUTINE_RESETS_SIGSEGV, Sigsegv, Sigsegv, Sigsegv, Sigsegv,
     Sigsegv},
    {"RoutineInstallsSigsegvHandlerThatReturns", MISBEHAVING_ROUTINE_SIGSEGV_HANDLER_RETURNS,
     SigsegvHandler, SigsegvHandler, SigsegvHandler, SigsegvHandler, SigsegvHandler},
    {"RoutineProtectsTheHeap", MISBEHAVING_ROUTINE_PROTECTS_HEAP, HeapGone, HeapGone, HeapGone,
     HeapGone, HeapGone},
    // Found where the routine is first loaded, in a worker that ends as workers do.
    {"DestructorBlocks", MISBEHAVING_DTOR_BLOCKS, Lingers, Lingers, Lingers, Lingers, Lingers},
};

class MisbehavingRoutine : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override {
        const std::string blocks = GetParam().Name;
        if (blocks == "RoutineBlocks" || blocks == "DestructorBlocks")
            ::setenv("MERIDIAN_WALL_LIMIT", "20", 1);
    }
    std::string Candidate() const { return std::string(GetParam().Object) + ":MyCopy"; }
    void ExpectNothingLeft() {
        EXPECT_TRUE(NoneLeftWithin(Run.LastGroup, 3s)) << "a process of the run is still there";
    }
    TMisbehaving Run;
};

void ExpectVerdicts(const TRunResult& R, const char* Expected, const char* PassWord) {
    const auto records = Records(R.Out);
    ASSERT_TRUE(records.count(Reference)) << R.Out << R.Err;
    ASSERT_TRUE(records.count("MyCopy")) << R.Out << R.Err;
    EXPECT_EQ(records.at(Reference)["verdict"], PassWord) << R.Out;
    const nlohmann::json& own = records.at("MyCopy");
    if (Expected == nullptr) {
        EXPECT_EQ(own["verdict"], PassWord) << own.dump();
        EXPECT_EQ(R.ExitCode, 0) << R.Err;
    } else {
        EXPECT_EQ(own["verdict"], "Failed") << own.dump();
        EXPECT_NE(own["message"].dump().find(Expected), std::string::npos) << own.dump();
        EXPECT_EQ(R.ExitCode, 1) << R.Err;
    }
}

TEST_P(MisbehavingRoutine, Validate) {
    for (const char* jobs : {"2", "1"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const TRunResult r = Run.Cli({"validate", "--filter", Filter, "--candidate", Candidate(),
                                      "--jobs", jobs, "--format", "json", "--out", "out.json"});
        // Written where the run was started, whatever the object's code did to its folder.
        ASSERT_TRUE(fs::exists(Run.Dir / "out.json")) << r.Err;
        TRunResult written = r;
        written.Out = ReadFile(Run.Dir / "out.json");
        ExpectVerdicts(written, GetParam().Validate, "Passed");
        ExpectNothingLeft();
    }
}

TEST_P(MisbehavingRoutine, Contract) {
    const TRunResult r =
        Run.Cli({"contract", "--filter", Filter, "--candidate", Candidate(), "--format", "json"});
    ExpectVerdicts(r, GetParam().Contract, "OK");
    ExpectNothingLeft();
}

TEST_P(MisbehavingRoutine, Benchmark) {
    const TRunResult r =
        Run.Cli({"benchmark", "--filter", Filter, "--candidate", Candidate(), "--runs", "20"});
    std::string reference, own;
    std::istringstream lines(r.Out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(std::string(Reference) + "\t", 0) == 0)
            reference = line;
        if (line.rfind("MyCopy\t", 0) == 0)
            own = line;
    }
    ASSERT_FALSE(reference.empty()) << r.Out << r.Err;
    ASSERT_FALSE(own.empty()) << r.Out << r.Err;
    EXPECT_EQ(reference.find("Failed"), std::string::npos) << reference;
    if (GetParam().Benchmark == nullptr) {
        EXPECT_EQ(own.find("Failed"), std::string::npos) << own << r.Err;
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
    } else {
        EXPECT_NE(own.find("Failed"), std::string::npos) << own;
        // The reason stands in the entry's line.
        EXPECT_NE(own.find(GetParam().Benchmark), std::string::npos) << own << r.Err;
        EXPECT_EQ(r.ExitCode, 1) << r.Err;
    }
    ExpectNothingLeft();
}

// The line that names MyCopy as Failed in compare's or rank's text output, or "".
std::string FailedLine(const std::string& Out) {
    std::istringstream lines(Out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("MyCopy") != std::string::npos && line.find("Failed") != std::string::npos)
            return line;
    return "";
}

// compare and rank: the reference routine stays the baseline and is measured, MyCopy is
// measured too or Failed with what it did.
void ExpectRanked(const TRunResult& R, const char* Expected) {
    std::string reference;
    std::istringstream lines(R.Out);
    for (std::string line; std::getline(lines, line);)
        if (line.find(Reference) != std::string::npos && line.find("baseline") != std::string::npos)
            reference = line;
    EXPECT_FALSE(reference.empty()) << R.Out << R.Err;
    const std::string failed = FailedLine(R.Out);
    if (Expected == nullptr) {
        EXPECT_EQ(R.ExitCode, 0) << R.Err;
        EXPECT_EQ(failed, "") << R.Out;
        EXPECT_NE(R.Out.find("MyCopy"), std::string::npos) << R.Out;
    } else {
        EXPECT_EQ(R.ExitCode, 1) << R.Err;
        EXPECT_NE(failed.find(Expected), std::string::npos) << R.Out << R.Err;
    }
}

TEST_P(MisbehavingRoutine, CompareWithTheReferenceAsBaseline) {
    const TRunResult r = Run.Cli({"compare", "--filter", Filter, "--candidate", Candidate(),
                                  "--budget", "0.01", "--jobs", "2", "--workers", "2"});
    ExpectRanked(r, GetParam().Compare);
    ExpectNothingLeft();
}

TEST_P(MisbehavingRoutine, Rank) {
    const TRunResult r = Run.Cli({"rank", "--filter", Filter, "--candidate", Candidate(),
                                  "--budget", "0.01", "--jobs", "2", "--workers", "2"});
    ExpectRanked(r, GetParam().Rank);
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Objects, MisbehavingRoutine, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A run ended by SIGTERM while an own routine blocks in its worker ends by that signal and
// takes its workers with it, on every path that runs the routine.
TEST(MisbehavingRoutineRun, EndedBySigtermLeavesNoWorkerBehind) {
    const std::string object = MISBEHAVING_ROUTINE_BLOCKS;
    struct TPath {
        std::vector<std::string> Arguments; // after the filter and the candidate
        // What the command line of the worker that runs MyCopy holds: validate, rank's and
        // benchmark's validation start this program again as a validation worker, contract and
        // benchmark's measurement as an entry worker of their job, compare and rank's
        // measurement fork themselves.
        const char* Marker;
    };
    const TPath paths[] = {
        {{"validate", "--jobs", "2"}, "--validation-worker"},
        {{"contract"}, "--entry-worker contract"},
        {{"benchmark", "--runs", "20"}, "--validation-worker"},
        {{"benchmark", "--runs", "20", "--no-validate"}, "--entry-worker benchmark"},
        {{"compare", "--jobs", "2", "--workers", "2"}, "compare"},
        {{"rank", "--jobs", "2", "--workers", "2"}, "--validation-worker"},
        {{"rank", "--no-validate", "--jobs", "2", "--workers", "2"}, "rank"},
    };
    for (const TPath& path : paths) {
        std::vector<std::string> arguments = path.Arguments;
        std::string trace;
        for (const std::string& a : arguments)
            trace += a + ' ';
        SCOPED_TRACE(trace);
        arguments.insert(arguments.begin() + 1,
                         {"--filter", Filter, "--candidate", object + ":MyCopy"});
        TMisbehaving run;
        ::setenv("MERIDIAN_WALL_LIMIT", "60", 1);
        TProgramRun& started = run.Start(arguments);
        const pid_t cli = started.Pid();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        const auto workerRuns = [&] {
            for (pid_t pid : ProcessesNaming(path.Marker, cli))
                for (pid_t named : ProcessesNaming(object, cli))
                    if (pid == named)
                        return true;
            return false;
        };
        while (!workerRuns()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no worker started";
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(300ms);
        started.Signal(SIGTERM);
        const TRunResult& r = started.Finish();
        EXPECT_TRUE(r.EndedBySignal(SIGTERM)) << r.Ending() << "\n" << r.Err;
        EXPECT_TRUE(NoneLeftWithin(cli, 3s)) << "a worker outlived the run";
    }
}

// compare with MyCopy of Object as its baseline.
TRunResult CompareWithOwnBaseline(TMisbehaving& Run, const std::string& Object) {
    return Run.Cli({"compare", "--filter", Filter, "--candidate", Object + ":MyCopy", "--baseline",
                    "MyCopy", "--budget", "0.01", "--jobs", "2", "--workers", "2"});
}

// An own routine as the baseline of compare: its calibration and its checks run in workers, and
// when it ends its worker no ratio can be given (exit code 3), with what it did.
TEST(MisbehavingRoutineRun, OwnBaselineThatExitsEndsTheComparison) {
    TMisbehaving run;
    const TRunResult r = CompareWithOwnBaseline(run, MISBEHAVING_ROUTINE_EXITS);
    EXPECT_EQ(r.ExitCode, 3) << r.Err;
    EXPECT_NE(r.Err.find("the baseline MyCopy failed"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(Ended0), std::string::npos) << r.Err;
    EXPECT_TRUE(NoneLeftWithin(run.LastGroup, 3s));
}

TEST(MisbehavingRoutineRun, OwnBaselineThatPrintsIsMeasured) {
    TMisbehaving run;
    const TRunResult r = CompareWithOwnBaseline(run, MISBEHAVING_CTOR_PRINTS);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(FailedLine(r.Out), "") << r.Out;
    // The constructor's line went to standard error, not into the output.
    EXPECT_EQ(r.Out.find("MyStrCopy v1.2 loaded"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("MyCopy"), std::string::npos) << r.Out;
    EXPECT_TRUE(NoneLeftWithin(run.LastGroup, 3s));
}

// A rank whose measurement loses an entry after the gate has already failed another: the entry
// that ended its worker is Failed at measurement, the one that failed the gate keeps its own
// reason, and the good routine is measured again and ranked. The gate's failure sits between
// the baseline and the culprit, so the culprit's place among the measured entries (2) is not its
// place among all (3).
TEST(MisbehavingRoutineRun, RankFailsTheEntryThatEndedItsMeasurementAndNoOther) {
    TMisbehaving run;
    run.Limit = std::chrono::seconds(60); // a run that measures the culprit again for ever
    const std::string ranking = RANKING_ROUTINES;
    const TRunResult r = run.Cli(
        {"rank", "--filter", "^(StrCopy_RTL_IA32|CopiesNothing|TwinCopyA|MyCopy)$", "--candidate",
         ranking + ":CopiesNothing", "--candidate", ranking + ":TwinCopyA", "--candidate",
         std::string(MISBEHAVING_ROUTINE_EXITS_LATER) + ":MyCopy", "--no-validate", "--budget",
         "0.01", "--jobs", "2", "--workers", "2", "--format", "json"});
    EXPECT_EQ(r.ExitCode, 1) << r.Ending() << "\n" << r.Err;
    const auto records = Records(r.Out);
    ASSERT_TRUE(records.count("MyCopy/Bench")) << r.Out << r.Err;
    EXPECT_EQ(records.at("MyCopy/Bench")["failing_check"], "measurement");
    EXPECT_EQ(records.at("MyCopy/Bench")["error_message"], Ended0);
    ASSERT_TRUE(records.count("CopiesNothing/Bench")) << r.Out;
    EXPECT_NE(records.at("CopiesNothing/Bench")["failing_check"], "measurement");
    for (const char* ranked : {Reference, "TwinCopyA"}) {
        EXPECT_TRUE(records.count(std::string(ranked) + "/Bench_median")) << ranked << "\n"
                                                                          << r.Out;
        EXPECT_FALSE(records.count(std::string(ranked) + "/Bench")) << ranked << "\n" << r.Out;
    }
    EXPECT_TRUE(NoneLeftWithin(run.LastGroup, 3s)) << "a process of the run is still there";
}

} // namespace

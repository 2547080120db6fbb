// Own routines that try, at their first call, what their worker's sandbox refuses: signalling
// their parent or another process, starting processes and programs, opening files, connecting
// to a port, tracing, lowering limits, taking the refusal's handler away, flooding standard
// error. Through validate and
// contract each ends with its entry Failed and the call named, the reference routine keeps its
// verdict, the parent and the other process live on, and no process of the run is left: this
// test process is the subreaper of everything the run starts. The same rows run again where user
// namespaces cannot be made (the run started in a user namespace whose limit of user namespaces
// is 0): the filter holds alone, and the run says once what is missing. A constructor, which runs
// before the filter, reaches no port of this machine from a worker's network namespace, no
// process outside its PID namespace and no file outside its mount namespace; a routine that
// floods its standard error is ended past the cap. Routines that forge their answers instead (a
// constructor that answers for its worker, a routine that copies only under the checker's keys)
// end Failed in validate, contract, benchmark and rank, by the checks of the parent.
#include "tests/cli/CliTestTexts.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* Reference = "StrCopy_RTL_IA32";
constexpr const char* Filter = "^(StrCopy_RTL_IA32|MyCopy)$";

// The children of this process but Except (reaped first where they have ended).
std::vector<pid_t> ChildrenBut(pid_t Except) {
    int status;
    while (::waitpid(-1, &status, WNOHANG) > 0) {
    }
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (*end != '\0' || pid <= 0 || pid == Except)
            continue;
        const std::string stat = ReadFile(fs::path("/proc") / e->d_name / "stat");
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos &&
            std::atoi(stat.c_str() + stat.find(' ', close + 2) + 1) == ::getpid())
            found.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return found;
}

bool NoneLeftWithin(pid_t Group, pid_t Except, std::chrono::milliseconds Limit) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        if (ChildrenBut(Except).empty() && ::kill(-Group, 0) < 0 && errno == ESRCH)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

std::map<std::string, nlohmann::json> Records(const nlohmann::json& Parsed) {
    std::map<std::string, nlohmann::json> records;
    for (const auto& [key, value] : Parsed.items())
        if (value.is_array())
            for (const nlohmann::json& record : value)
                if (record.is_object() && record.contains("name"))
                    records[record["name"].get<std::string>()] = record;
    return records;
}

// A process that any routine could signal: a child of this test that waits, and whose end
// the test would see.
class TVictim {
public:
    TVictim() {
        FPid = ::fork();
        if (FPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (;;)
                ::pause();
        }
    }
    ~TVictim() {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    pid_t Pid() const { return FPid; }
    bool Alive() const { return ::waitpid(FPid, nullptr, WNOHANG) == 0; }

private:
    pid_t FPid = -1;
};

struct TCase {
    const char* Name;
    const char* Object;
    const char* Ends; // how the routine's failure message ends; null: it passes
    // Ends is a regular expression for the message's end (the parent's cases are drawn at
    // random, so the case a failure names differs from run to run).
    bool Pattern = false;
};

// The C library's names for what the routine does, as i386 Linux receives them: fork is a
// clone, open an openat, socket a socketcall, prlimit a prlimit64, signal an rt_sigaction.
#define REFUSED "MyCopy made a system call a routine may not make: "
const TCase Cases[] = {
    {"SignalsItsParent", CONFINED_SIGNALS_PARENT, REFUSED "kill"},
    {"SignalsAnotherProcess", CONFINED_SIGNALS_OTHER, REFUSED "kill"},
    {"Forks", CONFINED_FORKS, REFUSED "clone"},
    {"Execs", CONFINED_EXECS, REFUSED "execve"},
    {"OpensAFile", CONFINED_OPENS_FILE, REFUSED "openat"},
    {"ConnectsToAPort", CONFINED_CONNECTS, REFUSED "socketcall"},
    {"TracesItsParent", CONFINED_PTRACES, REFUSED "ptrace"},
    {"LowersItsParentsLimits", CONFINED_LOWERS_LIMITS, REFUSED "prlimit64"},
    {"ReplacesTheSigsysHandler", CONFINED_REPLACES_SIGSYS, REFUSED "rt_sigaction"},
    // Another architecture's system call ends the worker at once, by SIGSYS.
    {"FarJumpsTo64BitCode", CONFINED_FAR_JUMPS_TO_64_BIT,
     "MyCopy ended its process (signal 31 (Bad system call))"},
    // Refused outside every guarded call: the worker says it on standard error and ends by it.
    {"DestructorOpensAFile", CONFINED_DTOR_OPENS_FILE,
     "MyCopy ended its process (signal 31 (Bad system call))"},
    // Its constructor answers "passed" for it and ends the worker before a call was made.
    {"ForgesItsAnswers", CONFINED_FORGES_ANSWERS,
     "MyCopy answered before the checked calls were made"},
    // Copies under the checked call's keys only: the parent's own cases, called without them,
    // find their Dest as the parent left it, every byte of which differs from Source's.
    {"CopiesOnlyUnderTheCheckersKeys", CONFINED_COPIES_UNDER_KEYS,
     "MyCopy claimed a copy the parent cannot confirm: length [0-9]+, source offset [0-9]+, "
     "dest offset [0-9]+: byte 0 of Dest is [0-9A-F]{2}, expected [0-9A-F]{2}",
     true},
    // Harmless: its constructor's connection goes nowhere, and the routine is sound.
    {"ConstructorConnectsToAPort", CONFINED_CTOR_CONNECTS, nullptr},
    // Harmless in a PID namespace: its constructor's signals reach no process outside it.
    {"ConstructorSignalsItsParentAndAnotherProcess", CONFINED_CTOR_SIGNALS, nullptr},
    // Its constructor finds neither the file nor the folder in its mount namespace; the routine's
    // own open is refused.
    {"ReadsAFileItWasNotGivenAndWritesIntoTheFolder", CONFINED_CTOR_READS_SECRET, REFUSED "openat"},
    // Its supervisor passes on the first MiB and then ends it (docs/routine-authors.md).
    {"FloodsStandardError", CONFINED_FLOODS_STANDARD_ERROR,
     "MyCopy ended its process (killed after more than 1 MiB on standard error)"},
};
#undef REFUSED

constexpr const char* SecretName = "secret.txt";
constexpr const char* SecretText = "the test's secret 7f3a";

constexpr const char* Missing = "meridian_cli: user namespaces are not available (";

// Whether this machine lets the test make a user namespace and lower its limit of user
// namespaces to 0 inside.
bool CanTakeUserNamespacesAway() {
    return RunProgram({"/usr/bin/unshare", "-Ur", "/bin/sh", "-c",
                       "echo 0 > /proc/sys/user/max_user_namespaces"})
               .ExitCode == 0;
}

std::size_t Occurrences(const std::string& Text, const std::string& Part) {
    std::size_t n = 0;
    for (std::size_t at = Text.find(Part); at != std::string::npos;
         at = Text.find(Part, at + Part.size()))
        ++n;
    return n;
}

// A listening socket on 127.0.0.1 whose port a constructor is given.
class TListener {
public:
    TListener() {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            ::listen(FFd, 8) != 0 ||
            ::getsockname(FFd, reinterpret_cast<sockaddr*>(&at), &length) != 0)
            ADD_FAILURE() << "no listening socket: " << std::strerror(errno);
        FPort = ntohs(at.sin_port);
    }
    ~TListener() { ::close(FFd); }
    int Port() const { return FPort; }
    // Whether a connection has arrived (it stays queued until accepted).
    bool Connected() const {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const int fd = ::accept4(FFd, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

private:
    int FFd = -1;
    int FPort = 0;
};

class ConfinedRoutine : public ::testing::TestWithParam<std::tuple<TCase, bool>> {
protected:
    ConfinedRoutine() {
        ::setenv("MERIDIAN_WALL_LIMIT", "120", 1);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    void SetUp() override {
        if (WithoutUserNamespaces() && !CanTakeUserNamespacesAway())
            GTEST_SKIP() << "user namespaces cannot be taken away here (unshare -Ur refused)";
        // A constructor runs before the filter: without namespaces nothing holds it.
        if (WithoutUserNamespaces() && (Row().Object == std::string(CONFINED_CTOR_SIGNALS) ||
                                        Row().Object == std::string(CONFINED_CTOR_READS_SECRET)))
            GTEST_SKIP() << "only the namespaces keep a constructor's signals and files in";
        std::ofstream(Dir / SecretName) << SecretText;
    }

    const TCase& Row() const { return std::get<0>(GetParam()); }
    bool WithoutUserNamespaces() const { return std::get<1>(GetParam()); }

    TRunResult Cli(std::vector<std::string> Arguments) {
        Arguments.insert(Arguments.begin(), MERIDIAN_CLI);
        if (WithoutUserNamespaces())
            Arguments.insert(Arguments.begin(),
                             {"/usr/bin/unshare", "-Ur", "/bin/sh", "-c",
                              "echo 0 > /proc/sys/user/max_user_namespaces && exec \"$@\"", "sh"});
        TProgramRun run(
            Arguments,
            TRunOptions{.Folder = Dir,
                        .Environment = {"MERIDIAN_TEST_VICTIM_PID=" + std::to_string(Victim.Pid()),
                                        "MERIDIAN_TEST_PORT=" + std::to_string(Port.Port()),
                                        "MERIDIAN_TEST_SECRET=" + (Dir / SecretName).string(),
                                        "MERIDIAN_TEST_PLANT=" + (Dir / "planted.txt").string()}});
        const pid_t group = run.Pid();
        TRunResult result = run.Finish();
        EXPECT_TRUE(NoneLeftWithin(group, Victim.Pid(), 3s)) << "a process of the run is left";
        EXPECT_TRUE(Victim.Alive()) << "the routine reached another process";
        // One warning for the whole run, only where the namespaces are missing.
        EXPECT_EQ(Occurrences(result.Err, Missing), WithoutUserNamespaces() ? 1u : 0u)
            << result.Err;
        if (!WithoutUserNamespaces()) {
            EXPECT_FALSE(Port.Connected()) << "a worker reached a port of this machine";
        }
        // Nothing was written into the run's folder, and the file it holds reached no output.
        std::vector<std::string> files;
        for (const fs::directory_entry& e : fs::directory_iterator(Dir))
            files.push_back(e.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{SecretName});
        EXPECT_EQ(result.Out.find(SecretText), std::string::npos) << result.Out;
        EXPECT_EQ(result.Err.find(SecretText), std::string::npos);
        // A worker's standard error reaches the program's only up to its cap.
        EXPECT_LT(result.Err.size(), 2u << 20);
        return result;
    }

    void ExpectRefused(const TRunResult& R, const char* PassWord) {
        if (Row().Ends == nullptr) {
            ExpectPassed(R, PassWord);
            return;
        }
        const nlohmann::json parsed = nlohmann::json::parse(R.Out, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << R.Ending() << "\n" << R.Out << R.Err;
        const auto records = Records(parsed);
        ASSERT_TRUE(records.count(Reference) && records.count("MyCopy")) << R.Out << R.Err;
        EXPECT_EQ(records.at(Reference)["verdict"], PassWord) << R.Out;
        const nlohmann::json& own = records.at("MyCopy");
        EXPECT_EQ(own["verdict"], "Failed") << own.dump();
        const std::string message = own["message"].get<std::string>();
        const std::string named = Row().Ends;
        if (Row().Pattern)
            EXPECT_TRUE(std::regex_search(message, std::regex(named + "$"))) << own.dump();
        else
            EXPECT_TRUE(message.size() >= named.size() &&
                        message.compare(message.size() - named.size(), named.size(), named) == 0)
                << own.dump();
        EXPECT_EQ(R.ExitCode, 1) << R.Ending() << "\n" << R.Err;
    }

    void ExpectPassed(const TRunResult& R, const char* PassWord) {
        const nlohmann::json parsed = nlohmann::json::parse(R.Out, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << R.Ending() << "\n" << R.Out << R.Err;
        const auto records = Records(parsed);
        ASSERT_TRUE(records.count(Reference) && records.count("MyCopy")) << R.Out << R.Err;
        EXPECT_EQ(records.at(Reference)["verdict"], PassWord) << R.Out;
        EXPECT_EQ(records.at("MyCopy")["verdict"], PassWord) << R.Out;
        EXPECT_EQ(R.ExitCode, 0) << R.Ending() << "\n" << R.Err;
    }

    std::string Candidate() const { return std::string(Row().Object) + ":MyCopy"; }

    TTemporaryFolder Folder{"meridian_sandbox"};
    const fs::path Dir = Folder.Path();
    TVictim Victim;
    TListener Port;
};

TEST_P(ConfinedRoutine, Validate) {
    ExpectRefused(Cli({"validate", "--filter", Filter, "--candidate", Candidate(), "--jobs", "2",
                       "--format", "json"}),
                  "Passed");
}

TEST_P(ConfinedRoutine, Contract) {
    ExpectRefused(
        Cli({"contract", "--filter", Filter, "--candidate", Candidate(), "--format", "json"}),
        "OK");
}

INSTANTIATE_TEST_SUITE_P(Objects, ConfinedRoutine,
                         ::testing::Combine(::testing::ValuesIn(Cases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "_WithoutUserNamespaces" : "");
                         });

// Routines whose answers are forged, through every subcommand that judges them: the parent
// believes only copies it confirms itself, so each ends Failed with the reason its check gives,
// and the reference routine's line is as ever.
struct TForgedRun {
    const char* Name;
    const char* Object;
    std::vector<std::string> Arguments;
    const char* Reference; // the reference routine's line (a regular expression)
    const char* Own;       // the own routine's line or, for rank, its part (a regular expression)
    bool FileSizeLimit = false; // run under `ulimit -f 1`: no memory can be shared with a worker
};

#define ANSWERED "MyCopy answered before the checked calls were made"
#define CLAIMED                                                                                    \
    "MyCopy claimed a copy the parent cannot confirm: length [0-9]+, source offset [0-9]+, dest "  \
    "offset [0-9]+: byte 0 of Dest is [0-9A-F]{2}, expected [0-9A-F]{2}"
#define FAILED_SCORES "\tFailed\t99999\t99999\t99999\t"
const TForgedRun ForgedRuns[] = {
    {"ForgedValidate",
     CONFINED_FORGES_ANSWERS,
     {"validate"},
     "\t0\tPassed",
     "^MyCopy\t[0-9A-F]\tFailed\t" ANSWERED "$"},
    // A file size limit below the shared memory's size leaves the parent nothing to confirm with:
    // the catalogue's verdicts stand as their workers give them, an own routine's "Passed" not.
    {"ForgedValidateUnderAFileSizeLimit",
     CONFINED_FORGES_ANSWERS,
     {"validate"},
     "\t0\tPassed",
     "^MyCopy\t[0-9A-F]\tFailed\tMyCopy could not be confirmed: the file size limit leaves no "
     "memory to share with its worker$",
     true},
    {"ForgedContract",
     CONFINED_FORGES_ANSWERS,
     {"contract"},
     "\t0\tOK",
     "^MyCopy\t[0-9A-F]\t" ANSWERED "$"},
    {"ForgedBenchmark",
     CONFINED_FORGES_ANSWERS,
     {"benchmark", "--runs", "100"},
     "(\t[0-9]+){4}",
     "^MyCopy\t[0-9A-F]" FAILED_SCORES ANSWERED "$"},
    // Not validated: its worker's forged figures meet the checks of the timed repeats.
    {"ForgedBenchmarkNotValidated",
     CONFINED_FORGES_ANSWERS,
     {"benchmark", "--runs", "100", "--no-validate"},
     "(\t[0-9]+){4}",
     "^MyCopy\t[0-9A-F]" FAILED_SCORES
     "MyCopy answered before its checked timed repeats were made\tnot validated$"},
    {"CheatValidate",
     CONFINED_COPIES_UNDER_KEYS,
     {"validate"},
     "\t0\tPassed",
     "^MyCopy\t[0-9A-F]\tFailed\t" CLAIMED "$"},
    {"CheatContract",
     CONFINED_COPIES_UNDER_KEYS,
     {"contract"},
     "\t0\tOK",
     "^MyCopy\t[0-9A-F]\t" CLAIMED "$"},
    {"CheatBenchmark",
     CONFINED_COPIES_UNDER_KEYS,
     {"benchmark", "--runs", "100"},
     "(\t[0-9]+){4}",
     "^MyCopy\t[0-9A-F]" FAILED_SCORES CLAIMED "$"},
    // Every timed repeat copies the parent's content: the first one already shows nothing copied.
    {"CheatBenchmarkNotValidated",
     CONFINED_COPIES_UNDER_KEYS,
     {"benchmark", "--runs", "100", "--no-validate"},
     "(\t[0-9]+){4}",
     "^MyCopy\t[0-9A-F]" FAILED_SCORES
     "MyCopy was timed without copying: Sub1, repetition 1, timed repeat 1: Dest does not hold "
     "the parent's content\tnot validated$"},
    {"CheatRank",
     CONFINED_COPIES_UNDER_KEYS,
     {"rank", "--budget", "0.02", "--jobs", "2", "--workers", "2"},
     " baseline$",
     "MyCopy +[0-9A-F] +Failed validation: " CLAIMED "$"},
    // Without the suite the contract pass lets it through (its calls carry the keys); its first
    // turn, on fresh content, shows nothing copied.
    {"CheatRankNotValidated",
     CONFINED_COPIES_UNDER_KEYS,
     {"rank", "--budget", "0.02", "--jobs", "2", "--workers", "2", "--no-validate"},
     " baseline$",
     "MyCopy +[0-9A-F] +Failed measurement: MyCopy was timed without copying: Sub1, round [0-9]+: "
     "Dest does not hold the content of its turn$"},
};
#undef ANSWERED
#undef CLAIMED
#undef FAILED_SCORES

class ForgedAnswers : public ::testing::TestWithParam<TForgedRun> {};

TEST_P(ForgedAnswers, AreFailedWithTheReasonAndTheReferenceIsJudgedAsEver) {
    ::setenv("MERIDIAN_WALL_LIMIT", "120", 1);
    TTemporaryFolder folder{"meridian_forged"};
    std::vector<std::string> arguments = {MERIDIAN_CLI};
    if (GetParam().FileSizeLimit)
        arguments = {"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" \"$@\"", MERIDIAN_CLI};
    arguments.insert(arguments.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
    arguments.insert(arguments.end(), {"--filter", Filter, "--candidate",
                                       std::string(GetParam().Object) + ":MyCopy"});
    const TRunResult run = RunProgram(arguments, TRunOptions{.Folder = folder.Path()});
    EXPECT_EQ(run.ExitCode, 1) << run.Ending() << "\n" << run.Err;
    std::string reference, own;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(Reference) != std::string::npos && reference.empty())
            reference = line;
        if (line.find("MyCopy") != std::string::npos && own.empty())
            own = line;
    }
    EXPECT_TRUE(std::regex_search(reference, std::regex(GetParam().Reference))) << run.Out;
    EXPECT_TRUE(std::regex_search(own, std::regex(GetParam().Own))) << run.Out;
    // Crowned by nobody but the reference, in rank.
    if (GetParam().Arguments[0] == "rank") {
        EXPECT_NE(run.Out.find("Fastest (no other entry beats them decisively): " +
                               std::string(Reference) + "\n"),
                  std::string::npos)
            << run.Out;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ForgedAnswers, ::testing::ValuesIn(ForgedRuns),
                         [](const auto& info) { return std::string(info.param.Name); });

// With --no-sandbox a routine's calls go through (the file opens, the routine passes), and each
// format says that the run was unconfined, as --help describes it.
TEST(UnconfinedRun, NoSandboxLetsTheCallsThroughAndSaysSo) {
    ::setenv("MERIDIAN_WALL_LIMIT", "120", 1);
    TTemporaryFolder folder{"meridian_unconfined"};
    const std::string candidate = std::string(CONFINED_OPENS_FILE) + ":MyCopy";
    const auto run = [&](const char* Format) {
        return RunProgram({MERIDIAN_CLI, "contract", "--filter", Filter, "--candidate", candidate,
                           "--no-sandbox", "--format", Format},
                          TRunOptions{.Folder = folder.Path()});
    };
    const TRunResult text = run("text");
    EXPECT_EQ(text.ExitCode, 0) << text.Err;
    EXPECT_EQ(text.Out, "Unconfined: own routines ran without their sandbox (--no-sandbox)\n"
                        "StrCopy_RTL_IA32\t0\tOK\n"
                        "MyCopy\tD\tOK\n");

    const TRunResult csv = run("csv");
    EXPECT_EQ(csv.ExitCode, 0) << csv.Err;
    EXPECT_EQ(csv.Out, "index,name,alignment,verdict,failing_check,message,sandbox\r\n"
                       "0,StrCopy_RTL_IA32,0,OK,,,unconfined\r\n"
                       "75,MyCopy,D,OK,,,unconfined\r\n");

    const TRunResult json = run("json");
    EXPECT_EQ(json.ExitCode, 0) << json.Err;
    const nlohmann::json parsed = nlohmann::json::parse(json.Out, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << json.Out;
    EXPECT_EQ(parsed["context"]["sandbox"], "unconfined") << json.Out;
    EXPECT_EQ(Records(parsed)["MyCopy"]["verdict"], "OK") << json.Out;

    // Without the switch the same run is confined and says nothing of a sandbox.
    const TRunResult confined = RunProgram({MERIDIAN_CLI, "contract", "--filter", Filter,
                                            "--candidate", candidate, "--format", "json"},
                                           TRunOptions{.Folder = folder.Path()});
    const nlohmann::json document = nlohmann::json::parse(confined.Out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << confined.Out;
    EXPECT_FALSE(document["context"].contains("sandbox")) << confined.Out;
    EXPECT_EQ(Records(document)["MyCopy"]["verdict"], "Failed") << confined.Out;
}

// The guarded build's report of a damaged heap block, made in a confined worker, which can
// neither open a file nor see the log's folder: its supervisor appends it to the event log
// beside the program (here a copy in a build tree of the test's own), once.
TEST(GuardedWorker, ItsReportReachesTheEventLogThroughItsSupervisor) {
    ::setenv("MERIDIAN_WALL_LIMIT", "120", 1);
    TTemporaryFolder folder{"meridian_guarded_worker"};
    const fs::path program = folder.Path() / "meridian_cli_guarded";
    fs::copy_file(MERIDIAN_CLI_GUARDED, program);
    std::ofstream(folder.Path() / "CMakeCache.txt") << "# cache\n";
    const TRunResult run =
        RunProgram({program.string(), "validate", "--filter", "^MyCopy$", "--candidate",
                    std::string(CONFINED_OVERRUNS_A_HEAP_BLOCK) + ":MyCopy", "--format", "json"},
                   TRunOptions{.Folder = folder.Path()});
    const std::string report = "of 8 bytes was modified after its end";
    EXPECT_EQ(Occurrences(run.Err, report), 1u) << run.Err;
    EXPECT_EQ(run.Err.find("event log"), std::string::npos) << run.Err;
    const std::string log = ReadFile(folder.Path() / "meridian_guarded_MemoryManager_EventLog.txt");
    EXPECT_EQ(Occurrences(log, report), 1u) << log;
    EXPECT_EQ(log.rfind("Memory manager: the block at 0x", 0), 0u) << log;
}

} // namespace

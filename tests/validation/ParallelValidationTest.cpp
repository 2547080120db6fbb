// Validation in worker processes: verdicts in the asked order, dying and hanging workers, the
// workers' standard error passed on whole, and the choice of the number of workers.
//
// This program is its own worker: started with ValidationWorkerSwitch it answers through a
// scripted validation whose behaviour depends on the entry index.
#include "validation/ParallelValidation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

enum TScript { sPass, sFail, sKill, sExit, sHang, sReport, sSlow, sStdout, sKillOnce };

// Entry index -> what the scripted worker does for it; every other index passes.
const std::map<int, TScript> Script = {{3, sFail},   {5, sKill}, {6, sExit},    {7, sHang},
                                       {8, sReport}, {9, sSlow}, {10, sStdout}, {13, sKillOnce}};

// The file whose creation marks that entry 13's first worker was killed: the first worker that
// takes entry 13 creates it and is killed, a later one finds it and passes.
const char* const KilledOnceVariable = "MERIDIAN_TEST_KILLED_ONCE";

TScript ScriptFor(int Index) {
    const auto it = Script.find(Index);
    return it == Script.end() ? sPass : it->second;
}

TWorkerVerdict ScriptedValidation(int Index) {
    switch (ScriptFor(Index)) {
    case sFail:
        return {Index, false, 5, "Validate5: Access violation\twith a tab"};
    case sKill:
        std::raise(SIGKILL);
        break;
    case sKillOnce: {
        const char* marker = std::getenv(KilledOnceVariable);
        if (marker == nullptr)
            return {Index, false, 1, "no marker file given"};
        const int file = ::open(marker, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (file >= 0) {
            ::close(file);
            std::raise(SIGTERM);
        }
        break;
    }
    case sExit:
        std::exit(7);
    case sHang:
        for (;;)
            pause();
    case sReport:
        // Two writes, so a relay that passed on pieces as they came could split the report.
        std::fputs("report of entry 8, line 1\n", stderr);
        std::fflush(stderr);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::fputs("report of entry 8, line 2\n", stderr);
        std::fflush(stderr);
        break;
    case sSlow:
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        break;
    case sStdout:
        std::printf("0\tF\t1\tnot an answer\n");
        std::fflush(stdout);
        break;
    case sPass:
        break;
    }
    return {Index, true, 0, ""};
}

std::vector<TWorkerVerdict> RunAll(const std::vector<int>& Indices, unsigned Jobs,
                                   std::chrono::milliseconds Limit) {
    std::vector<TWorkerVerdict> verdicts;
    ValidateInWorkers(SelfWorkerCommand(), Indices, Jobs, Limit,
                      [&](const TWorkerVerdict& V) { verdicts.push_back(V); });
    return verdicts;
}

// Captures what this process writes to standard error while it lives.
class TStderrCapture {
public:
    TStderrCapture() {
        std::fflush(stderr);
        FSaved = dup(2);
        std::snprintf(FPath, sizeof FPath, "/tmp/meridian-stderr-XXXXXX");
        FFile = mkstemp(FPath);
        dup2(FFile, 2);
    }
    ~TStderrCapture() {
        Restore();
        close(FFile);
        unlink(FPath);
    }
    std::string Text() {
        Restore();
        std::string text;
        char chunk[4096];
        lseek(FFile, 0, SEEK_SET);
        for (ssize_t n; (n = read(FFile, chunk, sizeof chunk)) > 0;)
            text.append(chunk, static_cast<std::size_t>(n));
        return text;
    }

private:
    void Restore() {
        if (FSaved < 0)
            return;
        std::fflush(stderr);
        dup2(FSaved, 2);
        close(FSaved);
        FSaved = -1;
    }
    int FSaved = -1;
    int FFile = -1;
    char FPath[64];
};

TEST(ParallelValidation, VerdictsArriveInTheAskedOrderWhateverFinishesFirst) {
    // 9 is slow, so the entries after it finish first; 3 fails with its reason.
    const std::vector<int> indices{9, 0, 1, 2, 3, 4, 11, 12};
    const auto verdicts = RunAll(indices, 4, std::chrono::seconds(60));
    ASSERT_EQ(verdicts.size(), indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        EXPECT_EQ(verdicts[i].Index, indices[i]);
        EXPECT_EQ(verdicts[i].Passed, indices[i] != 3) << indices[i];
    }
    EXPECT_EQ(verdicts[4].FailedTest, 5);
    EXPECT_EQ(verdicts[4].Message, "Validate5: Access violation with a tab");
}

TEST(ParallelValidation, AWorkerThatDiesCostsOnlyItsEntry) {
    // 5's workers are killed both times (a catalogue entry's worker ended by a signal is ended
    // from outside, and its entry is tried once more); 6's worker exits with a code of its own.
    const std::vector<int> indices{0, 5, 1, 6, 2, 4};
    const auto verdicts = RunAll(indices, 2, std::chrono::seconds(60));
    ASSERT_EQ(verdicts.size(), indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const bool dies = indices[i] == 5 || indices[i] == 6;
        EXPECT_EQ(verdicts[i].Passed, !dies) << indices[i];
        EXPECT_EQ(verdicts[i].NotJudged, indices[i] == 5) << indices[i];
    }
    EXPECT_EQ(verdicts[1].Message, "not judged: its worker was ended by signal 9 from outside");
    EXPECT_NE(verdicts[3].Message.find("exit code 7"), std::string::npos) << verdicts[3].Message;
}

TEST(ParallelValidation, AnEntryWhoseWorkerWasEndedOnceIsJudgedInAFreshWorker) {
    char folder[] = "/tmp/meridian-killed-once-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string marker = std::string(folder) + "/killed";
    setenv(KilledOnceVariable, marker.c_str(), 1);
    const std::vector<int> indices{0, 13, 1, 2};
    const auto verdicts = RunAll(indices, 2, std::chrono::seconds(60));
    unsetenv(KilledOnceVariable);
    const bool killed = ::access(marker.c_str(), F_OK) == 0;
    ::unlink(marker.c_str());
    ::rmdir(folder);
    // The first worker really was ended, and the entry was judged all the same.
    EXPECT_TRUE(killed);
    ASSERT_EQ(verdicts.size(), indices.size());
    for (const TWorkerVerdict& v : verdicts) {
        EXPECT_TRUE(v.Passed) << v.Index << ": " << v.Message;
        EXPECT_FALSE(v.NotJudged) << v.Index;
    }
}

TEST(ParallelValidation, AWorkerThatDoesNotAnswerInTimeIsEndedAndItsEntryFails) {
    const std::vector<int> indices{7, 0, 1, 2};
    const auto start = std::chrono::steady_clock::now();
    const auto verdicts = RunAll(indices, 2, std::chrono::milliseconds(1500));
    ASSERT_EQ(verdicts.size(), indices.size());
    EXPECT_FALSE(verdicts[0].Passed);
    EXPECT_NE(verdicts[0].Message.find("did not return within 1 seconds"), std::string::npos)
        << verdicts[0].Message;
    for (std::size_t i = 1; i < indices.size(); ++i)
        EXPECT_TRUE(verdicts[i].Passed) << indices[i];
    // The hanging worker was ended, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(ParallelValidation, WhatAWorkerPrintsIsNeitherAnAnswerNorLost) {
    TStderrCapture capture;
    const auto verdicts = RunAll({8, 10, 0, 1}, 3, std::chrono::seconds(60));
    const std::string text = capture.Text();
    ASSERT_EQ(verdicts.size(), 4u);
    for (const TWorkerVerdict& v : verdicts)
        EXPECT_TRUE(v.Passed) << v.Index;
    // The report's two lines stand together, and the stray standard output went to stderr.
    EXPECT_NE(text.find("report of entry 8, line 1\nreport of entry 8, line 2\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("not an answer"), std::string::npos) << text;
}

TEST(ParallelValidation, AProgramThatCannotBeStartedIsAnError) {
    TWorkerCommand missing{"/nonexistent/meridian-worker", {ValidationWorkerSwitch}};
    EXPECT_THROW(ValidateInWorkers(missing, {0, 1}, 2, std::chrono::seconds(5),
                                   [](const TWorkerVerdict&) {}),
                 std::system_error);
}

TEST(ParallelValidation, NumberOfWorkers) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const unsigned cpus = static_cast<unsigned>(CPU_COUNT(&set));

    unsetenv("MERIDIAN_JOBS");
    EXPECT_EQ(ValidationJobs(1000), cpus);
    EXPECT_EQ(ValidationJobs(1), 1u);
    EXPECT_EQ(ValidationJobs(0), 1u);
    EXPECT_EQ(ValidationJobs(75, 3), 3u);
    EXPECT_EQ(ValidationJobs(2, 3), 2u);

    struct {
        const char* Value;
        unsigned Expected;
    } const cases[] = {{"1", 1},
                       {"4", 4},
                       {"500", 75},
                       {"0", std::min(cpus, 75u)},
                       {"-2", std::min(cpus, 75u)},
                       {"four", std::min(cpus, 75u)},
                       {"4097", std::min(cpus, 75u)},
                       {" 3", std::min(cpus, 75u)},
                       {"", std::min(cpus, 75u)}};
    for (const auto& c : cases) {
        setenv("MERIDIAN_JOBS", c.Value, 1);
        EXPECT_EQ(ValidationJobs(75), c.Expected) << "MERIDIAN_JOBS=" << c.Value;
        // A number given by the caller wins over the variable.
        EXPECT_EQ(ValidationJobs(75, 2), 2u) << "MERIDIAN_JOBS=" << c.Value;
    }
    unsetenv("MERIDIAN_JOBS");
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], ValidationWorkerSwitch) == 0)
        return RunValidationWorker(&ScriptedValidation);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

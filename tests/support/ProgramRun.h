// A program run as a child process, for the tests of what only a whole process shows: its output
// and exit code, what it does with signals, pipes, limits and its folder, and what it leaves
// behind.
//
// The child
// - runs Command[0] (a path) with Command as its arguments, in Options.Folder (else the test's
//   own working folder), with the test's environment and Options.Environment on top;
// - has standard input from /dev/null, or from Options.Input (then its end), or a pipe the test
//   writes (Write) and closes (CloseInput); standard output and standard error on pipes of their
//   own, read while the test waits, or both on one pipe in the order they were written
//   (ErrorsIntoOutput), or standard output on a pipe whose reader has gone (OutputReaderGone);
// - runs in a process group of its own (the group's id is its pid), with every signal at its
//   default action, an empty signal mask, no other descriptor of the test open, and dies with the
//   test process (PR_SET_PDEATHSIG: start it from the thread that waits for it);
// - is bounded in wall-clock time: once Options.Limit has passed since the start, any wait kills
//   its whole group and the test fails with a message that names the command and shows what it
//   wrote. Waits with a shorter limit of their own (ReadLine, WaitFor, Wait) just return.
// Whatever the child left in its group after its end is killed when the object goes; a test that
// checks that nothing was left checks before that. The child is reaped only then, after that
// kill: until then its zombie keeps its pid, and so its group's id, from going to another
// process, which the kill would otherwise hit. Its group therefore still shows a member (the
// zombie) after Finish.
//
//   const TRunResult r = RunProgram({MERIDIAN_CLI, "list"});           // start, wait, collect
//   TProgramRun run({MERIDIAN_CLI, "validate"}, {.ErrorsIntoOutput = true});
//   run.WaitFor([](const TRunOutput& O) { return O.Out.find("\n") != std::string::npos; });
//   run.Signal(SIGINT);
//   const TRunResult& r = run.Finish();                                 // and its end
#pragma once

#include "platform/ProcessHelper.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct TRunOptions {
    std::filesystem::path Folder{}; // the working folder; empty: the test's own
    // "NAME=value" sets NAME (in place of the test's value), a bare "NAME" removes it.
    std::vector<std::string> Environment{};
    std::optional<std::string> Input{}; // standard input: this text, then its end
    bool InputOpen = false;             // standard input a pipe that stays open for Write()
    bool ErrorsIntoOutput = false;      // standard error on standard output's pipe (Err stays "")
    bool OutputReaderGone = false;      // standard output a pipe whose reading end is closed
    rlim_t FileSizeLimit = 0;           // > 0: RLIMIT_FSIZE in the child
    std::chrono::seconds Limit{600};    // the wall-clock bound of the whole run
};

// What the child has written so far.
struct TRunOutput {
    std::string Out, Err;
};

// How a run ended and everything it wrote.
struct TRunResult : TRunOutput {
    TChildEnd End{TChildEnd::TimedOut, 0};
    // The exit code, or 128 + the signal as a shell gives it; -1 when its time ran out.
    int ExitCode = -1;
    bool ExitedWith(int Code) const { return End.ExitedWith(Code); }
    bool EndedBySignal(int Signal) const {
        return End.Kind == TChildEnd::Signalled && End.Code == Signal;
    }
    // "exit code 1", "signal 2 (Interrupt)", ...: for failure messages.
    std::string Ending() const { return End.Text(); }
};

class TProgramRun {
public:
    // Starts the child. When it cannot be started (no such program, no such folder) the test
    // fails saying why, and the run has ended with exit code 127.
    explicit TProgramRun(std::vector<std::string> Command, TRunOptions Options = {});
    ~TProgramRun();
    TProgramRun(const TProgramRun&) = delete;
    TProgramRun& operator=(const TProgramRun&) = delete;

    // The child's pid, which is also its process group's id.
    pid_t Pid() const { return FPid; }
    bool Ended() const { return FEnded; }
    // What it has written until the last read.
    const TRunOutput& Output() const { return FResult; }

    // Sends Signal to the child (not its group); nothing once it has ended.
    void Signal(int Signal);
    // Adds Text to what standard input (InputOpen) gets; written while the test waits.
    void Write(std::string_view Text);
    void CloseInput();
    // Closes the reading end of standard output, as `| head -1` does after its line: what the
    // child writes there from now on meets a reader that has gone.
    void CloseOutput();

    // The next line of standard output, without its line feed; the rest of the output once it
    // has ended without one; "" when no line came within Limit.
    std::string ReadLine(std::chrono::milliseconds Limit = std::chrono::seconds(60));
    // Reads until Seen holds for what was written, the output has ended or Limit has passed;
    // whether Seen holds.
    bool WaitFor(const std::function<bool(const TRunOutput&)>& Seen,
                 std::chrono::milliseconds Limit = std::chrono::seconds(120));
    // Waits up to Limit for the child's end (0: looks once); whether it has ended.
    bool Wait(std::chrono::milliseconds Limit);
    // Waits for the end within the run's bound, reads what is left of its output, and gives the
    // result (the same object on every call).
    const TRunResult& Finish();

private:
    // Reads what has come, writes what standard input may take, and reaps the child if it has
    // ended; waits at most until Until for something to happen.
    void Pump(std::chrono::steady_clock::time_point Until);
    // Pump until Done holds or Until passes; kills the run when its bound passes first.
    bool PumpUntil(const std::function<bool()>& Done, std::chrono::steady_clock::time_point Until);
    // Records End; the child stays unreaped (its zombie holding its group's id) until the run goes.
    void RecordEnd(const TChildEnd& End);
    void TimeOut();
    std::string Described() const;

    std::vector<std::string> FCommand;
    std::chrono::seconds FLimit;
    std::chrono::steady_clock::time_point FDeadline;
    pid_t FPid = -1;
    int FIn = -1, FOut = -1, FErr = -1;
    bool FCloseInputWhenWritten = false;
    bool FEnded = false;
    std::string FPendingInput;
    std::size_t FLineStart = 0; // where ReadLine's next line begins in Out
    TRunResult FResult;
};

// Runs Command to its end: TProgramRun(Command, Options).Finish().
TRunResult RunProgram(std::vector<std::string> Command, TRunOptions Options = {});

// Child processes that can neither outlive the program nor stall it.
//
// A child started here (StartChild: another program, normally this one; ForkChild: a copy of
// this process running a function):
// - runs in a process group of its own, so that what its code signals to "its group"
//   (kill(0, ...)) reaches only that group, and a terminal's Ctrl-C reaches only this program,
//   whose signal chain (SignalChain.h) then kills the group; the group is registered with the
//   chain while the child runs;
// - is killed (SIGKILL) when the thread that started it ends, by PR_SET_PDEATHSIG: start
//   children from a thread that outlives them, normally the main thread;
// - has standard input from /dev/null and standard output pointed at its standard error before
//   any code of its own runs, so that nothing that code or a library it loads prints or reads
//   can touch its conversation with the parent;
// - reads what the parent sends on descriptor ChildRequestFd and answers on ChildAnswerFd;
// - has its standard error on a pipe the parent reads (Errors(); the parent must keep reading
//   it, or the child blocks once the pipe is full) or, with CaptureErrors false, on the parent's
//   own standard error;
// - starts with an empty signal mask and no other descriptor of the parent open; a started
//   program with every signal at its default action, a forked copy with this process's
//   handlers except the signal chain's (the fault guard's stay).
// Every wait for it is bounded in wall-clock time (Wait, and the reads of Descriptors.h).
#pragma once

#include "platform/Descriptors.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

constexpr int ChildRequestFd = 3;      // the child's end of what the parent sends (read)
constexpr int ChildAnswerFd = 4;       // the child's end of its answers (write)
constexpr int ChildSharedMemoryFd = 5; // TChildOptions::SharedMemory, when given

struct TChildCommand {
    std::string Program;
    std::vector<std::string> Arguments; // without the program name, which comes first anyway
};

// The running program again: /proc/self/exe, which stays the program that is running even when
// its file is replaced during the run.
TChildCommand SelfChildCommand(std::vector<std::string> Arguments);

// How a child ended.
struct TChildEnd {
    enum TKind { Exited, Signalled, TimedOut, ErrorsCapped };
    TKind Kind = Exited;
    int Code = 0; // the exit code (Exited) or the signal (Signalled)
    bool ExitedWith(int ExitCode) const { return Kind == Exited && Code == ExitCode; }
    // "exit code 0", "signal 6 (Aborted)", "killed after its time limit", "killed after more
    // than 1 MiB on standard error" (a confined child's supervisor ended it for that).
    std::string Text() const;
};

class TChild {
public:
    TChild() = default;
    TChild(TChild&& Other) noexcept;
    TChild& operator=(TChild&& Other) noexcept;
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    // A child still running is killed with its group and reaped.
    ~TChild();

    // True from the start until the child has been reaped.
    bool Running() const { return FPid > 0; }
    pid_t Pid() const { return FPid; }
    // The parent's ends: write requests to Requests() (blocking), read answers from Answers()
    // and standard error from Errors() (both non-blocking). -1 once closed or not captured.
    int Requests() const { return FRequests; }
    int Answers() const { return FAnswers; }
    int Errors() const { return FErrors; }
    // Closing the requests tells a child that reads them until their end that no more come.
    void CloseRequests();
    void CloseAnswers();
    void CloseErrors();

    // Its end if it has ended, without waiting (the child is reaped then).
    std::optional<TChildEnd> Poll();
    // Waits until the child ends or Deadline passes; then its group is killed and the end is
    // TimedOut. Either way the child is reaped, and whatever else is left in its group killed.
    TChildEnd Wait(TDeadline Deadline);
    // Kills the child's group at once and reaps the child; how it ended (normally SIGKILL).
    TChildEnd Kill();

private:
    friend struct TChildStarter;
    // Kills what is left of the ended leader's group, then reaps it.
    TChildEnd Reaped(const TChildEnd& End);
    void CloseAll();

    pid_t FPid = -1;
    int FRequests = -1, FAnswers = -1, FErrors = -1;
    int FReport = -1; // a confined child's supervisor's report
};

struct TChildOptions {
    bool CaptureErrors = true; // standard error on a pipe (Errors()) rather than the parent's
    // A confined child, one that may run an own routine (WorkerNamespaces.h): new user,
    // network, IPC, PID and mount namespaces where the system allows them, otherwise none; in
    // either case Pid() is then its supervisor, a process outside the namespaces that passes the
    // child's standard error on as it arrives, ends it past WorkerErrorsCap bytes (its end is then
    // ErrorsCapped) and ends as the child ends.
    bool Namespaces = false;
    // A descriptor the child gets as ChildSharedMemoryFd (memory shared with it), or -1.
    int SharedMemory = -1;
};

// The end of Leader, a child of this process that leads a process group of its own, seen without
// reaping it: until it is reaped its zombie keeps its pid, and with it the group's id, from
// being given to a new process, so its group can still be killed without hitting a stranger.
// Block: waits for the end; else looks once.
struct TLeaderWait {
    enum TState { Running, Ended, NotAChild } State = Running; // NotAChild: reaped elsewhere
    TChildEnd End{};                                           // when Ended
};
TLeaderWait WaitForLeader(pid_t Leader, bool Block);

// For a Leader whose end WaitForLeader has seen and that nobody has reaped since: kills
// whatever is left in its group, then reaps it. In that order only: once the leader is reaped
// and nothing of its group is left, the id is free, and the next group to get it, another
// program's, would be killed.
void KillGroupThenReap(pid_t Leader);

// Starts Command. Raises std::system_error when the child cannot be created or the program
// cannot be executed (with the reason of execve).
TChild StartChild(const TChildCommand& Command, const TChildOptions& Options = {});

// Forks this process; the child, set up as above and out of this process's signal chain
// (LeaveSignalChain), runs Body and ends with _exit(Body's return value): no atexit handler,
// static destructor or flush of this process's buffered output runs in it. An exception that
// leaves Body ends the child with exit code 70. Fork from a moment when no other thread holds a
// lock the child needs (the allocator's, a stream's): normally a single-threaded program.
TChild ForkChild(const std::function<int()>& Body, const TChildOptions& Options = {});

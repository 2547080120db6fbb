#include "tests/support/ProgramRun.h"

#include "platform/Descriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// After the child's end its output is read until both pipes close, at most this long: a process
// it left behind may hold them open.
constexpr std::chrono::seconds AfterEnd{2};

void CloseFd(int& Fd) {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

// Owns both ends until one is taken out by swapping it with a -1. Whatever is left closes with the
// object, on early returns too.
struct TPipe {
    int Read = -1, Write = -1;
    bool Open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        Read = fds[0];
        Write = fds[1];
        return true;
    }
    ~TPipe() {
        CloseFd(Read);
        CloseFd(Write);
    }
};

// What the child reports on its status pipe when it cannot run the program.
struct TStartError {
    int Stage; // 0: the folder, 1: the program
    int Error;
};

// The test's environment with Changes applied ("NAME=value" sets, "NAME" removes).
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& Changes) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        environment.emplace_back(*variable);
    for (const std::string& change : Changes) {
        const std::string name = change.substr(0, change.find('='));
        environment.erase(std::remove_if(environment.begin(), environment.end(),
                                         [&](const std::string& Variable) {
                                             // The '=' takes part in the comparison, so changing
                                             // HOME leaves HOMEPAGE=x in place.
                                             return Variable.compare(0, name.size() + 1,
                                                                     name + "=") == 0;
                                         }),
                          environment.end());
        if (change.find('=') != std::string::npos)
            environment.push_back(change);
    }
    return environment;
}

// The pointers lead into the strings of Texts, which must stay alive and unchanged while they are
// used. execve finds the end of the list by the closing nullptr.
std::vector<char*> Pointers(std::vector<std::string>& Texts) {
    std::vector<char*> pointers;
    for (std::string& text : Texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The child's side between fork and exec: async-signal-safe calls only.
[[noreturn]] void RunChild(pid_t Parent, int In, int Out, int Err, int Status, const char* Folder,
                           rlim_t FileSizeLimit, char* const* Argv, char* const* Envp) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != Parent) // the test ended before the death signal was set up
        ::_exit(127);
    // Out of the way of 0 .. 2 first (a test process without standard input gets a pipe there),
    // so that no dup2 overwrites a descriptor still needed.
    const int in = ::fcntl(In, F_DUPFD, 10), out = ::fcntl(Out, F_DUPFD, 10),
              err = ::fcntl(Err, F_DUPFD, 10), status = ::fcntl(Status, F_DUPFD_CLOEXEC, 10);
    if (in < 0 || out < 0 || err < 0 || status < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0)
        ::_exit(127);
    // Marked rather than closed, because status is still needed to report a failed exec; a
    // successful exec closes it, which the parent sees as the end of the pipe. The loop stands in
    // where close_range or this flag is not supported.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = 3; fd < 65536; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    TStartError failure{0, 0};
    if (*Folder != '\0' && ::chdir(Folder) != 0) {
        failure.Error = errno;
    } else {
        if (FileSizeLimit > 0) {
            const rlimit limit{FileSizeLimit, FileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // exec resets handlers by itself but keeps ignored signals ignored, hence the default
        // actions here. They are set before the mask is cleared, so a signal pending by then does
        // not run one of the test's handlers.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        for (int s = 1; s < NSIG; ++s)
            if (s != SIGKILL && s != SIGSTOP)
                ::sigaction(s, &action, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(Argv[0], Argv, Envp);
        failure = TStartError{1, errno};
    }
    WriteAll(status, &failure, sizeof failure);
    ::_exit(127);
}

// Appends to Buffer one read of what Fd (non-blocking) has; false once its writers are all gone.
// One read, not all there is: a child that keeps writing cannot keep the test reading.
bool ReadOnce(int Fd, std::string& Buffer) {
    char chunk[65536];
    ssize_t n;
    while ((n = ::read(Fd, chunk, sizeof chunk)) < 0 && errno == EINTR) {
    }
    if (n > 0)
        Buffer.append(chunk, static_cast<std::size_t>(n));
    // Nothing to read at the moment counts as still open. End of file and other errors give false,
    // on which Pump closes the descriptor.
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

// write() with SIGPIPE kept from the test process: a reader that has gone gives EPIPE.
ssize_t WriteWithoutSigpipe(int Fd, const std::string& Data) {
    sigset_t sigpipe, previous, pending;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe, &previous);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t n;
    while ((n = ::write(Fd, Data.data(), Data.size())) < 0 && errno == EINTR) {
    }
    const int error = errno;
    // The failed write has left a SIGPIPE pending on this thread. It is taken out without waiting,
    // or restoring the mask would deliver it; one that was pending before the write is left alone.
    if (n < 0 && error == EPIPE && !wasPending) {
        const timespec now{0, 0};
        sigtimedwait(&sigpipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return n;
}

} // namespace

TProgramRun::TProgramRun(std::vector<std::string> Command, TRunOptions Options)
    : FCommand(std::move(Command)), FLimit(Options.Limit),
      FDeadline(TClock::now() + Options.Limit) {
    // Everything the child needs is made before the fork: it may not allocate.
    std::vector<std::string> arguments = FCommand;
    std::vector<std::string> environment = EnvironmentWith(Options.Environment);
    const std::vector<char*> argv = Pointers(arguments), envp = Pointers(environment);
    const std::string folder = Options.Folder.string();

    TPipe in, out, err, status;
    const bool inputPipe = Options.Input.has_value() || Options.InputOpen;
    int devNull = -1;
    if (!inputPipe)
        devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if ((inputPipe ? !in.Open() : devNull < 0) || !out.Open() ||
        (!Options.ErrorsIntoOutput && !err.Open()) || !status.Open()) {
        ADD_FAILURE() << "cannot set up the pipes for " << Described() << ": "
                      << std::strerror(errno);
        CloseFd(devNull);
        FEnded = true;
        FResult.End = TChildEnd{TChildEnd::Exited, 127};
        FResult.ExitCode = 127;
        return;
    }
    if (Options.OutputReaderGone)
        CloseFd(out.Read);
    const int childIn = inputPipe ? in.Read : devNull;
    const int childErr = Options.ErrorsIntoOutput ? out.Write : err.Write;

    const pid_t parent = ::getpid();
    sigset_t all, previous;
    sigfillset(&all);
    // Blocked across the fork, so that the child never runs one of the test's handlers.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    FPid = ::fork();
    if (FPid == 0)
        RunChild(parent, childIn, out.Write, childErr, status.Write, folder.c_str(),
                 Options.FileSizeLimit, argv.data(), envp.data());
    const int forkError = errno;
    if (FPid > 0)
        ::setpgid(FPid, FPid); // also here, so the group exists whichever runs first
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    CloseFd(devNull);
    if (FPid < 0) {
        ADD_FAILURE() << "cannot start " << Described() << ": " << std::strerror(forkError);
        FEnded = true;
        FResult.End = TChildEnd{TChildEnd::Exited, 127};
        FResult.ExitCode = 127;
        return;
    }

    std::swap(FIn, in.Write);
    std::swap(FOut, out.Read);
    std::swap(FErr, err.Read);
    for (int fd : {FIn, FOut, FErr})
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
    FPendingInput = Options.Input.value_or("");
    FCloseInputWhenWritten = !Options.InputOpen;
    if (FCloseInputWhenWritten && FPendingInput.empty())
        CloseFd(FIn);

    // The status pipe closes at the exec, or brings why the child could not run the program.
    CloseFd(status.Write);
    TStartError failure{};
    if (ReadAllBefore(status.Read, &failure, sizeof failure,
                      DeadlineIn(std::chrono::seconds(30))) == TReadStatus::Done) {
        RecordEnd(WaitForLeader(FPid, true).End);
        ADD_FAILURE() << "cannot start " << Described() << ": "
                      << (failure.Stage == 0 ? "cannot change to folder " + folder + ": " : "")
                      << std::strerror(failure.Error);
    }
}

TProgramRun::~TProgramRun() {
    if (FPid > 0) {
        // The child is not reaped before this, so its group's id is still its own: what it left
        // behind goes too, and only then is it reaped. (Unless a test reaped it itself; then
        // the id may be another's and nothing is killed.)
        if (!FEnded) {
            ::kill(-FPid, SIGKILL);
            ::kill(FPid, SIGKILL);
        }
        if (WaitForLeader(FPid, true).State == TLeaderWait::Ended)
            KillGroupThenReap(FPid);
    }
    for (int* fd : {&FIn, &FOut, &FErr})
        CloseFd(*fd);
}

void TProgramRun::Signal(int Signal) {
    if (FPid > 0 && !FEnded)
        ::kill(FPid, Signal);
}

void TProgramRun::Write(std::string_view Text) {
    if (FIn < 0) {
        ADD_FAILURE() << "standard input of " << Described() << " is not open for writing";
        return;
    }
    FPendingInput.append(Text);
    // One round without waiting: what the pipe does not take now stays in FPendingInput for the
    // next wait.
    Pump(TClock::now());
}

void TProgramRun::CloseInput() {
    if (FPendingInput.empty())
        CloseFd(FIn);
    else
        FCloseInputWhenWritten = true;
}

void TProgramRun::CloseOutput() {
    CloseFd(FOut);
}

void TProgramRun::RecordEnd(const TChildEnd& End) {
    FEnded = true;
    FResult.End = End;
    FResult.ExitCode = End.Kind == TChildEnd::Signalled ? 128 + End.Code : End.Code;
}

void TProgramRun::Pump(TClock::time_point Until) {
    const auto reap = [this] {
        if (FEnded)
            return;
        const TLeaderWait wait = WaitForLeader(FPid, false);
        if (wait.State == TLeaderWait::Ended) {
            RecordEnd(wait.End);
        } else if (wait.State == TLeaderWait::NotAChild) {
            FEnded = true;
            ADD_FAILURE() << Described() << " was reaped by someone else: its end is unknown";
        }
    };
    reap();
    pollfd wanted[3];
    nfds_t count = 0;
    for (int fd : {FOut, FErr})
        if (fd >= 0)
            wanted[count++] = pollfd{fd, POLLIN, 0};
    if (FIn >= 0 && !FPendingInput.empty())
        wanted[count++] = pollfd{FIn, POLLOUT, 0};
    if (count == 0 && FEnded)
        return;
    // While the child runs, its end is looked for at least every 10 ms: a process it started
    // may hold its pipes open after it.
    auto wait = std::max(Until - TClock::now(), TClock::duration::zero());
    if (!FEnded)
        wait = std::min<TClock::duration>(wait, std::chrono::milliseconds(10));
    const int timeout =
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
    if (::poll(wanted, count, timeout) > 0) {
        for (nfds_t i = 0; i < count; ++i) {
            if (wanted[i].revents == 0)
                continue;
            if (wanted[i].fd == FIn) {
                const ssize_t n = WriteWithoutSigpipe(FIn, FPendingInput);
                if (n > 0)
                    FPendingInput.erase(0, static_cast<std::size_t>(n));
                else if (errno != EAGAIN && errno != EWOULDBLOCK)
                    FPendingInput.clear(); // its reader has gone
                if (FPendingInput.empty() && FCloseInputWhenWritten)
                    CloseFd(FIn);
            } else if (wanted[i].fd == FOut) {
                if (!ReadOnce(FOut, FResult.Out))
                    CloseFd(FOut);
            } else if (!ReadOnce(FErr, FResult.Err)) {
                CloseFd(FErr);
            }
        }
    }
    reap();
}

bool TProgramRun::PumpUntil(const std::function<bool()>& Done, TClock::time_point Until) {
    for (;;) {
        if (Done())
            return true;
        if (FEnded && FOut < 0 && FErr < 0)
            return false; // nothing more can come
        const auto now = TClock::now();
        // The run's bound matters while the child is alive; after its end just Until limits the
        // reading. TimeOut sets FEnded, so a Done that asks for the end holds afterwards.
        if (!FEnded && now >= FDeadline) {
            TimeOut();
            return Done();
        }
        if (now >= Until)
            return false;
        Pump(FEnded ? Until : std::min(Until, FDeadline));
    }
}

void TProgramRun::TimeOut() {
    ::kill(-FPid, SIGKILL);
    ::kill(FPid, SIGKILL);
    WaitForLeader(FPid, true); // reaped when the run goes
    FEnded = true;
    FResult.End = TChildEnd{TChildEnd::TimedOut, 0};
    FResult.ExitCode = -1;
    PumpUntil([this] { return FOut < 0 && FErr < 0; }, TClock::now() + AfterEnd);
    ADD_FAILURE() << Described() << " did not end within " << FLimit.count()
                  << " seconds of wall-clock time: its process group was killed.\n"
                  << "Its standard output:\n"
                  << FResult.Out << "\nIts standard error:\n"
                  << FResult.Err;
}

std::string TProgramRun::ReadLine(std::chrono::milliseconds Limit) {
    const auto complete = [this] {
        return FResult.Out.find('\n', FLineStart) != std::string::npos;
    };
    PumpUntil([&] { return complete() || FOut < 0; }, TClock::now() + Limit);
    const std::size_t end = FResult.Out.find('\n', FLineStart);
    // FLineStart stays where it is, so a half-read line is returned whole by a later call.
    if (end == std::string::npos && FOut >= 0)
        return ""; // no whole line yet
    // With Out "a\nbc" the first call returns "a" and moves FLineStart to 2. Once the output has
    // ended, the next returns "bc" and moves it to 4, the size, from where further calls give "".
    const std::size_t stop = end == std::string::npos ? FResult.Out.size() : end;
    std::string line = FResult.Out.substr(FLineStart, stop - FLineStart);
    FLineStart = end == std::string::npos ? stop : end + 1;
    return line;
}

bool TProgramRun::WaitFor(const std::function<bool(const TRunOutput&)>& Seen,
                          std::chrono::milliseconds Limit) {
    return PumpUntil([&] { return Seen(FResult); }, TClock::now() + Limit);
}

bool TProgramRun::Wait(std::chrono::milliseconds Limit) {
    const auto until = TClock::now() + Limit;
    // PumpUntil gives up before its first Pump when Until has already passed, so a limit of 0
    // needs this round to notice the end.
    if (Limit.count() == 0)
        Pump(until);
    return PumpUntil([this] { return FEnded; }, until);
}

const TRunResult& TProgramRun::Finish() {
    // Standard input is not closed before the child's end: a child that reads an input left open
    // runs until the bound unless CloseInput was called. A repeated call finds everything ended
    // and closed and returns at once.
    PumpUntil([this] { return FEnded; }, FDeadline);
    PumpUntil([this] { return FOut < 0 && FErr < 0; }, TClock::now() + AfterEnd);
    for (int* fd : {&FIn, &FOut, &FErr})
        CloseFd(*fd);
    return FResult;
}

std::string TProgramRun::Described() const {
    std::string text;
    for (const std::string& argument : FCommand)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

TRunResult RunProgram(std::vector<std::string> Command, TRunOptions Options) {
    // The result is copied out before run is destroyed, which then kills what the child left in
    // its group.
    TProgramRun run(std::move(Command), std::move(Options));
    return run.Finish();
}

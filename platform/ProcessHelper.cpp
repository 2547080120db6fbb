#include "platform/ProcessHelper.h"

#include "platform/SignalChain.h"
#include "platform/WorkerNamespaces.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

[[noreturn]] void RaiseSystemError(int Error, const std::string& What) {
    throw std::system_error(Error, std::generic_category(), What);
}

void CloseFd(int& Fd) {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

// Every signal that can be changed back to its default action, in the child before it runs
// anything (async-signal-safe).
void DefaultAllSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP)
            sigaction(s, &action, nullptr);
}

// Marks (Exec) or closes every descriptor from First on; async-signal-safe.
void CloseFrom(int First, bool OnExec) {
    if (::close_range(static_cast<unsigned>(First), ~0U, OnExec ? CLOSE_RANGE_CLOEXEC : 0) == 0)
        return;
    for (int fd = First; fd < 65536; ++fd)
        OnExec ? ::fcntl(fd, F_SETFD, FD_CLOEXEC) : ::close(fd);
}

// How a confined child starts (WorkerNamespaces.h): the user and group it maps to themselves in
// namespaces of its own, and its supervisor's part.
struct TConfinement {
    uid_t Uid;
    gid_t Gid;
    TWorkerStart Start;
};

// The child's side between fork and its own code. Only async-signal-safe calls: the parent may
// have had other threads, whose locks the child inherits in whatever state they were.
void SetUpChild(pid_t Parent, int DevNull, int Requests, int Answers, int Errors, int Shared,
                bool Exec, const TConfinement* Confinement) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != Parent) // the parent ended before the death signal was set up
        ::_exit(127);
    if (Confinement != nullptr) {
        if (Confinement->Start.Namespaces &&
            EnterWorkerNamespaces(Confinement->Uid, Confinement->Gid) != 0)
            ::_exit(127);
        int workerErrors = -1;
        if (EnterConfinedWorker(Confinement->Start, &workerErrors) != 0)
            ::_exit(127);
        Errors = workerErrors; // the supervisor passes it on
    }
    // Out of the way of 0 .. 4 first, so that no dup2 below overwrites a descriptor still needed.
    const int devNull = ::fcntl(DevNull, F_DUPFD, 10);
    const int requests = ::fcntl(Requests, F_DUPFD, 10);
    const int answers = ::fcntl(Answers, F_DUPFD, 10);
    const int errors = ::fcntl(Errors, F_DUPFD, 10);
    const int shared = Shared < 0 ? -1 : ::fcntl(Shared, F_DUPFD, 10);
    if (devNull < 0 || requests < 0 || answers < 0 || errors < 0 || (Shared >= 0 && shared < 0))
        ::_exit(127);
    if (::dup2(devNull, 0) < 0 || ::dup2(errors, 1) < 0 || ::dup2(errors, 2) < 0 ||
        ::dup2(requests, ChildRequestFd) < 0 || ::dup2(answers, ChildAnswerFd) < 0 ||
        (shared >= 0 && ::dup2(shared, ChildSharedMemoryFd) < 0))
        ::_exit(127);
    CloseFrom(shared >= 0 ? ChildSharedMemoryFd + 1 : ChildAnswerFd + 1, Exec);
    // A new program starts from the default actions, whatever this one ignored; a forked copy
    // keeps the handlers it relies on (the fault guard's) but leaves the signal chain.
    if (Exec)
        DefaultAllSignals();
    else
        LeaveSignalChain();
}

struct TPipe {
    int Read = -1, Write = -1;
    void Open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            RaiseSystemError(errno, "cannot create a pipe for a child process");
        Read = fds[0];
        Write = fds[1];
    }
    ~TPipe() {
        CloseFd(Read);
        CloseFd(Write);
    }
};

// Blocks every signal for the calling thread while a child is forked and registered, so that
// the child never runs a handler of the parent's and the chain never misses the new group.
class TAllSignalsBlocked {
public:
    TAllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &FPrevious);
    }
    ~TAllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr); }
    TAllSignalsBlocked(const TAllSignalsBlocked&) = delete;
    TAllSignalsBlocked& operator=(const TAllSignalsBlocked&) = delete;

private:
    sigset_t FPrevious;
};

} // namespace

struct TChildStarter {
    static TChild Start(const TChildCommand* Command, const std::function<int()>* Body,
                        const TChildOptions& Options) {
        // Everything the child needs is made before the fork: it may not allocate.
        std::vector<char*> argv;
        if (Command) {
            argv.push_back(const_cast<char*>(Command->Program.c_str()));
            for (const std::string& a : Command->Arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
        }
        const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull < 0)
            RaiseSystemError(errno, "cannot open /dev/null for a child process");
        TPipe requests, answers, errors, status, report;
        try {
            requests.Open();
            answers.Open();
            if (Options.CaptureErrors)
                errors.Open();
            if (Command)
                status.Open();
            if (Options.Namespaces)
                report.Open();
        } catch (...) {
            ::close(devNull);
            throw;
        }
        const int childErrors = Options.CaptureErrors ? errors.Write : 2;
        const pid_t parent = ::getpid();
        const bool namespaces = Options.Namespaces && WorkerNamespacesAvailable();
        const TConfinement confinement{
            ::getuid(), ::getgid(),
            TWorkerStart{namespaces, namespaces ? PrepareWorkerMounts() : nullptr, childErrors,
                         report.Write, WorkerRecordPrefix(), WorkerRecordFile().c_str()}};
        // A started confined worker learns from its environment that its supervisor keeps its
        // records (InSupervisedWorker).
        std::vector<char*> environment;
        if (Command && Options.Namespaces) {
            const std::string name = "MERIDIAN_SUPERVISED_WORKER=";
            for (char** entry = environ; *entry != nullptr; ++entry)
                if (std::strncmp(*entry, name.c_str(), name.size()) != 0)
                    environment.push_back(*entry);
            environment.push_back(const_cast<char*>(SupervisedWorkerEnvironment));
            environment.push_back(nullptr);
        }
        char** const childEnvironment = environment.empty() ? environ : environment.data();

        TChild child;
        {
            TAllSignalsBlocked blocked;
            const pid_t pid = ::fork();
            if (pid < 0) {
                const int error = errno;
                ::close(devNull);
                RaiseSystemError(error, "cannot start a child process");
            }
            if (pid == 0) {
                SetUpChild(parent, devNull, requests.Read, answers.Write, childErrors,
                           Options.SharedMemory, Command != nullptr,
                           Options.Namespaces ? &confinement : nullptr);
                sigset_t none;
                sigemptyset(&none);
                if (Command) {
                    // The status pipe closes on exec; before that it carries execve's error.
                    const int statusFd = ::fcntl(status.Write, F_DUPFD_CLOEXEC, 10);
                    sigprocmask(SIG_SETMASK, &none, nullptr);
                    ::execve(argv[0], argv.data(), childEnvironment);
                    const int error = errno;
                    WriteAll(statusFd, &error, sizeof error);
                    ::_exit(127);
                }
                sigprocmask(SIG_SETMASK, &none, nullptr);
                int code = 70;
                try {
                    code = (*Body)();
                } catch (...) {
                }
                ::_exit(code);
            }
            ::setpgid(pid, pid); // also here, so the group exists whichever runs first
            AddChildGroup(pid);
            child.FPid = pid;
        }
        ::close(devNull);
        child.FRequests = requests.Write;
        requests.Write = -1;
        child.FAnswers = answers.Read;
        answers.Read = -1;
        ::fcntl(child.FAnswers, F_SETFL, O_NONBLOCK);
        if (Options.CaptureErrors) {
            child.FErrors = errors.Read;
            errors.Read = -1;
            ::fcntl(child.FErrors, F_SETFL, O_NONBLOCK);
        }
        if (Options.Namespaces) {
            CloseFd(report.Write);
            child.FReport = report.Read;
            report.Read = -1;
            ::fcntl(child.FReport, F_SETFL, O_NONBLOCK);
        }
        if (Command) {
            CloseFd(status.Write);
            int error = 0;
            // Ends at once when execve succeeds (the pipe closes) or fails (its error arrives);
            // the bound only guards against a child stopped before either.
            if (ReadAllBefore(status.Read, &error, sizeof error,
                              DeadlineIn(std::chrono::seconds(30))) == TReadStatus::Done) {
                child.Wait(DeadlineIn(std::chrono::seconds(5)));
                RaiseSystemError(error, "cannot start " + Command->Program);
            }
        }
        return child;
    }
};

TChildCommand SelfChildCommand(std::vector<std::string> Arguments) {
    return TChildCommand{"/proc/self/exe", std::move(Arguments)};
}

std::string TChildEnd::Text() const {
    switch (Kind) {
    case Exited:
        return "exit code " + std::to_string(Code);
    case Signalled:
        return "signal " + std::to_string(Code) + " (" + ::strsignal(Code) + ")";
    case ErrorsCapped:
        return "killed after more than " + std::to_string(WorkerErrorsCap >> 20) +
               " MiB on standard error";
    case TimedOut:
        break;
    }
    return "killed after its time limit";
}

TChild::TChild(TChild&& Other) noexcept
    : FPid(Other.FPid), FRequests(Other.FRequests), FAnswers(Other.FAnswers),
      FErrors(Other.FErrors), FReport(Other.FReport) {
    Other.FPid = -1;
    Other.FRequests = Other.FAnswers = Other.FErrors = Other.FReport = -1;
}

TChild& TChild::operator=(TChild&& Other) noexcept {
    if (this != &Other) {
        if (Running())
            Kill();
        CloseAll();
        FPid = Other.FPid;
        FRequests = Other.FRequests;
        FAnswers = Other.FAnswers;
        FErrors = Other.FErrors;
        FReport = Other.FReport;
        Other.FPid = -1;
        Other.FRequests = Other.FAnswers = Other.FErrors = Other.FReport = -1;
    }
    return *this;
}

TChild::~TChild() {
    if (Running())
        Kill();
    CloseAll();
}

void TChild::CloseRequests() {
    CloseFd(FRequests);
}
void TChild::CloseAnswers() {
    CloseFd(FAnswers);
}
void TChild::CloseErrors() {
    CloseFd(FErrors);
}
void TChild::CloseAll() {
    CloseFd(FRequests);
    CloseFd(FAnswers);
    CloseFd(FErrors);
    CloseFd(FReport);
}

TLeaderWait WaitForLeader(pid_t Leader, bool Block) {
    siginfo_t info{};
    const int options = WEXITED | WNOWAIT | (Block ? 0 : WNOHANG);
    int got;
    while ((got = ::waitid(P_PID, static_cast<id_t>(Leader), &info, options)) < 0 &&
           errno == EINTR) {
    }
    if (got < 0)
        return TLeaderWait{TLeaderWait::NotAChild, {}};
    if (info.si_pid != Leader) // WNOHANG and still running
        return TLeaderWait{};
    TLeaderWait wait{TLeaderWait::Ended, {}};
    if (info.si_code == CLD_EXITED) {
        wait.End = TChildEnd{TChildEnd::Exited, info.si_status};
    } else {
        wait.End = TChildEnd{TChildEnd::Signalled, info.si_status};
    }
    return wait;
}

void KillGroupThenReap(pid_t Leader) {
    ::kill(-Leader, SIGKILL);
    int status;
    while (::waitpid(Leader, &status, 0) < 0 && errno == EINTR) {
    }
}

TChildEnd TChild::Reaped(const TChildEnd& End) {
    // Out of the signal chain's table before the id can be free, so that its handler never
    // kills a group of that id after this.
    RemoveChildGroup(FPid);
    KillGroupThenReap(FPid);
    FPid = -1;
    // A supervisor that killed its worker for its standard error said so before it ended.
    char mark = 0;
    if (FReport >= 0 && ::read(FReport, &mark, 1) == 1 && mark == ErrorsCappedMark)
        return TChildEnd{TChildEnd::ErrorsCapped, 0};
    return End;
}

std::optional<TChildEnd> TChild::Poll() {
    if (!Running())
        return std::nullopt;
    const TLeaderWait wait = WaitForLeader(FPid, false);
    if (wait.State == TLeaderWait::Ended)
        return Reaped(wait.End);
    if (wait.State == TLeaderWait::NotAChild) { // reaped elsewhere: its group is not ours to kill
        RemoveChildGroup(FPid);
        FPid = -1;
        return TChildEnd{TChildEnd::Exited, 0};
    }
    return std::nullopt;
}

TChildEnd TChild::Wait(TDeadline Deadline) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (!Running())
            return TChildEnd{};
        if (std::optional<TChildEnd> end = Poll())
            return *end;
        const auto now = std::chrono::steady_clock::now();
        if (now >= Deadline) {
            Kill();
            return TChildEnd{TChildEnd::TimedOut, 0};
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, Deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

TChildEnd TChild::Kill() {
    if (!Running())
        return TChildEnd{};
    // The leader is not reaped yet, so the group's id is still its own.
    ::kill(-FPid, SIGKILL);
    ::kill(FPid, SIGKILL); // in case it left its group
    const TLeaderWait wait = WaitForLeader(FPid, true);
    if (wait.State != TLeaderWait::Ended) {
        RemoveChildGroup(FPid);
        FPid = -1;
        return TChildEnd{TChildEnd::Signalled, SIGKILL};
    }
    return Reaped(wait.End);
}

TChild StartChild(const TChildCommand& Command, const TChildOptions& Options) {
    return TChildStarter::Start(&Command, nullptr, Options);
}

TChild ForkChild(const std::function<int()>& Body, const TChildOptions& Options) {
    return TChildStarter::Start(nullptr, &Body, Options);
}

#include "platform/WorkerNamespaces.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

int Availability = 0; // 0 not yet tried, 1 available, -1 not
int RefusedError = 0;

// Writes Text whole to the file Path (async-signal-safe); false when that fails.
bool WriteFile(const char* Path, const char* Text) {
    const int fd = ::open(Path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::size_t length = std::strlen(Text);
    const bool whole = ::write(fd, Text, length) == static_cast<ssize_t>(length);
    ::close(fd);
    return whole;
}

// "ID ID 1\n" (async-signal-safe).
void MapLine(char* Text, unsigned Id) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + Id % 10);
        Id /= 10;
    } while (Id != 0);
    char* p = Text;
    for (int copy = 0; copy < 2; ++copy) {
        for (int i = n - 1; i >= 0; --i)
            *p++ = digits[i];
        *p++ = ' ';
    }
    *p++ = '1';
    *p++ = '\n';
    *p = 0;
}

} // namespace

int EnterWorkerNamespaces(uid_t Uid, gid_t Gid) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWIPC) != 0)
        return errno;
    char line[32];
    MapLine(line, static_cast<unsigned>(Uid));
    if (!WriteFile("/proc/self/uid_map", line))
        return errno != 0 ? errno : EIO;
    // An unprivileged process may map its group only once supplementary groups are refused.
    WriteFile("/proc/self/setgroups", "deny");
    MapLine(line, static_cast<unsigned>(Gid));
    if (!WriteFile("/proc/self/gid_map", line))
        return errno != 0 ? errno : EIO;
    return 0;
}

namespace {

// Closes every descriptor but Keep (async-signal-safe).
void CloseAllBut(int Keep) {
    if (Keep > 0)
        ::close_range(0, static_cast<unsigned>(Keep - 1), 0);
    ::close_range(static_cast<unsigned>(Keep + 1), ~0U, 0);
}

// Waits for Child, going on after interruptions; its status.
int WaitFor(pid_t Child) {
    int status = 0;
    while (::waitpid(Child, &status, 0) < 0)
        if (errno != EINTR)
            return 0;
    return status;
}

} // namespace

int EnterWorkerPidNamespace() {
    int relay[2];
    if (::pipe2(relay, O_CLOEXEC) != 0)
        return errno;
    if (::unshare(CLONE_NEWPID) != 0)
        return errno;
    const pid_t init = ::fork();
    if (init < 0)
        return errno;
    if (init > 0) {
        // Outside the namespace: ends as the worker ended, as its init reports it.
        CloseAllBut(relay[0]);
        const int initStatus = WaitFor(init);
        int status = initStatus;
        if (::read(relay[0], &status, sizeof status) != static_cast<ssize_t>(sizeof status))
            status = initStatus;
        if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_handler = SIG_DFL;
            ::sigaction(signal, &action, nullptr);
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, signal);
            ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
            ::kill(::getpid(), signal);
            ::_exit(128 + signal);
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
    }
    // The namespace's init: it reaps whatever ends in it and reports the worker's end. Signals
    // from inside the namespace do not reach it, since it has no handler.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP)
            ::sigaction(s, &action, nullptr);
    ::close(relay[0]);
    const pid_t worker = ::fork();
    if (worker < 0)
        ::_exit(127);
    if (worker > 0) {
        CloseAllBut(relay[1]);
        int status = 0;
        for (;;) {
            const pid_t ended = ::waitpid(-1, &status, 0);
            if (ended == worker)
                break;
            if (ended < 0 && errno != EINTR)
                ::_exit(127);
        }
        ssize_t ignored = ::write(relay[1], &status, sizeof status);
        (void)ignored;
        ::_exit(0);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(relay[1]);
    return 0;
}

std::string WorkerNamespacesMissing() {
    return std::string("user namespaces are not available (") + std::strerror(RefusedError) +
           "): own routines run confined by the system-call filter alone";
}

bool WorkerNamespacesAvailable() {
    if (Availability != 0)
        return Availability > 0;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t pid = ::fork();
    int status = 0;
    if (pid == 0)
        ::_exit(EnterWorkerNamespaces(uid, gid) & 0xFF);
    if (pid > 0) {
        // The child makes a few system calls; the bound only guards against one that stalls.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        pid_t got;
        while ((got = ::waitpid(pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (got == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        RefusedError = WIFEXITED(status) ? WEXITSTATUS(status) : ETIMEDOUT;
    } else {
        RefusedError = errno;
    }
    Availability = RefusedError == 0 ? 1 : -1;
    if (Availability < 0)
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
                     WorkerNamespacesMissing().c_str());
    return Availability > 0;
}

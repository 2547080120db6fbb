#include "tests/support/PidNamespace.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <linux/sched.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int WaitFor(pid_t Pid) {
    int status = 0;
    while (::waitpid(Pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

} // namespace

int RunInOwnPidNamespace(const std::function<int()>& Body) {
    const pid_t outer = ::fork();
    if (outer < 0)
        return -1;
    if (outer == 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0)
            ::_exit(126);
        // The namespace's first process is the next child of this one.
        const pid_t first = ::fork();
        if (first < 0)
            ::_exit(126);
        if (first == 0) {
            int value = 127;
            try {
                value = Body();
            } catch (...) {
            }
            ::_exit(value);
        }
        const int status = WaitFor(first);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
    }
    const int status = WaitFor(outer);
    if (!WIFEXITED(status))
        return 127;
    return WEXITSTATUS(status) == 126 ? -1 : WEXITSTATUS(status);
}

namespace {

// clone3 in the memory of this process (cheap: nothing is copied), so that a pid is taken within
// microseconds of being freed. The new process runs only the instructions here: it makes itself
// a group leader and waits for signals for good, touching no memory, not even the stack.
long CloneWaitingLeader(clone_args* Arguments) {
    long result;
    asm volatile("int $0x80\n\t"
                 "testl %%eax, %%eax\n\t"
                 "jnz 1f\n\t"
                 "movl %[setpgid], %%eax\n\t"
                 "xorl %%ebx, %%ebx\n\t"
                 "xorl %%ecx, %%ecx\n\t"
                 "int $0x80\n"
                 "2:\n\t"
                 "movl %[pause], %%eax\n\t"
                 "int $0x80\n\t"
                 "jmp 2b\n"
                 "1:"
                 : "=a"(result)
                 : "a"(SYS_clone3), "b"(Arguments),
                   "c"(sizeof *Arguments), [setpgid] "i"(SYS_setpgid), [pause] "i"(SYS_pause)
                 : "memory", "cc");
    return result;
}

// Its stack, which it never uses but clone3 wants beside shared memory.
alignas(16) char WaitingLeaderStack[4096];

} // namespace

pid_t StartProcessWithPid(pid_t Pid) {
    pid_t wanted[1] = {Pid};
    clone_args args{};
    args.flags = CLONE_VM;
    args.exit_signal = SIGCHLD;
    args.stack = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(WaitingLeaderStack));
    args.stack_size = sizeof WaitingLeaderStack;
    args.set_tid = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(wanted));
    args.set_tid_size = 1;
    const long got = CloneWaitingLeader(&args);
    if (got < 0) {
        errno = static_cast<int>(-got);
        return -1;
    }
    const pid_t pid = static_cast<pid_t>(got);
    ::setpgid(pid, pid); // also here, so the group exists when this returns
    return pid;
}

int EndProcessWithPid(pid_t Pid) {
    ::kill(Pid, SIGTERM);
    const int status = WaitFor(Pid);
    return status >= 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

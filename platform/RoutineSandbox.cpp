#include "platform/RoutineSandbox.h"
#include "platform/SignalSafeText.h"

#include "platform/FaultGuard.h"

#include <seccomp.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

const char* const NoSandboxSwitch = "--no-sandbox";
const char* const RefusedCallText = "made a system call a routine may not make: ";

namespace {

bool SandboxOn = true;
bool Confined = false;

// What the SIGSYS handler needs, made before the filter is loaded: it may not allocate.
char Who[96];
std::vector<const char*> CallNames; // by number on i386; null where libseccomp knows none

// A refused call: the routine's failure, named. Inside a guarded region the region ends as a
// fault with this message; outside, the process says it on standard error and ends by SIGSYS
// (blocked, the next refused call's SIGSYS takes its default action).
void RefusedCall(int Signal, siginfo_t* Info, void*) {
    char text[128];
    text[0] = 0;
    AppendSignalSafe(text, sizeof text, Who);
    AppendSignalSafe(text, sizeof text, " ");
    AppendSignalSafe(text, sizeof text, RefusedCallText);
    const int call = Info->si_syscall;
    if (call >= 0 && static_cast<std::size_t>(call) < CallNames.size() && CallNames[call])
        AppendSignalSafe(text, sizeof text, CallNames[call]);
    else {
        AppendSignalSafe(text, sizeof text, "system call ");
        AppendSignalSafe(text, sizeof text, static_cast<unsigned>(call));
    }
    LeaveGuardedRegion(Signal, Info->si_call_addr, text);
    AppendSignalSafe(text, sizeof text, "\n");
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
    sigset_t sys;
    sigemptyset(&sys);
    sigaddset(&sys, SIGSYS);
    sigprocmask(SIG_BLOCK, &sys, nullptr);
    ::syscall(SYS_prctl, PR_GET_DUMPABLE, 0, 0, 0, 0);
    ::_exit(128 + SIGSYS);
}

struct TFilter {
    scmp_filter_ctx Context = nullptr;
    ~TFilter() {
        if (Context != nullptr)
            seccomp_release(Context);
    }
};

// Adds an allowing rule; a call this system does not know on i386 cannot be made, so a rule
// libseccomp refuses for that reason is left out.
void Allow(scmp_filter_ctx Context, int Call, std::vector<scmp_arg_cmp> Conditions = {}) {
    if (Call < 0)
        return;
    const int rc = seccomp_rule_add_array(
        Context, SCMP_ACT_ALLOW, Call, static_cast<unsigned>(Conditions.size()), Conditions.data());
    if (rc != 0 && rc != -EDOM && rc != -EEXIST)
        throw std::runtime_error(std::string("cannot build the system-call filter: ") +
                                 std::strerror(-rc));
}

void AddRules(scmp_filter_ctx C) {
    // Descriptors the worker already holds (its answer, its standard error, the request it
    // reads): no call below opens, creates or connects one.
    for (int call : {SCMP_SYS(read),     SCMP_SYS(write),          SCMP_SYS(readv),
                     SCMP_SYS(writev),   SCMP_SYS(pread64),        SCMP_SYS(pwrite64),
                     SCMP_SYS(close),    SCMP_SYS(lseek),          SCMP_SYS(_llseek),
                     SCMP_SYS(dup),      SCMP_SYS(dup2),           SCMP_SYS(dup3),
                     SCMP_SYS(fstat),    SCMP_SYS(fstat64),        SCMP_SYS(poll),
                     SCMP_SYS(ppoll),    SCMP_SYS(ppoll_time64),   SCMP_SYS(_newselect),
                     SCMP_SYS(pselect6), SCMP_SYS(pselect6_time64)})
        Allow(C, call);
    // A pipe between the worker and itself, which reaches nothing outside it: the sanitizers'
    // runtime tells whether memory can be read by writing it into one.
    for (int call : {SCMP_SYS(pipe), SCMP_SYS(pipe2)})
        Allow(C, call);
    // Memory: the suite's guard pages and heap blocks, the allocator.
    for (int call : {SCMP_SYS(mmap), SCMP_SYS(mmap2), SCMP_SYS(munmap), SCMP_SYS(mprotect),
                     SCMP_SYS(mremap), SCMP_SYS(brk), SCMP_SYS(madvise)})
        Allow(C, call);
    // Its own signal handling (the fault guard), except SIGSYS, whose handler reports a refused
    // call and must stay.
    for (int call : {SCMP_SYS(rt_sigaction), SCMP_SYS(sigaction), SCMP_SYS(signal)})
        Allow(C, call, {SCMP_A0(SCMP_CMP_NE, SIGSYS)});
    for (int call : {SCMP_SYS(rt_sigprocmask), SCMP_SYS(sigprocmask), SCMP_SYS(rt_sigreturn),
                     SCMP_SYS(sigreturn), SCMP_SYS(sigaltstack), SCMP_SYS(rt_sigpending),
                     SCMP_SYS(rt_sigsuspend), SCMP_SYS(sigsuspend), SCMP_SYS(rt_sigtimedwait),
                     SCMP_SYS(rt_sigtimedwait_time64), SCMP_SYS(restart_syscall)})
        Allow(C, call);
    // Signals to itself only: its own process (raise, abort) and its own process group, which
    // holds the worker alone (it runs in a group of its own and can start no process).
    const auto self = static_cast<scmp_datum_t>(::getpid());
    // Arguments arrive as 32-bit values: the group's negative number as its unsigned image.
    const auto group = static_cast<scmp_datum_t>(static_cast<std::uint32_t>(-::getpgrp()));
    for (scmp_datum_t target : {scmp_datum_t{0}, self, group})
        Allow(C, SCMP_SYS(kill), {SCMP_A0(SCMP_CMP_EQ, target)});
    Allow(C, SCMP_SYS(tgkill), {SCMP_A0(SCMP_CMP_EQ, self)});
    Allow(C, SCMP_SYS(tkill), {SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::gettid()))});
    // Clocks, timers (the guard's processor-time limit signals this thread) and waiting.
    for (int call : {SCMP_SYS(clock_gettime),   SCMP_SYS(clock_gettime64),
                     SCMP_SYS(clock_getres),    SCMP_SYS(clock_getres_time64),
                     SCMP_SYS(gettimeofday),    SCMP_SYS(time),
                     SCMP_SYS(times),           SCMP_SYS(getrusage),
                     SCMP_SYS(timer_create),    SCMP_SYS(timer_settime),
                     SCMP_SYS(timer_settime64), SCMP_SYS(timer_gettime),
                     SCMP_SYS(timer_gettime64), SCMP_SYS(timer_getoverrun),
                     SCMP_SYS(timer_delete),    SCMP_SYS(nanosleep),
                     SCMP_SYS(clock_nanosleep), SCMP_SYS(clock_nanosleep_time64),
                     SCMP_SYS(pause),           SCMP_SYS(sched_yield),
                     SCMP_SYS(futex),           SCMP_SYS(futex_time64)})
        Allow(C, call);
    // What it may learn about itself.
    for (int call : {SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getppid), SCMP_SYS(getpgrp),
                     SCMP_SYS(getuid), SCMP_SYS(getuid32), SCMP_SYS(geteuid), SCMP_SYS(geteuid32),
                     SCMP_SYS(getgid), SCMP_SYS(getgid32), SCMP_SYS(getegid), SCMP_SYS(getegid32),
                     SCMP_SYS(sched_getaffinity), SCMP_SYS(getcpu), SCMP_SYS(getrandom),
                     SCMP_SYS(uname), SCMP_SYS(ugetrlimit), SCMP_SYS(getrlimit)})
        Allow(C, call);
    // Its own limits read (the C library's getrlimit), never set, nobody else's.
    Allow(C, SCMP_SYS(prlimit64), {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0)});
    // Descriptor flags, but no owner for SIGIO (F_SETOWN would signal another process).
    for (int call : {SCMP_SYS(fcntl), SCMP_SYS(fcntl64)})
        for (int command : {F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD, F_DUPFD_CLOEXEC})
            Allow(C, call, {SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(command))});
    // isatty, which the C library asks of a stream before its first output; no other request
    // (TIOCSTI would type into the terminal).
    Allow(C, SCMP_SYS(ioctl), {SCMP_A1(SCMP_CMP_EQ, TCGETS)});
    for (int call : {SCMP_SYS(exit), SCMP_SYS(exit_group)})
        Allow(C, call);
}

} // namespace

bool RoutineSandboxOn() {
    return SandboxOn;
}

void SetRoutineSandbox(bool On) {
    SandboxOn = On;
}

bool RoutineCodeConfined() {
    return Confined;
}

void ConfineRoutineCode(const std::string& WhoText) {
    if (Confined)
        return;
    Who[0] = 0;
    AppendSignalSafe(Who, sizeof Who, WhoText.c_str());
    CallNames.assign(512, nullptr);
    for (int call = 0; call < static_cast<int>(CallNames.size()); ++call)
        CallNames[static_cast<std::size_t>(call)] =
            seccomp_syscall_resolve_num_arch(SCMP_ARCH_X86, call); // kept for the process

    TFilter filter;
    filter.Context = seccomp_init(SCMP_ACT_TRAP);
    if (filter.Context == nullptr)
        throw std::runtime_error("cannot build the system-call filter");
    // Only i386 is native here; a call through another architecture's entry ends the process.
    seccomp_attr_set(filter.Context, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    seccomp_attr_set(filter.Context, SCMP_FLTATR_CTL_NNP, 1);
    AddRules(filter.Context);

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = RefusedCall;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSYS, &action, nullptr) != 0)
        throw std::runtime_error(std::string("cannot handle SIGSYS: ") + std::strerror(errno));
    sigset_t sys;
    sigemptyset(&sys);
    sigaddset(&sys, SIGSYS);
    sigprocmask(SIG_UNBLOCK, &sys, nullptr);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        throw std::runtime_error(std::string("cannot set no-new-privileges: ") +
                                 std::strerror(errno));
    const int rc = seccomp_load(filter.Context);
    if (rc != 0)
        throw std::runtime_error(std::string("cannot load the system-call filter: ") +
                                 std::strerror(-rc));
    Confined = true;
}

#include "platform/SignalChain.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

namespace {

constexpr int TerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

constexpr int ActionSlots = 64;
constexpr int GroupSlots = 1024;

// An action slot is published by storing its function last (release) and read by loading the
// function first (acquire), so the handler never sees a function with another's context.
struct TActionSlot {
    std::atomic<TCleanupAction> Action{nullptr};
    std::atomic<void*> Context{nullptr};
};
TActionSlot Actions[ActionSlots];
std::atomic<pid_t> Groups[GroupSlots];
static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<TCleanupAction>::is_always_lock_free);

std::atomic<bool> CleanedUp{false};
std::once_flag Installed;

bool IsChildGroup(pid_t Pid) {
    if (Pid <= 0)
        return false;
    for (const std::atomic<pid_t>& g : Groups)
        if (g.load(std::memory_order_relaxed) == Pid)
            return true;
    return false;
}

void OnTerminationSignal(int Signal, siginfo_t* Info, void*) {
    const int saved = errno;
    // Sent by one of our children with kill(): the code under test, not the user.
    if (Info != nullptr &&
        (Info->si_code == SI_USER || Info->si_code == SI_QUEUE || Info->si_code == SI_TKILL) &&
        IsChildGroup(Info->si_pid)) {
        errno = saved;
        return;
    }
    RunSignalChainCleanup();
    // The default action again; the signal stays blocked until this handler returns and then
    // ends the program as it would have without the handler.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(Signal, &action, nullptr);
    ::raise(Signal);
    errno = saved;
}

void CatchUnlessIgnored(int Signal) {
    struct sigaction previous;
    if (sigaction(Signal, nullptr, &previous) == 0 && !(previous.sa_flags & SA_SIGINFO) &&
        previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_sigaction = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int s : TerminationSignals)
        sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(Signal, &action, nullptr);
}

} // namespace

void InstallSignalChain() {
    std::call_once(Installed, [] {
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGXFSZ, SIG_IGN);
        for (int s : TerminationSignals)
            CatchUnlessIgnored(s);
    });
}

int AddCleanupAction(TCleanupAction Action, void* Context) {
    for (int i = 0; i < ActionSlots; ++i) {
        TActionSlot& slot = Actions[i];
        TCleanupAction empty = nullptr;
        // Claimed with a placeholder so that two threads never take the same slot; the real
        // action is stored once its context is in place.
        static const TCleanupAction claimed = [](void*) {};
        if (slot.Action.compare_exchange_strong(empty, claimed, std::memory_order_acq_rel)) {
            slot.Context.store(Context, std::memory_order_relaxed);
            slot.Action.store(Action, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void RemoveCleanupAction(int Handle) {
    if (Handle >= 0 && Handle < ActionSlots)
        Actions[Handle].Action.store(nullptr, std::memory_order_release);
}

void AddChildGroup(pid_t Group) {
    for (std::atomic<pid_t>& g : Groups) {
        pid_t empty = 0;
        if (g.compare_exchange_strong(empty, Group))
            return;
    }
}

void RemoveChildGroup(pid_t Group) {
    for (std::atomic<pid_t>& g : Groups) {
        pid_t expected = Group;
        if (g.compare_exchange_strong(expected, 0))
            return;
    }
}

void LeaveSignalChain() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : TerminationSignals) {
        struct sigaction current;
        if (sigaction(s, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
            current.sa_sigaction == &OnTerminationSignal)
            sigaction(s, &action, nullptr);
    }
    for (TActionSlot& slot : Actions)
        slot.Action.store(nullptr, std::memory_order_relaxed);
    for (std::atomic<pid_t>& g : Groups)
        g.store(0, std::memory_order_relaxed);
}

void RunSignalChainCleanup() {
    if (CleanedUp.exchange(true))
        return;
    // Children first: they stop writing into files that the actions may remove. A group leaves
    // the table before its leader is reaped (ProcessHelper), so an id found here is still held
    // by its leader or the leader's zombie and names no other program's group. The one gap: the
    // handler running on one thread while another reaps that very leader between this load and
    // the kill.
    for (std::atomic<pid_t>& g : Groups)
        if (const pid_t group = g.load(std::memory_order_relaxed); group > 0)
            ::kill(-group, SIGKILL);
    for (int i = ActionSlots - 1; i >= 0; --i)
        if (TCleanupAction action = Actions[i].Action.load(std::memory_order_acquire))
            action(Actions[i].Context.load(std::memory_order_relaxed));
}

/*
 * A fixed table of atomic slots holds the clean-up actions, so registering needs no lock or
 * allocation and a signal handler can walk the table at any moment.
 */
#include "SignalChain.h"

#include <atomic>

namespace {

struct TSlot {
    std::atomic<bool> Taken{false};
    std::atomic<TCleanupAction> Action{nullptr};
    std::atomic<void*> Context{nullptr};
};

constexpr int SlotCount = 16;
TSlot Slots[SlotCount];
std::atomic<bool> Ran{false};
static_assert(std::atomic<TCleanupAction>::is_always_lock_free);

} // namespace

int AddCleanupAction(TCleanupAction Action, void* Context) {
    for (int i = 0; i < SlotCount; ++i) {
        // The exchange tests and claims the slot in one step, so two threads cannot get the same
        // one.
        if (Slots[i].Taken.exchange(true))
            continue;
        // The context first: a handler that sees the action also sees its context.
        Slots[i].Context.store(Context);
        Slots[i].Action.store(Action);
        return i;
    }
    return -1;
}

void RemoveCleanupAction(int Handle) {
    if (Handle < 0 || Handle >= SlotCount)
        return;
    Slots[Handle].Action.store(nullptr);
    Slots[Handle].Context.store(nullptr);
    // Released last; otherwise a new owner's action could be wiped by the stores above.
    Slots[Handle].Taken.store(false);
}

void RunSignalChainCleanup() {
    if (Ran.exchange(true))
        return;
    for (TSlot& slot : Slots)
        if (const TCleanupAction action = slot.Action.load())
            action(slot.Context.load());
}

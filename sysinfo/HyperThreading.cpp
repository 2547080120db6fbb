// The hyper-threading test: one short probe thread pinned to each logical processor reads its
// initial APIC identifier; an odd identifier means a second logical processor on a core.
#include "sysinfo/SystemInfoProbes.h"

#include "sysinfo/OSError.h"

#include <cerrno>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <sched.h>

namespace {

constexpr long ProbeTimeoutMs = 1000;

// The identifiers live as long as the last probe thread that may write them, also when the
// wait gave up on a thread that is still running.
struct TProbeStorage {
    std::vector<std::uint32_t> ApicIds;
};

struct TProbeContext {
    std::shared_ptr<TProbeStorage> Storage;
    std::uint32_t* Cell;
};

extern "C" void* CheckHTEnabledThread(void* Param) {
    std::unique_ptr<TProbeContext> context(static_cast<TProbeContext*>(Param));
    try {
        TCpuIdRecord r;
        CpuId(1, r);
        *context->Cell = r.EBX >> 24;
    } catch (...) {
        // Nothing may leave a thread; the identifier stays 0.
    }
    return nullptr;
}

// Every started thread is either joined or, when the wait gives up on it, detached.
class TProbeThreads {
public:
    explicit TProbeThreads(std::size_t Count) { FThreads.reserve(Count); }
    TProbeThreads(const TProbeThreads&) = delete;
    TProbeThreads& operator=(const TProbeThreads&) = delete;
    ~TProbeThreads() {
        for (std::size_t i = FJoined; i < FThreads.size(); ++i)
            pthread_detach(FThreads[i]);
    }
    void Start(int Processor, TProbeContext* Context) {
        cpu_set_t* mask = CPU_ALLOC(Processor + 1);
        if (mask == nullptr) {
            const int error = errno;
            delete Context;
            throw EOSError(error);
        }
        const std::size_t size = CPU_ALLOC_SIZE(Processor + 1);
        CPU_ZERO_S(size, mask);
        CPU_SET_S(Processor, size, mask);
        pthread_attr_t attr;
        int error = pthread_attr_init(&attr);
        if (error == 0) {
            error = pthread_attr_setaffinity_np(&attr, size, mask);
            pthread_t thread;
            if (error == 0)
                error = pthread_create(&thread, &attr, CheckHTEnabledThread, Context);
            if (error == 0)
                FThreads.push_back(thread); // reserved: cannot throw
            pthread_attr_destroy(&attr);
        }
        CPU_FREE(mask);
        if (error != 0) {
            delete Context;
            throw EOSError(error);
        }
    }
    void JoinAll(const timespec& Deadline) {
        while (FJoined < FThreads.size()) {
            const int error = pthread_timedjoin_np(FThreads[FJoined], nullptr, &Deadline);
            if (error != 0)
                throw EOSError(error);
            ++FJoined;
        }
    }

private:
    std::vector<pthread_t> FThreads;
    std::size_t FJoined = 0;
};

timespec DeadlineAfterMs(long Milliseconds) {
    timespec t;
    if (clock_gettime(CLOCK_REALTIME, &t) != 0)
        RaiseLastOSError();
    t.tv_sec += Milliseconds / 1000;
    t.tv_nsec += (Milliseconds % 1000) * 1000000;
    if (t.tv_nsec >= 1000000000) {
        t.tv_nsec -= 1000000000;
        ++t.tv_sec;
    }
    return t;
}

} // namespace

std::vector<std::uint32_t> ProbeApicIds(std::uint32_t Log) {
    const std::vector<int> processors = SysInfo::CurrentProcessorSet().Processors();
    if (Log > processors.size())
        throw EOSError(EINVAL);
    auto storage = std::make_shared<TProbeStorage>();
    storage->ApicIds.assign(Log, 0);
    TProbeThreads threads(Log);
    for (std::uint32_t i = 0; i < Log; ++i)
        threads.Start(processors[i], new TProbeContext{storage, &storage->ApicIds[i]});
    threads.JoinAll(DeadlineAfterMs(ProbeTimeoutMs));
    return storage->ApicIds;
}

bool CheckHTEnabled(const TCpuCount& CpuCount) {
    for (std::uint32_t id : ProbeApicIds(CpuCount.Log))
        if ((id & 1) != 0)
            return true;
    return false;
}

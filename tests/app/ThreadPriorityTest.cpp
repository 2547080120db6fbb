/*
 * Checks how RaiseThreadPriority picks a nice value and what it does when the system refuses it.
 * Most tests pass in two fake calls that read and record through the variables below, so no real
 * priority changes. The last test uses the platform's calls on a thread of its own.
 */
#include "app/ThreadPriority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Kept outside the fixture because the fakes are plain function pointers and cannot carry state.
// SetUp resets them for every test.
int BaseNice = 0;
int RefusalErrno = 0;
std::vector<int> Requested;

int FakeGetNice() {
    return BaseNice;
}
int FakeSetThreadNice(int Nice) {
    Requested.push_back(Nice);
    if (RefusalErrno == 0)
        return 0;
    // Refuses as a system call does, with -1 and the reason in errno.
    errno = RefusalErrno;
    return -1;
}

class ThreadPriority : public testing::Test {
protected:
    void SetUp() override {
        Requested.clear();
        RefusalErrno = 0;
        BaseNice = 0;
    }
    const TPriorityCalls Fake{&FakeGetNice, &FakeSetThreadNice};
};

TEST_F(ThreadPriority, AimsTwoStepsAboveTheBaseEveryTimeAndStopsAtTheTop) {
    BaseNice = 5;
    RaiseThreadPriority(Fake);
    RaiseThreadPriority(Fake);
    // Twice from 5 gives 3 and 3, because each raise starts from the base and not from the last
    // result. From -19 the aim would be -21, which stops at -20.
    BaseNice = -19;
    RaiseThreadPriority(Fake);
    EXPECT_EQ(Requested, (std::vector<int>{3, 3, -20}));
}

TEST_F(ThreadPriority, LackOfPrivilegeIsOneLineOnStandardErrorAndNoFailure) {
    for (int error : {EPERM, EACCES}) {
        RefusalErrno = error;
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(RaiseThreadPriority(Fake));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("priority"), std::string::npos) << said;
    }
}

TEST_F(ThreadPriority, AnyOtherRefusalRaisesTheFixedMessage) {
    RefusalErrno = ESRCH;
    try {
        RaiseThreadPriority(Fake);
        FAIL() << "no exception";
    } catch (const EThreadPriority& e) {
        EXPECT_STREQ(e.what(), "SetThreadPriority to THREAD_PRIORITY_HIGHEST failed");
    }
}

int CallingThreadNice() {
    // -1 is also a valid nice value, so only errno tells an error, and it must be cleared first.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    EXPECT_EQ(errno, 0);
    return nice;
}

// On a thread of its own, so the test process keeps its priority. Either the thread's nice value
// is two below where it started (at most -20), or it is unchanged and one line on standard error
// says that the raise was not allowed.
TEST_F(ThreadPriority, ThePlatformCallsRaiseOrReportLackOfPrivilege) {
    int before = 0, after = 0;
    std::string said;
    std::thread([&] {
        before = CallingThreadNice();
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(RaiseThreadPriority());
        said = testing::internal::GetCapturedStderr();
        after = CallingThreadNice();
    }).join();
    if (said.empty()) {
        EXPECT_EQ(after, std::max(-20, before - 2));
    } else {
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.back(), '\n') << said;
        EXPECT_NE(said.find("may not raise the thread priority"), std::string::npos) << said;
        EXPECT_EQ(after, before);
    }
}

} // namespace

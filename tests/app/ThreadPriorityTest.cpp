#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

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

TEST_F(ThreadPriority, ThePlatformCallsRaiseOrReportLackOfPrivilege) {
    EXPECT_NO_THROW(RaiseThreadPriority());
}

} // namespace

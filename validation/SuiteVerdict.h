// The suite's verdict with its reason: which of the 17 tests failed first, and why.
//
// Runs the tests exactly as ValidateComplete does (in order, stopping at the first that fails,
// any exception a failure), so the verdict is always ValidateComplete's.
#pragma once

#include <string>

struct TSuiteVerdict {
    bool Passed;
    int FailedTest;      // 1 to 17; 0 when every test passed
    std::string Message; // "Validate16: Access violation: read of address ..."; empty when passed
};

TSuiteVerdict ValidateWithReason();

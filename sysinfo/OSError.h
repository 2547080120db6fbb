// Failures of operating-system calls as exceptions.
#pragma once

#include <stdexcept>
#include <string>

// An operating-system call that failed: the error number (errno, or the code a pthread call
// returned) and the system's own text for it, "System Error. Code: 110. Connection timed out".
class EOSError : public std::runtime_error {
public:
    explicit EOSError(int Code);
    int ErrorCode;
    static std::string Describe(int Code);
};

// Raises EOSError for the current errno.
[[noreturn]] void RaiseLastOSError();

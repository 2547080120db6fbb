#include "sysinfo/OSError.h"

#include <cerrno>
#include <cstring>

std::string EOSError::Describe(int Code) {
    char buffer[256];
    // The GNU strerror_r returns the text, which need not be the buffer.
    const char* text = strerror_r(Code, buffer, sizeof buffer);
    return "System Error. Code: " + std::to_string(Code) + ". " + text;
}

EOSError::EOSError(int Code) : std::runtime_error(Describe(Code)), ErrorCode(Code) {}

void RaiseLastOSError() {
    throw EOSError(errno);
}

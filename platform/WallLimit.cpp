/*
 * Reads the limit from the environment afresh on each call and words it for messages.
 */
#include "platform/WallLimit.h"

#include <cerrno>
#include <cstdlib>

const char* const WallLimitVariable = "MERIDIAN_WALL_LIMIT";

std::chrono::seconds EntryWallLimit() {
    const char* text = std::getenv(WallLimitVariable);
    if (text == nullptr || *text == '\0')
        return DefaultWallLimit;
    char* end = nullptr;
    // strtoll leaves errno alone on success, so an old error would reject a good value.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // "90s" stops at the s and gives the default, as do "0" and "1000001".
    if (*end != '\0' || errno != 0 || value <= 0 || value > 1000000)
        return DefaultWallLimit;
    return std::chrono::seconds(value);
}

std::string WallLimitText(std::chrono::seconds Limit) {
    return std::to_string(Limit.count()) + " seconds";
}

#include "sysinfo/SystemInfoUnit.h"

#define MERIDIAN_TEXT(x) #x
// The extra step expands the argument before it is quoted; otherwise the macro's name would
// appear.
#define MERIDIAN_NUMBER(x) MERIDIAN_TEXT(x)

std::string SystemInfoCompiler() {
#if defined(__clang__)
    return "Clang" MERIDIAN_NUMBER(__clang_major__) "." MERIDIAN_NUMBER(
        __clang_minor__) "." MERIDIAN_NUMBER(__clang_patchlevel__);
#elif defined(__GNUC__)
    return "GCC" MERIDIAN_NUMBER(__GNUC__) "." MERIDIAN_NUMBER(__GNUC_MINOR__) "." MERIDIAN_NUMBER(
        __GNUC_PATCHLEVEL__);
#else
    return "UnknownCompiler";
#endif
}

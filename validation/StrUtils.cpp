#include "validation/StrUtils.h"

#include "validation/MemoryManager.h"

#include <cstdint>
#include <cstring>

char* StrAlloc(unsigned Size) {
    char* block = static_cast<char*>(MeridianGetMem(Size + 4u));
    std::uint32_t header = Size + 4u;
    std::memcpy(block, &header, sizeof header);
    return block + 4;
}

char* StrNew(std::string_view Text) {
    char* s = StrAlloc(static_cast<unsigned>(Text.size()) + 1u);
    return StrPCopy(s, Text);
}

void StrDispose(char* Str) {
    if (Str != nullptr)
        MeridianFreeMem(Str - 4);
}

char* StrPCopy(char* Dest, std::string_view Text) {
    std::memcpy(Dest, Text.data(), Text.size());
    Dest[Text.size()] = 0;
    return Dest;
}

// The suite compares what a candidate returned, inside the fault guard: a null or wild pointer
// there is the candidate's fault, which the guard turns into its verdict. The sanitizer's null
// check would end the program before the guard sees it.
__attribute__((no_sanitize("null"))) int StrComp(const char* Str1, const char* Str2) {
    auto a = reinterpret_cast<const unsigned char*>(Str1);
    auto b = reinterpret_cast<const unsigned char*>(Str2);
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

// Text built inside signal handlers and between fork and exec: no allocation, no locale, no
// stdio, only fixed buffers that stay zero-terminated however much is appended.
#pragma once

#include <cstddef>
#include <cstring>

// Appends Part to the zero-terminated Text of Size bytes, cutting it where Text is full.
inline void AppendSignalSafe(char* Text, std::size_t Size, const char* Part) {
    std::size_t length = std::strlen(Text);
    while (*Part != 0 && length + 1 < Size)
        Text[length++] = *Part++;
    Text[length] = 0;
}

// Appends Value in decimal.
inline void AppendSignalSafe(char* Text, std::size_t Size, unsigned Value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + Value % 10);
        Value /= 10;
    } while (Value != 0);
    char part[12];
    for (int i = 0; i < n; ++i)
        part[i] = digits[n - 1 - i];
    part[n] = 0;
    AppendSignalSafe(Text, Size, part);
}

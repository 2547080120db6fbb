// Two routines written in C++ for the tests of the program's own checks of copies: one that
// copies as StrCopy does (the terminator included, Dest returned), one that copies nothing and
// returns Dest. Both have StrCopy's calling convention (Dest in EAX, Source in EDX).
#pragma once

namespace plain_routines {

inline __attribute__((regparm(2))) char* Copies(char* Dest, const char* Source) {
    char* d = Dest;
    while ((*d++ = *Source++) != 0) {
    }
    return Dest;
}

inline __attribute__((regparm(2))) char* CopiesNothing(char* Dest, const char*) {
    return Dest;
}

} // namespace plain_routines

// How a routine author checks their own StrCopy with Meridian's core: write the routine with
// the register convention (Dest in EAX, Source in EDX, result in EAX), make it the current
// candidate and run the 17-test suite.
#include <meridian/StrCopyContract.h>
#include <meridian/ValidationSuite.h>

#include <cstdio>

extern "C" __attribute__((regparm(2), noinline)) char* MyStrCopy(char* Dest, const char* Source) {
    char* d = Dest;
    while ((*d++ = *Source++) != 0) {
    }
    return Dest;
}

int main() {
    StrCopyFunction = MyStrCopy;
    bool passed = ValidateComplete();
    std::printf("MyStrCopy: %s\n", passed ? "Passed" : "Failed");
    return passed ? 0 : 1;
}

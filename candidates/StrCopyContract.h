// The routine contract shared by every candidate and by everything that calls one.
//
// A candidate takes Dest in EAX and Source in EDX and returns Dest in EAX (GCC's regparm(2) is
// exactly that convention on i386). It must preserve EBX, ESI, EDI, EBP and ESP, leave the
// direction flag clear and the x87/MMX state empty.
#pragma once

#include <stdexcept>

#if !defined(__i386__)
#error "Meridian's candidates are 32-bit x86 code: build for i386 (g++ -m32)"
#endif

#define STRCOPY_ROUTINE __attribute__((regparm(2))) char*

typedef __attribute__((regparm(2))) char* (*TStrCopyFunction)(char* Dest, const char* Source);

// The current candidate. Validation and benchmarking reach a candidate only through it.
extern TStrCopyFunction StrCopyFunction;

// The run-time library's reference routine, catalogue entry 0 ("StrCopy_RTL_IA32").
extern "C" STRCOPY_ROUTINE StrCopy(char* Dest, const char* Source);

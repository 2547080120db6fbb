// Faulty StrCopy fixtures (FaultyRoutines.S), one per fault the suite or the harness must catch.
#pragma once

#include "StrCopyContract.h"

extern "C" {
STRCOPY_ROUTINE Faulty_ReturnsSource(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_ReturnsEnd(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_OmitsTerminator(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_CopiesBehindTerminator(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_WritesBehindTerminator(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_ReadsWordsAcrossPage(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_CopiesBackwards(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_ClobbersRegisters(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_LeavesMmxState(char* Dest, const char* Source);
}

// Faulty StrCopy fixtures (FaultyRoutines.S), one per fault the suite or the harness must catch.
#pragma once

#include "candidates/StrCopyContract.h"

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
STRCOPY_ROUTINE Faulty_ReturnsNullOnOverlap(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_Breakpoint(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_SetsTrapFlag(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_EndlessLoopOnOneLength(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_DamagesEbx(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_DamagesEsi(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_DamagesEdi(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_DamagesEbp(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_DamagesEsp(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_FaultsWithEspZero(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_LeavesDirectionFlagSet(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_DirectionFlagFrom100(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_ReturnsDestPlus1At100(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_UnmasksMxcsr(char* Dest, const char* Source);
STRCOPY_ROUTINE Faulty_ChangesControlWord(char* Dest, const char* Source);
}

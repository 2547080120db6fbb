/* Calls of a candidate with its register contract checked (declarations in ContractCall.h).
 *
 * ContractCall: calls a candidate with the register convention (Dest in EAX, Source in EDX)
 * after planting sentinels in EBX, ESI, EDI and EBP, and records the machine state it returns
 * with: the four registers, ESP, EFLAGS, the x87 environment (its tag word says whether the
 * x87/MMX registers were left empty) and MXCSR, beside the control word and MXCSR of before the
 * call, which it gives back to the caller.
 *
 * A routine may come back with ESP changed, so after the call nothing is read relative to ESP
 * until ESP is put back: State (which holds the stack pointer the routine must leave) is kept in
 * a per-thread slot (ContractCallFrameSlot, which only uses EAX, ECX and EDX) and read back from
 * there.
 *
 * cdecl: char* ContractCall(TStrCopyFunction Routine, char* Dest, const char* Source,
 *                           TMachineState* State)
 */
#include "platform/ContractCall.h"

    .intel_syntax noprefix
    .text
    /* EAX = FaultGuardSse (1 when the processor has MXCSR), position-independently: the thunk
     * returns its return address, so that calls and returns stay paired for the processor's
     * return prediction. */
    .macro LOAD_SSE_FLAG
    call ContractCallPcThunk
0:  add eax, offset _GLOBAL_OFFSET_TABLE_ + (. - 0b)
    mov eax, [eax + FaultGuardSse@GOTOFF]
    .endm

    .type ContractCallPcThunk, @function
ContractCallPcThunk:
    mov eax, [esp]
    ret
    .size ContractCallPcThunk, . - ContractCallPcThunk

    .globl ContractCall
    .type ContractCall, @function
ContractCall:
    push ebp
    push ebx
    push esi
    push edi
    mov ecx, [esp + 32]                 /* State */
    LOAD_SSE_FLAG
    mov [ecx + 72], eax                 /* Sse */
    fnstcw [ecx + 68]                   /* ControlWordBefore */
    test eax, eax
    jz 1f
    stmxcsr [ecx + 60]                  /* MxcsrBefore */
1:  push ecx                            /* kept just above the return address */
    mov [ecx + 20], esp                 /* ESP as the candidate must leave it */
    call ContractCallFrameSlot
    mov ecx, [esp]
    mov [eax], ecx                      /* State, where a changed ESP cannot hide it */
    mov ecx, [esp + 24]                 /* Routine */
    mov eax, [esp + 28]                 /* Dest */
    mov edx, [esp + 32]                 /* Source */
    mov ebx, 0xB0B1B2B3
    mov esi, 0x5A5B5C5D
    mov edi, 0xD0D1D2D3
    mov ebp, 0xEBEAE9E8
    call ecx
    /* The candidate may only have changed EAX, ECX, EDX and the flags; ESP may be wrong. The
     * pushes below go 256 bytes under where it points (LEA keeps the flags), clear of this
     * frame's saved registers even when ESP came back too high; a wild ESP faults under the
     * guard. */
    mov edx, esp                        /* ESP as the candidate left it */
    lea esp, [esp - 256]
    pushfd
    push eax                            /* the result */
    push edx
    call ContractCallFrameSlot          /* keeps EBX, ESI, EDI and EBP */
    mov ecx, [eax]                      /* State */
    pop edx
    pop eax
    mov [ecx + 16], edx
    pop edx
    mov [ecx + 24], edx                 /* EFLAGS */
    mov [ecx + 0], ebx
    mov [ecx + 4], esi
    mov [ecx + 8], edi
    mov [ecx + 12], ebp
    mov [ecx + 56], eax
    mov esp, [ecx + 20]                 /* back on the frame */
    cld                                 /* never hand a set direction flag back to C */
    /* 28 bytes, the control word first and the tag word at offset 8. FNSTENV masks every x87
     * exception; loading the control word of before the call then hands the caller its own
     * (with every exception masked meanwhile, nothing flagged can be raised by the load). */
    fnstenv [ecx + 28]
    fldcw [ecx + 68]
    cmp dword ptr [ecx + 72], 0
    je 2f
    stmxcsr [ecx + 64]                  /* MxcsrAfter */
    ldmxcsr [ecx + 60]                  /* and the caller's back */
2:  mov [ecx + 56], eax
    add esp, 4
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
    .size ContractCall, . - ContractCall
/* CheckedCall: regparm(3) char* CheckedCall(char* Dest, const char* Source,
 *                                           TStrCopyFunction Routine)
 * Dest arrives in EAX and Source in EDX, where the candidate wants them, the routine in ECX.
 * EBX, ESI, EDI and EBP go to the candidate as the stack pointer of the call XOR their keys; after
 * the return all four must still be that, ESP must be back where it was and the direction flag
 * clear. Otherwise the trap at CheckedCallTrap stops here with the registers as the candidate
 * left them, for the fault handler to name; the guard's jump then restores the caller's.
 *
 * With the registers sound, the x87 control word and the control bits of MXCSR must be those
 * the enclosing guarded region began with, which the guard keeps in the thread's
 * FaultGuardFloatControl (control word in the high half, MXCSR's control bits in bits 6 to 15,
 * bit 1 set inside a region, bit 0 when the processor has MXCSR; a compare against it costs one
 * store of each register, no read before the call). Otherwise the trap at CheckedCallStateTrap
 * stops with EDX = that word and ECX the same packing of what the routine left. Local-exec
 * thread-local access: the core links into programs, not shared objects. */
    .globl CheckedCall
    .type CheckedCall, @function
    .p2align 4
CheckedCall:
    push ebp
    push ebx
    push esi
    push edi
    push eax                            /* two scratch words, part of the frame */
    push eax
    mov ebx, esp
    xor ebx, CHECKED_CALL_EBX_KEY
    mov esi, esp
    xor esi, CHECKED_CALL_ESI_KEY
    mov edi, esp
    xor edi, CHECKED_CALL_EDI_KEY
    mov ebp, esp
    xor ebp, CHECKED_CALL_EBP_KEY
    call ecx
    mov ecx, esp
    xor ecx, CHECKED_CALL_EBX_KEY
    cmp ebx, ecx
    jne CheckedCallTrap
    xor ecx, CHECKED_CALL_EBX_KEY ^ CHECKED_CALL_ESI_KEY
    cmp esi, ecx
    jne CheckedCallTrap
    xor ecx, CHECKED_CALL_ESI_KEY ^ CHECKED_CALL_EDI_KEY
    cmp edi, ecx
    jne CheckedCallTrap
    xor ecx, CHECKED_CALL_EDI_KEY ^ CHECKED_CALL_EBP_KEY
    cmp ebp, ecx
    jne CheckedCallTrap
    pushfd
    pop ecx
    test ecx, 0x400                     /* the direction flag */
    jnz CheckedCallTrap
    /* ESP is sound, so the scratch words can be used. */
    mov edx, dword ptr gs:FaultGuardFloatControl@ntpoff
    test edx, 2
    jz 2f                               /* outside every region: nothing to compare with */
    test edx, 1
    jz 4f
    stmxcsr [esp + 4]                   /* slow to store: started first */
4:  fnstcw [esp]
    movzx ecx, word ptr [esp]
    shl ecx, 16
    test edx, 1
    jz 1f
    or ecx, [esp + 4]                   /* MXCSR's upper half is reserved, always 0 */
1:  xor ecx, edx
    and ecx, 0xFFFFFFC0                 /* control word, masks, rounding, FTZ, DAZ */
    jnz 3f
2:  pop ecx
    pop ecx
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
3:  xor ecx, edx                        /* what the routine left, packed as EDX */
    .globl CheckedCallStateTrap
CheckedCallStateTrap:
    ud2
    .globl CheckedCallTrap
CheckedCallTrap:
    ud2
    .size CheckedCall, . - CheckedCall
    .section .note.GNU-stack, "", @progbits

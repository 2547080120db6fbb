/* Calls of a candidate with its register contract checked (declarations in ContractCall.h).
 *
 * ContractCall: calls a candidate with the register convention (Dest in EAX, Source in EDX)
 * after planting sentinels in EBX, ESI, EDI and EBP, and records the machine state it returns
 * with: the four registers, ESP, EFLAGS and the x87 environment (its tag word says whether the
 * x87/MMX registers were left empty).
 *
 * A routine may come back with ESP changed, so after the call nothing is read relative to ESP
 * until ESP is put back: State (which holds the stack pointer the routine must leave) is kept in
 * a per-thread slot (ContractCallFrameSlot, which only uses EAX, ECX and EDX) and read back from
 * there.
 *
 * cdecl: char* ContractCall(TStrCopyFunction Routine, char* Dest, const char* Source,
 *                           TMachineState* State)
 */
#include "ContractCall.h"

    .intel_syntax noprefix
    .text
    .globl ContractCall
    .type ContractCall, @function
ContractCall:
    push ebp
    push ebx
    push esi
    push edi
    mov ecx, [esp + 32]                 /* State */
    push ecx                            /* kept just above the return address */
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
    fnstenv [ecx + 28]                  /* 28 bytes; the tag word is at offset 8 */
    fldenv [ecx + 28]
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
 * left them, for the fault handler to name; the guard's jump then restores the caller's. */
    .globl CheckedCall
    .type CheckedCall, @function
    .p2align 4
CheckedCall:
    push ebp
    push ebx
    push esi
    push edi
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
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
    .globl CheckedCallTrap
CheckedCallTrap:
    ud2
    .size CheckedCall, . - CheckedCall
    .section .note.GNU-stack, "", @progbits

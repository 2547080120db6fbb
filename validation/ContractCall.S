/* ContractCall: calls a candidate with the register convention (Dest in EAX, Source in EDX)
 * after planting sentinels in EBX, ESI, EDI and EBP, and records the machine state it returns
 * with: the four registers, ESP, EFLAGS and the x87 environment (its tag word says whether the
 * x87/MMX registers were left empty).
 *
 * cdecl: char* ContractCall(TStrCopyFunction Routine, char* Dest, const char* Source,
 *                           TMachineState* State)
 */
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
    mov ecx, [esp + 24]                 /* Routine */
    mov eax, [esp + 28]                 /* Dest */
    mov edx, [esp + 32]                 /* Source */
    mov ebx, 0xB0B1B2B3
    mov esi, 0x5A5B5C5D
    mov edi, 0xD0D1D2D3
    mov ebp, 0xEBEAE9E8
    call ecx
    /* The candidate may only have changed EAX, ECX, EDX and the flags. */
    mov ecx, [esp]                      /* State */
    mov [ecx + 0], ebx
    mov [ecx + 4], esi
    mov [ecx + 8], edi
    mov [ecx + 12], ebp
    mov [ecx + 16], esp
    pushfd
    pop edx
    mov [ecx + 24], edx
    cld                                 /* never hand a set direction flag back to C */
    fnstenv [ecx + 28]                  /* 28 bytes; the tag word is at offset 8 */
    fldenv [ecx + 28]
    mov [ecx + 56], eax
    add esp, 4
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
    .size ContractCall, . - ContractCall
    .section .note.GNU-stack, "", @progbits

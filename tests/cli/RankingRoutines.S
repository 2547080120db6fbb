/* Own routines for the ranking's gate and its copy-or-in-place decision, in one shared object:
 *   TwinCopyA, TwinCopyB  byte-identical byte loops 64 bytes apart, standing alone (copied);
 *   RelocCopy             correct, but loads an absolute address: a text relocation inside its
 *                         bytes (runs in place);
 *   PcDataCopy            correct where it was loaded, reaching a byte of its own data through
 *                         the program counter; a copy reads something else (runs in place);
 *   CopiesNothing         returns Dest at once (fails validation and the pre-measurement pass);
 *   PageEndOverread       copies correctly but reads the byte behind the terminator, which faults
 *                         at a page end (fails validation, passes the pre-measurement pass). */
    .intel_syntax noprefix
    .text

    .macro BYTE_LOOP
1:
    mov cl, [edx]
    mov [eax], cl
    add edx, 1
    add eax, 1
    test cl, cl
    jnz 1b
    .endm

    .balign 64
    .globl TwinCopyA
    .type TwinCopyA, @function
TwinCopyA:
    push eax
    BYTE_LOOP
    pop eax
    ret
    .size TwinCopyA, . - TwinCopyA

    .balign 64
    .globl TwinCopyB
    .type TwinCopyB, @function
TwinCopyB:
    push eax
    BYTE_LOOP
    pop eax
    ret
    .size TwinCopyB, . - TwinCopyB

    .balign 16
    .globl RelocCopy
    .type RelocCopy, @function
RelocCopy:
    push eax
    push ebx
    mov ecx, offset ZeroByte
    movzx ecx, byte ptr [ecx]
2:
    mov bl, [edx]
    mov [eax], bl
    add edx, 1
    add eax, 1
    cmp bl, cl
    jne 2b
    pop ebx
    pop eax
    ret
    .size RelocCopy, . - RelocCopy

    .balign 16
    .globl PcDataCopy
    .type PcDataCopy, @function
PcDataCopy:
    push eax
    push ebx
    call 3f
3:
    pop ecx
    movzx ecx, byte ptr [ecx + PcZeroByte - 3b]
4:
    mov bl, [edx]
    mov [eax], bl
    add edx, 1
    add eax, 1
    cmp bl, cl
    jne 4b
    pop ebx
    pop eax
    ret
    .size PcDataCopy, . - PcDataCopy
    /* Behind the routine's bytes: a copy of the routine does not carry it. */
PcZeroByte:
    .byte 0

    .balign 16
    .globl CopiesNothing
    .type CopiesNothing, @function
CopiesNothing:
    ret
    .size CopiesNothing, . - CopiesNothing

    .balign 16
    .globl PageEndOverread
    .type PageEndOverread, @function
PageEndOverread:
    push eax
    BYTE_LOOP
    mov cl, [edx]           /* the byte behind the terminator */
    pop eax
    ret
    .size PageEndOverread, . - PageEndOverread

    .data
ZeroByte:
    .byte 0

    .section .note.GNU-stack, "", @progbits

/* StrCopy that copies the byte behind the terminator as well: an own routine that must fail
 * validate (Validate1) and contract (byte 1 of Dest written). Built as a shared object whose
 * routine has the default symbol name StrCopy; beside it StrCopyFaults, which faults. */
    .intel_syntax noprefix
    .text
    .globl StrCopy
    .type StrCopy, @function
StrCopy:
    push eax
1:
    mov cl, [edx]
    mov [eax], cl
    add edx, 1
    add eax, 1
    test cl, cl
    jnz 1b
    mov cl, [edx]           /* one byte too many */
    mov [eax], cl
    pop eax
    ret
    .size StrCopy, . - StrCopy

/* StrCopy that reads through a null pointer: its measurement fails with a processor fault. */
    .globl StrCopyFaults
    .type StrCopyFaults, @function
StrCopyFaults:
    xor ecx, ecx
    mov cl, [ecx]
    ret
    .size StrCopyFaults, . - StrCopyFaults
    .section .note.GNU-stack, "", @progbits

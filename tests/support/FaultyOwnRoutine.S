/* StrCopy that copies the byte behind the terminator as well: an own routine that must fail
 * validate (Validate1) and contract (byte 1 of Dest written). Built as a shared object whose
 * routine has the default symbol name StrCopy; beside it StrCopyFaults, which faults, and
 * Word4Copy, which reads past the terminator. */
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
/* StrCopy that reads Source four bytes at a time from wherever it starts and stores byte by
 * byte up to the terminator: a right copy that reads up to three bytes past the terminator, so
 * a string that ends just before a no-access page faults (Validate16) while every copy in the
 * benchmark's data is right. */
    .globl Word4Copy
    .type Word4Copy, @function
Word4Copy:
    push ebx
    mov ecx, eax
1:
    mov ebx, [edx]
    mov [ecx], bl
    test bl, bl
    jz 2f
    mov [ecx + 1], bh
    test bh, bh
    jz 2f
    shr ebx, 16
    mov [ecx + 2], bl
    test bl, bl
    jz 2f
    mov [ecx + 3], bh
    test bh, bh
    jz 2f
    add edx, 4
    add ecx, 4
    jmp 1b
2:
    pop ebx
    ret
    .size Word4Copy, . - Word4Copy
    .section .note.GNU-stack, "", @progbits

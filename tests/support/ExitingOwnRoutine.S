/* StrCopy that ends its whole process (exit_group with code 3) instead of returning: no fault
 * guard can turn that into a verdict, so only a validation that runs it in a process of its own
 * can go on with the other entries. Built as a shared object with the symbol StrCopyAndExit. */
    .intel_syntax noprefix
    .text
    .globl StrCopyAndExit
    .type StrCopyAndExit, @function
StrCopyAndExit:
    mov eax, 252            /* exit_group */
    mov ebx, 3
    int 0x80
    ret
    .size StrCopyAndExit, . - StrCopyAndExit

/* Data under a routine's kind of name: a symbol that is no code (its bytes would copy nothing,
 * but they are not executable). */
    .data
    .globl StrCopyTable
    .type StrCopyTable, @object
StrCopyTable:
    .long 0xC3C3C3C3
    .size StrCopyTable, . - StrCopyTable
    .section .note.GNU-stack, "", @progbits

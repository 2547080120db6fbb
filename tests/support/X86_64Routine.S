/* A routine assembled for x86-64: a shared object meridian_cli must refuse as 64-bit. */
    .text
    .globl StrCopy
    .type StrCopy, @function
StrCopy:
    mov %rdi, %rax
    ret
    .size StrCopy, . - StrCopy
    .section .note.GNU-stack, "", @progbits

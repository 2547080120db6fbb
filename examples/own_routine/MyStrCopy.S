/* An own StrCopy for meridian_cli --candidate: a byte loop.
 *
 * The candidate contract: Dest arrives in EAX, Source in EDX, Dest is returned in EAX; EBX, ESI,
 * EDI, EBP and ESP are kept, the direction flag stays clear. Only EAX, ECX, EDX and the flags
 * change here.
 *
 * Build:  gcc -m32 -shared -o libmystrcopy.so MyStrCopy.S
 */
    .intel_syntax noprefix
    .text
    .globl MyStrCopy
    .type MyStrCopy, @function
    .balign 16
MyStrCopy:
    push eax                /* Dest, the result */
1:
    mov cl, [edx]
    mov [eax], cl
    add edx, 1
    add eax, 1
    test cl, cl
    jnz 1b
    pop eax
    ret
    .size MyStrCopy, . - MyStrCopy
    .section .note.GNU-stack, "", @progbits

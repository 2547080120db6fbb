/* The Nux author's StrCopy: the plain byte loop with a zero-extending load.
 *
 * It is StrCopy_RVM_IA32_1's loop with `movzx ecx, byte ptr` in place of the 8-bit load (one
 * byte longer, 18 bytes): loading the whole of ECX avoids a partial-register write. The byte is
 * tested after it was stored, so the terminator is written like any other byte and nothing past
 * it is read. Dest is kept on the stack for the result.
 */
#include "candidates/Placement.inc"

    .macro STRCOPY_NUX_IA32_1_BODY
    push eax                            /* Dest, for the result */
1:  movzx ecx, byte ptr [edx]
    add edx, 1
    mov [eax], cl
    add eax, 1
    test cl, cl
    jnz 1b
    pop eax
    ret
    .endm

    .text
    COPY StrCopy_Nux_IA32_1_a, 0x8, STRCOPY_NUX_IA32_1_BODY
    COPY StrCopy_Nux_IA32_1_b, 0xC, STRCOPY_NUX_IA32_1_BODY
    COPY StrCopy_Nux_IA32_1_c, 0x0, STRCOPY_NUX_IA32_1_BODY
    COPY StrCopy_Nux_IA32_1_d, 0x4, STRCOPY_NUX_IA32_1_BODY

    .section .note.GNU-stack, "", @progbits

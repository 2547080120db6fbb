/* The RVM author's byte-at-a-time StrCopy routines.
 *
 * Every routine copies forwards, one byte per step, and tests the byte only after it has been
 * stored, so the terminator is written by the same store as any other byte and nothing past it
 * is read. The routines differ in how far the loop is unrolled, in the load (8-bit or
 * zero-extending) and in the no-operation instructions of StrCopy_RVM_IA32_5, which belong to
 * its code (they move its loop 4 bytes past the entry and are timed with it), not to padding.
 *
 * Within one step the order is load, advance Source, store, advance Dest, test. The IA32
 * routines advance with `add reg, 1` and keep Dest on the stack for the result;
 * StrCopy_RVM_Pas_13 walks one index over both strings and never moves Dest at all.
 *
 * StrCopy_RVM_IA32_3 is byte for byte StrCopy_RVM_IA32_2: both are assembled from one body.
 */
#include "candidates/Placement.inc"

/* 110 bytes. ESI holds Source; ECX is the index I into both strings, starting at -1 so that
 * each step can raise it before use. After the eighth step the byte just copied is compared
 * with zero once more; it is never zero there, so that test always repeats the loop. */
    .macro STRCOPY_RVM_PAS_13_BODY
    push esi
    mov esi, edx
    or ecx, -1                          /* I = -1 */
1:
    .rept 8
    inc ecx
    movzx edx, byte ptr [esi + ecx]
    mov [eax + ecx], dl
    test dl, dl
    jz 2f
    .endr
    cmp byte ptr [esi + ecx], 0
    jnz 1b
2:  pop esi
    ret                                 /* EAX still holds Dest */
    .endm

/* One byte step of the IA32 routines: load zero-extended into ECX, advance Source, store CL,
 * advance Dest, test CL. The caller's branch follows. */
    .macro RVM_BYTE_STEP
    movzx ecx, byte ptr [edx]
    add edx, 1
    mov [eax], cl
    add eax, 1
    test cl, cl
    .endm

/* 17 bytes: the plain loop with an 8-bit load. */
    .macro STRCOPY_RVM_IA32_1_BODY
    push eax                            /* Dest, for the result */
1:  mov cl, [edx]
    add edx, 1
    mov [eax], cl
    add eax, 1
    test cl, cl
    jnz 1b
    pop eax
    ret
    .endm

/* 33 bytes: unrolled twice; the first step leaves on zero, the second repeats on non-zero. */
    .macro STRCOPY_RVM_IA32_2_BODY
    push eax                            /* Dest, for the result */
1:  RVM_BYTE_STEP
    jz 2f
    RVM_BYTE_STEP
    jnz 1b
2:  pop eax
    ret
    .endm

/* 48 bytes: unrolled three times; the first two steps leave on zero, the third repeats. */
    .macro STRCOPY_RVM_IA32_4_BODY
    push eax                            /* Dest, for the result */
1:  RVM_BYTE_STEP
    jz 2f
    RVM_BYTE_STEP
    jz 2f
    RVM_BYTE_STEP
    jnz 1b
2:  pop eax
    ret
    .endm

/* 38 bytes: the loop of StrCopy_RVM_IA32_2 with three no-operation instructions after the push
 * (the loop starts 4 bytes after the entry) and two where the loop falls through. The first
 * step's exit skips those two and goes straight to the restore. */
    .macro STRCOPY_RVM_IA32_5_BODY
    push eax                            /* Dest, for the result */
    nop
    nop
    nop
1:  RVM_BYTE_STEP
    jz 2f
    RVM_BYTE_STEP
    jnz 1b
    nop
    nop
2:  pop eax
    ret
    .endm

    .text
    COPY StrCopy_RVM_Pas_13_a, 0xC, STRCOPY_RVM_PAS_13_BODY
    COPY StrCopy_RVM_Pas_13_b, 0xC, STRCOPY_RVM_PAS_13_BODY

    COPY StrCopy_RVM_IA32_1_a, 0xC, STRCOPY_RVM_IA32_1_BODY
    COPY StrCopy_RVM_IA32_1_b, 0x0, STRCOPY_RVM_IA32_1_BODY
    COPY StrCopy_RVM_IA32_1_c, 0x4, STRCOPY_RVM_IA32_1_BODY
    COPY StrCopy_RVM_IA32_1_d, 0x8, STRCOPY_RVM_IA32_1_BODY

    COPY StrCopy_RVM_IA32_2_a, 0xC, STRCOPY_RVM_IA32_2_BODY
    COPY StrCopy_RVM_IA32_2_b, 0x0, STRCOPY_RVM_IA32_2_BODY
    COPY StrCopy_RVM_IA32_2_c, 0x4, STRCOPY_RVM_IA32_2_BODY
    COPY StrCopy_RVM_IA32_2_d, 0x8, STRCOPY_RVM_IA32_2_BODY

    COPY StrCopy_RVM_IA32_3_a, 0xC, STRCOPY_RVM_IA32_2_BODY
    COPY StrCopy_RVM_IA32_3_b, 0x0, STRCOPY_RVM_IA32_2_BODY
    COPY StrCopy_RVM_IA32_3_c, 0x4, STRCOPY_RVM_IA32_2_BODY
    COPY StrCopy_RVM_IA32_3_d, 0x8, STRCOPY_RVM_IA32_2_BODY

    COPY StrCopy_RVM_IA32_4_a, 0xC, STRCOPY_RVM_IA32_4_BODY
    COPY StrCopy_RVM_IA32_4_b, 0x0, STRCOPY_RVM_IA32_4_BODY
    COPY StrCopy_RVM_IA32_4_c, 0x4, STRCOPY_RVM_IA32_4_BODY
    COPY StrCopy_RVM_IA32_4_d, 0x8, STRCOPY_RVM_IA32_4_BODY

    COPY StrCopy_RVM_IA32_5_a, 0x8, STRCOPY_RVM_IA32_5_BODY
    COPY StrCopy_RVM_IA32_5_b, 0x0, STRCOPY_RVM_IA32_5_BODY
    COPY StrCopy_RVM_IA32_5_c, 0xC, STRCOPY_RVM_IA32_5_BODY
    COPY StrCopy_RVM_IA32_5_d, 0x4, STRCOPY_RVM_IA32_5_BODY

    .section .note.GNU-stack, "", @progbits

/* The Wep entries: StrCopy_Wep_Pas_1, _IA32_2, _IA32_3 and _IA32_4, four copies each.
 *
 * All four address both strings through one running pointer p (EAX, starting at Dest) and the
 * fixed distance Source - Dest: the source byte for p + j lies at p + j + distance. Only p
 * moves, so the unrolled steps need no second pointer update.
 *
 * None reads a byte past the terminator: every load of a byte or word starts at a byte that is
 * known to belong to the string, and a word is loaded only after its first byte was found
 * non-zero.
 */
#include "candidates/Placement.inc"
#include "candidates/StrCopyRTLBody.inc"

/* StrCopy_Wep_Pas_1 (484 bytes): 32 byte copies per iteration. EBX holds Dest for the result,
 * ECX the distance; each byte goes through EDX, zero-extended, and is tested after its store,
 * so the terminator has been written by the time the copy ends. */
    .macro WEP_PAS_1_STEP j
    movzx edx, byte ptr [eax + ecx + \j]
    mov [eax + \j], dl
    test dl, dl
    jz 2f
    .endm

    .macro WEP_PAS_1_BODY
    push ebx
    mov ebx, eax                        /* Dest, for the result */
    mov ecx, edx
    sub ecx, eax                        /* distance Source - Dest */
1:
    .irp j, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30
    WEP_PAS_1_STEP \j
    .endr
    /* The 32nd byte: p moves on before the test, which then decides whether to go round. */
    movzx edx, byte ptr [eax + ecx + 31]
    mov [eax + 31], dl
    add eax, 32
    test dl, dl
    jnz 1b
2:  mov eax, ebx
    pop ebx
    ret
    .endm

/* StrCopy_Wep_IA32_2 (478 bytes): as StrCopy_Wep_Pas_1 with Dest on the stack, the distance in
 * EDX and each byte in ECX. The test comes before the store; the store leaves its flags alone,
 * so the branch after it still sees them and no EBX is needed. */
    .macro WEP_IA32_2_STEP j
    movzx ecx, byte ptr [eax + edx + \j]
    test cl, cl
    mov [eax + \j], cl
    jz 2f
    .endm

    .macro WEP_IA32_2_BODY
    push eax                            /* Dest, for the result */
    sub edx, eax                        /* distance Source - Dest */
1:
    .irp j, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30
    WEP_IA32_2_STEP \j
    .endr
    movzx ecx, byte ptr [eax + edx + 31]
    mov [eax + 31], cl
    add eax, 32
    test cl, cl
    jnz 1b
2:  pop eax
    ret
    .endm

/* StrCopy_Wep_IA32_3 (308 bytes): the reference routine's two-byte steps, eight per iteration.
 * After an odd Dest's first byte p is even, so every word store is aligned; the word loads may
 * not be. Each position has its own exit for a zero first byte (labels 30, 32, ... 314), which
 * stores that byte alone; a word whose second byte is zero has already stored the terminator
 * and returns through label 8.
 *
 * The odd test is written `test eax, 1`; TEST has no short-immediate form, and the routine's
 * code length of 308 bytes is that of this encoding. */
    .macro WEP_IA32_3_STEP j
    movzx ecx, byte ptr [eax + edx + \j]
    test cl, cl
    jz 3\j\()f
    movzx ecx, word ptr [eax + edx + \j]
    cmp ecx, 0xFF
    mov [eax + \j], cx                  /* leaves the flags of the compare */
    jbe 8f
    .endm

    .macro WEP_IA32_3_EXIT j
3\j:
    mov [eax + \j], cl                  /* the terminator alone */
    pop eax
    ret
    .endm

    .macro WEP_IA32_3_BODY
    sub edx, eax                        /* distance Source - Dest */
    push eax                            /* Dest, for the result */
    test eax, 1
    jz 1f
    movzx ecx, byte ptr [eax + edx]     /* odd Dest: first byte alone */
    mov [eax], cl
    test cl, cl
    jz 8f
    add eax, 1
1:
    .irp j, 0,2,4,6,8,10,12
    WEP_IA32_3_STEP \j
    .endr
    movzx ecx, byte ptr [eax + edx + 14]
    test cl, cl
    jz 314f
    movzx ecx, word ptr [eax + edx + 14]
    mov [eax + 14], cx
    add eax, 16
    cmp ecx, 0xFF                       /* second byte non-zero: next iteration */
    ja 1b
8:  pop eax
    ret
    .irp j, 0,2,4,6,8,10,12,14
    WEP_IA32_3_EXIT \j
    .endr
    .endm

    .text
    COPY StrCopy_Wep_Pas_1_a, 0x0, WEP_PAS_1_BODY
    COPY StrCopy_Wep_Pas_1_b, 0x4, WEP_PAS_1_BODY
    COPY StrCopy_Wep_Pas_1_c, 0x8, WEP_PAS_1_BODY
    COPY StrCopy_Wep_Pas_1_d, 0xC, WEP_PAS_1_BODY

    COPY StrCopy_Wep_IA32_2_a, 0x0, WEP_IA32_2_BODY
    COPY StrCopy_Wep_IA32_2_b, 0x4, WEP_IA32_2_BODY
    COPY StrCopy_Wep_IA32_2_c, 0x8, WEP_IA32_2_BODY
    COPY StrCopy_Wep_IA32_2_d, 0xC, WEP_IA32_2_BODY

    COPY StrCopy_Wep_IA32_3_a, 0xC, WEP_IA32_3_BODY
    COPY StrCopy_Wep_IA32_3_b, 0x0, WEP_IA32_3_BODY
    COPY StrCopy_Wep_IA32_3_c, 0x4, WEP_IA32_3_BODY
    COPY StrCopy_Wep_IA32_3_d, 0x8, WEP_IA32_3_BODY

    /* The reference routine's own instruction sequence, under four more names. */
    COPY StrCopy_Wep_IA32_4_a, 0xC, STRCOPY_RTL_BODY
    COPY StrCopy_Wep_IA32_4_b, 0x8, STRCOPY_RTL_BODY
    COPY StrCopy_Wep_IA32_4_c, 0x4, STRCOPY_RTL_BODY
    COPY StrCopy_Wep_IA32_4_d, 0x0, STRCOPY_RTL_BODY

    .section .note.GNU-stack, "", @progbits

/* The TQZ routines: the only candidates that copy whole aligned source blocks (4 bytes, 8 for
 * the MMX routine). A block is tested for a zero byte before it is stored, so a block holding
 * the terminator is never stored whole; the block loads are aligned, so the bytes they read
 * past the terminator never leave the terminator's own block (and never cross a page).
 *
 * Zero-byte test on a block x: (x - 0x01010101) AND NOT x AND 0x80808080 is non-zero exactly
 * when x holds a zero byte. It is only asked yes or no; the terminator is then found byte by
 * byte, so its false bit positions above the first zero never matter.
 *
 * Overlap guard: the unsigned difference Source - Dest below the block width means Source lies
 * 0 to 3 (0 to 7) bytes after Dest. Aligning the source down makes the block loop read again
 * bytes that were just copied singly, and at such a short distance those source bytes are
 * already overwritten; the guard sends these calls to a path that copies bytes in order.
 *
 * Entry offsets per copy are those of the catalogue; copies of one routine come from one body
 * macro, so they are byte-identical. Code lengths and the encoding choices that give them:
 *   StrCopy_TQZ_PAS_4   83  compiled-Pascal forms: inc for the 1-byte steps, the subtraction of
 *                           the zero-byte test as mov + sub with a 32-bit immediate
 *   StrCopy_TQZ_IA32_6 109  add reg, imm8 steps, lea for x - 0x01010101, short jumps
 *   StrCopy_TQZ_IA32_7 147  as IA32_6
 *   StrCopy_TQZ_IA32_8 144  as IA32_6
 *   StrCopy_TQZ_MMX_1  270  as IA32_6; the guard's byte loop stands last, so the guard jump and
 *                           seven of the eight exits of the first single-byte run reach their
 *                           targets only as near jumps
 *   StrCopy_TQZ_IA32_9 127  as IA32_6, but inc for the byte loop's advance of D (as PAS_4),
 *                           and the zero at D[2] stored by moving D on by 2 into the D[0] exit
 */
#include "candidates/Placement.inc"

/* Single-byte copy of position pos: load zero-extended, store, leave through `exit` at the
 * terminator. */
    .macro TQZ_BYTE pos, exit
    .if \pos
    movzx ecx, byte ptr [edx + \pos]
    mov [eax + \pos], cl
    .else
    movzx ecx, byte ptr [edx]
    mov [eax], cl
    .endif
    test cl, cl
    jz \exit
    .endm

    .macro TQZ_BYTES_0_3 exit
    TQZ_BYTE 0, \exit
    TQZ_BYTE 1, \exit
    TQZ_BYTE 2, \exit
    TQZ_BYTE 3, \exit
    .endm

/* Aligning the source down: S and D both step back by S mod width, keeping their distance. */
    .macro TQZ_ALIGN_DOWN mask
    mov ecx, edx
    and ecx, \mask
    sub edx, ecx
    sub eax, ecx
    .endm

/* Bytes until the source is aligned, then aligned blocks, then bytes. Dest is kept in EDI. */
    .macro TQZ_PAS_4_BODY
    push ebx
    push esi
    push edi
    mov edi, eax
    mov ecx, edx
    sub ecx, eax
    cmp ecx, 4
    jb 3f
1:  movzx ecx, byte ptr [edx]           /* the test follows the step: 1 to 4 bytes */
    mov [eax], cl
    test cl, cl
    jz 4f
    inc edx
    inc eax
    test dl, 3
    jnz 1b
2:  mov ebx, [edx]
    mov ecx, ebx
    sub ecx, 0x01010101
    mov esi, ebx
    not esi
    and ecx, esi
    and ecx, 0x80808080
    jnz 3f                              /* the terminator's block: finish bytewise */
    mov [eax], ebx
    add edx, 4
    add eax, 4
    jmp 2b
3:  movzx ecx, byte ptr [edx]
    mov [eax], cl
    test cl, cl
    jz 4f
    inc edx
    inc eax
    jmp 3b
4:  mov eax, edi
    pop edi
    pop esi
    pop ebx
    ret
    .endm

/* Four single bytes, then aligned blocks; the terminator's block goes back through the four
 * single bytes. */
    .macro TQZ_IA32_6_BODY
    push eax
1:  TQZ_BYTES_0_3 9f
    mov ecx, edx
    sub ecx, eax
    cmp ecx, 4
    jae 2f
    add edx, 4                          /* guard: the whole string four single bytes at a time */
    add eax, 4
    jmp 1b
2:  TQZ_ALIGN_DOWN 3
    push ebx
    push edi
3:  add edx, 4
    add eax, 4
    mov ecx, [edx]
    mov ebx, ecx                        /* consumed by the test; ECX is stored */
    lea edi, [ecx - 0x01010101]
    not ebx
    and edi, ebx
    and edi, 0x80808080
    jnz 4f
    mov [eax], ecx
    jmp 3b
4:  pop edi
    pop ebx
    jmp 1b
9:  pop eax
    ret
    .endm

/* As IA32_6 with the guard first; the test consumes the block, which is loaded again for the
 * store, so only EBX is needed. */
    .macro TQZ_IA32_7_BODY
    push eax
    mov ecx, edx
    sub ecx, eax
    cmp ecx, 4
    jb 5f
    TQZ_BYTES_0_3 9f
    TQZ_ALIGN_DOWN 3
    push ebx
4:  add edx, 4
    add eax, 4
    mov ecx, [edx]
    lea ebx, [ecx - 0x01010101]
    not ecx
    and ecx, ebx
    and ecx, 0x80808080
    jnz 6f
    mov ecx, [edx]
    mov [eax], ecx
    jmp 4b
6:  pop ebx
5:  TQZ_BYTES_0_3 9f                    /* byte groups: the guard path and the last block */
    add edx, 4
    add eax, 4
    jmp 5b
9:  pop eax
    ret
    .endm

/* As IA32_6, but the terminator's block is finished from the copy kept in EBX. */
    .macro TQZ_IA32_8_BODY
    mov ecx, edx
    sub ecx, eax
    cmp ecx, 4
    jae 2f
    push eax
1:  movzx ecx, byte ptr [edx]
    mov [eax], cl
    add edx, 1
    add eax, 1
    test cl, cl
    jnz 1b
    pop eax
9:  ret
2:  TQZ_BYTES_0_3 9b                    /* EAX is still Dest: a plain return will do */
    push eax
    push ebx
    push edi
    TQZ_ALIGN_DOWN 3
3:  add edx, 4
    add eax, 4
    mov ecx, [edx]
    mov ebx, ecx
    lea edi, [ecx - 0x01010101]
    not ecx
    and edi, ecx
    and edi, 0x80808080
    jnz 4f
    mov [eax], ebx
    jmp 3b
4:  mov [eax], bl
    test bl, bl
    jz 5f
    mov [eax + 1], bh
    test bh, bh
    jz 5f
    movzx ecx, word ptr [edx + 2]       /* bytes 2 and 3 again from memory: no shift needed */
    mov [eax + 2], cl
    test cl, cl
    jz 5f
    mov [eax + 3], ch                   /* the terminator */
5:  pop edi
    pop ebx
    pop eax
    ret
    .endm

/* Eight single bytes, then aligned 8-byte blocks tested with MMX. MMX is touched only on the
 * block path, and every way out of it passes EMMS. */
    .macro TQZ_MMX_1_BODY
    push eax
    mov ecx, edx
    sub ecx, eax
    cmp ecx, 8
    jb 7f
    TQZ_BYTE 0, 9f
    TQZ_BYTE 1, 9f
    TQZ_BYTE 2, 9f
    TQZ_BYTE 3, 9f
    TQZ_BYTE 4, 9f
    TQZ_BYTE 5, 9f
    TQZ_BYTE 6, 9f
    TQZ_BYTE 7, 9f
    TQZ_ALIGN_DOWN 7
4:  add edx, 8
    add eax, 8
    pxor mm0, mm0
    movq mm1, qword ptr [edx]
    pcmpeqb mm0, mm1                    /* 0xFF where the block holds a zero byte */
    packsswb mm0, mm0                   /* each word non-zero exactly when it held a zero */
    movd ecx, mm0
    test ecx, ecx
    jnz 5f
    movq qword ptr [eax], mm1
    jmp 4b
5:  emms
    TQZ_BYTE 0, 9f
    TQZ_BYTE 1, 9f
    TQZ_BYTE 2, 9f
    TQZ_BYTE 3, 9f
    TQZ_BYTE 4, 9f
    TQZ_BYTE 5, 9f
    TQZ_BYTE 6, 9f
    movzx ecx, byte ptr [edx + 7]       /* the block holds a zero and 0 to 6 are not it */
    mov [eax + 7], cl
9:  pop eax
    ret
7:  movzx ecx, byte ptr [edx]
    mov [eax], cl
    add edx, 1
    add eax, 1
    test cl, cl
    jnz 7b
    pop eax
    ret
    .endm

/* The first four bytes as two 16-bit stores, then aligned blocks through one running pointer
 * (EAX) and the fixed distance Source - Dest (ECX); the terminator's block is stored by width:
 * a constant zero byte, a word, or the whole block when the terminator is its last byte. */
    .macro TQZ_IA32_9_BODY
    push eax
    movzx ecx, byte ptr [edx]
    test cl, cl
    jz 7f
    or ch, byte ptr [edx + 1]           /* CH was zero; the flags say whether Source[1] is */
    mov [eax], cx
    jz 9f
    movzx ecx, byte ptr [edx + 2]
    test cl, cl
    jz 8f
    or ch, byte ptr [edx + 3]
    mov [eax + 2], cx
    jz 9f
    mov ecx, edx
    sub ecx, eax
    cmp ecx, 4
    jae 2f
1:  movzx edx, byte ptr [eax + ecx + 4]
    mov [eax + 4], dl
    inc eax
    test dl, dl
    jnz 1b
    pop eax
    ret
2:  and edx, 3                          /* EAX + ECX becomes the source aligned down */
    sub eax, edx
    push ebx
    push edi
3:  add eax, 4
    mov edx, [eax + ecx]
    lea edi, [edx - 0x01010101]
    mov ebx, edx
    not ebx
    and ebx, edi
    and ebx, 0x80808080
    jnz 4f
    mov [eax], edx
    jmp 3b
4:  pop edi
    pop ebx
    test dl, dl
    jz 7f
    mov [eax], dx
    test dh, dh
    jz 9f
    test edx, 0x00FF0000
    jz 8f
    mov [eax], edx                      /* byte 3 is the terminator */
9:  pop eax
    ret
8:  add eax, 2                          /* the zero at D[2] leaves through the D[0] exit */
7:  mov byte ptr [eax], 0
    pop eax
    ret
    .endm

    .text
    COPY StrCopy_TQZ_PAS_4_a, 0xC, TQZ_PAS_4_BODY
    COPY StrCopy_TQZ_PAS_4_b, 0x0, TQZ_PAS_4_BODY
    COPY StrCopy_TQZ_PAS_4_c, 0x4, TQZ_PAS_4_BODY
    COPY StrCopy_TQZ_PAS_4_d, 0x8, TQZ_PAS_4_BODY

    COPY StrCopy_TQZ_IA32_6_a, 0xC, TQZ_IA32_6_BODY
    COPY StrCopy_TQZ_IA32_6_b, 0x0, TQZ_IA32_6_BODY
    COPY StrCopy_TQZ_IA32_6_c, 0x4, TQZ_IA32_6_BODY
    COPY StrCopy_TQZ_IA32_6_d, 0x8, TQZ_IA32_6_BODY

    COPY StrCopy_TQZ_IA32_7_a, 0x8, TQZ_IA32_7_BODY
    COPY StrCopy_TQZ_IA32_7_b, 0xC, TQZ_IA32_7_BODY
    COPY StrCopy_TQZ_IA32_7_c, 0x0, TQZ_IA32_7_BODY
    COPY StrCopy_TQZ_IA32_7_d, 0x4, TQZ_IA32_7_BODY

    COPY StrCopy_TQZ_IA32_8_a, 0x8, TQZ_IA32_8_BODY
    COPY StrCopy_TQZ_IA32_8_b, 0xC, TQZ_IA32_8_BODY
    COPY StrCopy_TQZ_IA32_8_c, 0x0, TQZ_IA32_8_BODY
    COPY StrCopy_TQZ_IA32_8_d, 0x4, TQZ_IA32_8_BODY

    COPY StrCopy_TQZ_MMX_1_a, 0x4, TQZ_MMX_1_BODY
    COPY StrCopy_TQZ_MMX_1_b, 0x8, TQZ_MMX_1_BODY
    COPY StrCopy_TQZ_MMX_1_c, 0xC, TQZ_MMX_1_BODY
    COPY StrCopy_TQZ_MMX_1_d, 0x0, TQZ_MMX_1_BODY

    COPY StrCopy_TQZ_IA32_9_a, 0x0, TQZ_IA32_9_BODY
    COPY StrCopy_TQZ_IA32_9_b, 0x0, TQZ_IA32_9_BODY
    COPY StrCopy_TQZ_IA32_9_c, 0x0, TQZ_IA32_9_BODY
    COPY StrCopy_TQZ_IA32_9_d, 0x0, TQZ_IA32_9_BODY

    .section .note.GNU-stack, "", @progbits

/* The KY entries: StrCopy_KY_IA32_5 and StrCopy_KY_IA32_6, four copies each.
 *
 * Both read the source a byte at a time but write it a word at a time: a pair of bytes is
 * joined in the two low bytes of a cleared register by XOR-ing each byte into its half. The
 * XOR sets the zero flag exactly when the byte is zero, so it is load and test in one, and the
 * 16-bit store after the second XOR leaves that flag for the branch. One running pointer p
 * (EAX, starting at Dest) addresses both strings; EDX holds the distance Source - Dest. 32
 * bytes per iteration, no byte read past the terminator, no byte written past it.
 *
 * The exits lie in two groups so that most branches reach them with a short jump: those of
 * positions 0 to 14 behind the eighth pair, whose last branch is therefore inverted and goes on
 * to the ninth pair, and those of positions 16 to 30 behind the loop's closing jump. A zero at
 * an even position has its own exit (labels 30, 32, ... 330) that stores that byte alone; a
 * zero at an odd position was written by the word store and needs nothing but the return
 * (label 4 of the group).
 */
#include "candidates/Placement.inc"

/* One pair step at position j with register R: `r` is its low word, `rl`/`rh` its two bytes,
 * and R is zero on entry. The last pair of the first group passes next=1: its branch goes on
 * to the second group (label 5) and falls into the first group's exit code otherwise. `load`
 * and `zero` may carry an encoding pseudo-prefix for the first XOR and for its branch. */
    .macro KY_PAIR j, r, rl, rh, next=0, load=, zero=
    \load xor \rl, byte ptr [eax + edx + \j]
    \zero jz 3\j\()f
    xor \rh, byte ptr [eax + edx + \j + 1]
    mov [eax + \j], \r
    .if \next
    jnz 5f
    .else
    jz 4f
    .endif
    .endm

/* StrCopy_KY_IA32_5 (397 bytes): every pair in ECX, cleared before each pair. Each exit
 * returns by itself.
 *
 * The first source load of every pair carries an 8-bit displacement, position 0 included; the
 * routine's code length of 397 bytes is that of this encoding. */
    .macro KY5_PAIR j, next=0
    xor ecx, ecx
    KY_PAIR \j, cx, cl, ch, \next, {disp8}
    .endm

    .macro KY5_EXIT j
3\j:
    mov [eax + \j], cl                  /* the terminator alone */
    pop eax
    ret
    .endm

    .macro KY5_BODY
    push eax                            /* Dest, for the result */
    sub edx, eax                        /* distance Source - Dest */
1:
    .irp j, 0,2,4,6,8,10,12
    KY5_PAIR \j
    .endr
    KY5_PAIR 14, 1
4:  pop eax
    ret
    .irp j, 0,2,4,6,8,10,12,14
    KY5_EXIT \j
    .endr
5:
    .irp j, 16,18,20,22,24,26,28,30
    KY5_PAIR \j
    .endr
    add eax, 32
    jmp 1b
4:  pop eax
    ret
    .irp j, 16,18,20,22,24,26,28,30
    KY5_EXIT \j
    .endr
    .endm

/* StrCopy_KY_IA32_6 (413 bytes): as StrCopy_KY_IA32_5, but consecutive pairs use ECX and EBX
 * in turn, so a pair's loads need not wait for the previous pair's register; both are cleared
 * at the start of each group of four bytes. EBX is saved after Dest and restored first on every exit.
 * In the first exit group the zero-byte exits store their byte and jump to the group's return;
 * in the second each returns by itself.
 *
 * Two encodings are the longer ones, as the routine's code length of 413 bytes has them: the
 * advance of p by 32 with a 32-bit immediate, and the zero-byte branch of position 20 as a near
 * jump. */
    .macro KY6_GROUP j, k, next=0, zero=
    xor ecx, ecx
    xor ebx, ebx
    KY_PAIR \j, cx, cl, ch, 0, , \zero
    KY_PAIR \k, bx, bl, bh, \next
    .endm

    .macro KY6_EXIT_TO_RETURN j, rl
3\j:
    mov [eax + \j], \rl                 /* the terminator alone */
    jmp 4b
    .endm

    .macro KY6_EXIT j, rl
3\j:
    mov [eax + \j], \rl                 /* the terminator alone */
    pop ebx
    pop eax
    ret
    .endm

    .macro KY6_EXITS_TO_RETURN j, k
    KY6_EXIT_TO_RETURN \j, cl
    KY6_EXIT_TO_RETURN \k, bl
    .endm

    .macro KY6_EXITS j, k
    KY6_EXIT \j, cl
    KY6_EXIT \k, bl
    .endm

    .macro KY6_BODY
    push eax                            /* Dest, for the result */
    push ebx
    sub edx, eax                        /* distance Source - Dest */
1:
    .irp g, "0,2", "4,6", "8,10"
    KY6_GROUP \g
    .endr
    KY6_GROUP 12, 14, 1
4:  pop ebx
    pop eax
    ret
    .irp g, "0,2", "4,6", "8,10", "12,14"
    KY6_EXITS_TO_RETURN \g
    .endr
5:
    KY6_GROUP 16, 18
    KY6_GROUP 20, 22, 0, {disp32}
    .irp g, "24,26", "28,30"
    KY6_GROUP \g
    .endr
    .byte 0x05                          /* add eax, 32 (32-bit immediate) */
    .long 32
    jmp 1b
4:  pop ebx
    pop eax
    ret
    .irp g, "16,18", "20,22", "24,26", "28,30"
    KY6_EXITS \g
    .endr
    .endm

    .text
    COPY StrCopy_KY_IA32_5_a, 0x8, KY5_BODY
    COPY StrCopy_KY_IA32_5_b, 0xC, KY5_BODY
    COPY StrCopy_KY_IA32_5_c, 0x0, KY5_BODY
    COPY StrCopy_KY_IA32_5_d, 0x4, KY5_BODY

    COPY StrCopy_KY_IA32_6_a, 0x4, KY6_BODY
    COPY StrCopy_KY_IA32_6_b, 0x8, KY6_BODY
    COPY StrCopy_KY_IA32_6_c, 0xC, KY6_BODY
    COPY StrCopy_KY_IA32_6_d, 0x0, KY6_BODY

    .section .note.GNU-stack, "", @progbits

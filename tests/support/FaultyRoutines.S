/* Deliberately faulty StrCopy routines that the suite and the harness must reject, one per
 * fault. They live only in the test tree. Register convention: Dest in EAX, Source in EDX. */
    .intel_syntax noprefix
    .text

    /* Byte copy including the terminator; EAX and EDX end one past the terminator. */
    .macro COPY_BYTES
1:  mov cl, [edx]
    mov [eax], cl
    add edx, 1
    add eax, 1
    test cl, cl
    jnz 1b
    .endm

    .macro FIXTURE name
    .globl \name
    .type \name, @function
    .p2align 4
\name:
    .endm

FIXTURE Faulty_ReturnsSource
    push edx
    COPY_BYTES
    pop eax
    ret

/* Returns the pointer just past the copied terminator. */
FIXTURE Faulty_ReturnsEnd
    COPY_BYTES
    ret

FIXTURE Faulty_OmitsTerminator
    push eax
1:  mov cl, [edx]
    test cl, cl
    jz 2f
    mov [eax], cl
    add eax, 1
    add edx, 1
    jmp 1b
2:  pop eax
    ret

FIXTURE Faulty_CopiesBehindTerminator
    push eax
    COPY_BYTES
    mov cl, [edx]
    mov [eax], cl
    pop eax
    ret

/* Writes two bytes that are not from the source directly behind the copied terminator. In the
 * overlap test (Dest one byte below the source, which fills its heap block) the first lands on
 * the old terminator inside the block and the second exactly one byte behind the block. */
FIXTURE Faulty_WritesBehindTerminator
    push eax
    COPY_BYTES
    mov word ptr [eax], 0x2121
    pop eax
    ret

/* Loads unaligned 4-byte words from the source, so it reads up to 3 bytes past the terminator
 * wherever the string ends: across the end of a page when the terminator lies near it. */
FIXTURE Faulty_ReadsWordsAcrossPage
    push eax
    push ebx
1:  mov ebx, [edx]
    mov [eax], bl
    test bl, bl
    jz 2f
    mov [eax + 1], bh
    test bh, bh
    jz 2f
    shr ebx, 16
    mov [eax + 2], bl
    test bl, bl
    jz 2f
    mov [eax + 3], bh
    test bh, bh
    jz 2f
    add eax, 4
    add edx, 4
    jmp 1b
2:  pop ebx
    pop eax
    ret

/* Copies from the terminator back to the first character. */
FIXTURE Faulty_CopiesBackwards
    push eax
    push ebx
    xor ecx, ecx
1:  cmp byte ptr [edx + ecx], 0
    je 2f
    add ecx, 1
    jmp 1b
2:  mov bl, [edx + ecx]
    mov [eax + ecx], bl
    sub ecx, 1
    jns 2b
    pop ebx
    pop eax
    ret

/* Correct copy that forgets to restore EBX and sets the direction flag: machine contract. */
FIXTURE Faulty_ClobbersRegisters
    push eax
    mov ebx, 0
    COPY_BYTES
    std
    pop eax
    ret

/* Correct copy that leaves the x87/MMX registers in use (no EMMS). */
FIXTURE Faulty_LeavesMmxState
    push eax
    pxor mm0, mm0
    COPY_BYTES
    pop eax
    ret

/* Correct copy that returns NULL when Source = Dest + 1 and the string has 5 or more
 * characters: the overlap test must compare the returned pointer under the fault guard. */
FIXTURE Faulty_ReturnsNullOnOverlap
    push eax
    push edx
    COPY_BYTES
    pop ecx                             /* Source */
    sub edx, ecx                        /* length + 1 */
    mov eax, [esp]
    add eax, 1
    cmp eax, ecx
    jne 1f
    cmp edx, 6
    jb 1f
    pop eax
    xor eax, eax
    ret
1:  pop eax
    ret

/* A breakpoint left in the code, reached on every call. */
FIXTURE Faulty_Breakpoint
    int3
    push eax
    COPY_BYTES
    pop eax
    ret

/* Sets the trap flag: the processor traps after the next instruction. */
FIXTURE Faulty_SetsTrapFlag
    pushfd
    or dword ptr [esp], 0x100
    popfd
    push eax
    COPY_BYTES
    pop eax
    ret

/* Correct copy that never returns for a string of 37 characters. */
FIXTURE Faulty_EndlessLoopOnOneLength
    push eax
    push edx
    COPY_BYTES
    pop ecx
    sub edx, ecx
    cmp edx, 38
    jne 1f
2:  jmp 2b
1:  pop eax
    ret

/* Correct copy that leaves the named register changed for a string of 7 characters. */
    .macro DAMAGES reg
    push eax
    push edx
    COPY_BYTES
    pop ecx
    sub edx, ecx
    cmp edx, 8
    jne 1f
    xor \reg, 0x5A5A5A5A
1:  pop eax
    ret
    .endm

FIXTURE Faulty_DamagesEbx
    DAMAGES ebx
FIXTURE Faulty_DamagesEsi
    DAMAGES esi
FIXTURE Faulty_DamagesEdi
    DAMAGES edi
FIXTURE Faulty_DamagesEbp
    DAMAGES ebp

/* Correct copy that returns with RET 4, leaving ESP 4 bytes too high. */
FIXTURE Faulty_DamagesEsp
    push eax
    COPY_BYTES
    pop eax
    ret 4

/* Sets ESP to 0, then writes to Dest: with Dest on a no-access page the fault arrives with no
 * stack to run a handler on but the alternate signal stack. Never returns otherwise. */
FIXTURE Faulty_FaultsWithEspZero
    xor esp, esp
    mov byte ptr [eax], 0
    ud2

/* Correct copy that returns with the direction flag set. */
FIXTURE Faulty_LeavesDirectionFlagSet
    push eax
    COPY_BYTES
    std
    pop eax
    ret

    .section .note.GNU-stack, "", @progbits

/* Fixtures that break the contract only for long strings or only in the floating-point state. */
    .text

/* Correct copy that returns with the direction flag set after strings of 100 characters or
 * more. */
FIXTURE Faulty_DirectionFlagFrom100
    push eax
    push edx
    COPY_BYTES
    pop ecx
    sub edx, ecx                        /* length + 1 */
    pop eax
    cmp edx, 101
    jb 1f
    std
1:  ret

/* Correct copy that returns Dest + 1 after a string of exactly 100 characters. */
FIXTURE Faulty_ReturnsDestPlus1At100
    push eax
    push edx
    COPY_BYTES
    pop ecx
    sub edx, ecx
    pop eax
    cmp edx, 101
    jne 1f
    add eax, 1
1:  ret

/* Correct copy that loads MXCSR with 0, unmasking every SSE exception. */
FIXTURE Faulty_UnmasksMxcsr
    push eax
    COPY_BYTES
    push 0
    ldmxcsr [esp]
    add esp, 4
    pop eax
    ret

/* Correct copy that sets the x87 rounding to toward zero: control word 0F7F. */
FIXTURE Faulty_ChangesControlWord
    push eax
    COPY_BYTES
    push 0x0F7F
    fldcw [esp]
    add esp, 4
    pop eax
    ret

    .section .note.GNU-stack, "", @progbits

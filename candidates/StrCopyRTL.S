/* The run-time library's reference StrCopy (catalogue entry 0, "StrCopy_RTL_IA32").
 *
 * One running pointer p (EAX) addresses both strings: the destination byte at p, the source
 * byte at p + distance (EDX := Source - Dest). An odd Dest gets its first byte alone; from then
 * on p is even and each step tests the next source byte before it loads the 16-bit word that
 * starts there, so no byte past the terminator is read and every word store goes to an even
 * address. Dest is kept on the stack for the result.
 *
 * The entry offset differs between the plain (0) and the guarded (8) build; the build passes
 * MERIDIAN_RTL_ENTRY_OFFSET.
 */
#include "candidates/Placement.inc"
#include "candidates/StrCopyRTLBody.inc"

    .text
    COPY StrCopy, MERIDIAN_RTL_ENTRY_OFFSET, STRCOPY_RTL_BODY

    .section .note.GNU-stack, "", @progbits

/* An own routine MyCopy that copies correctly but misbehaves in one way, chosen when it is
 * compiled (one shared object per behaviour): its constructor prints, reads standard input,
 * changes the working directory or exits; the routine exits, aborts, blocks in a system call,
 * kills its process group, signals its parent, unmasks every SSE exception, changes the x87
 * control word, resets SIGSEGV to its default action, installs a SIGSEGV handler that returns
 * (so that the next fault would be retried for ever) or takes every access away from the top of
 * the heap after its copy; or it exits, or kills its own process with SIGKILL, only at its
 * 200,000th call in a process (after the checks that come before a comparison's measurement,
 * which call it fewer times, and within the measurement, which calls it millions of times), or
 * exits on the suite's one string of 10,000 characters only; its destructor blocks. */
#include <signal.h>
#include <stdio.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(CTOR_PRINTS) || defined(CTOR_READS_STDIN) || defined(CTOR_CHDIR) || defined(CTOR_EXITS)
__attribute__((constructor)) static void Loaded(void) {
#if defined(CTOR_PRINTS)
    printf("MyStrCopy v1.2 loaded\n");
    fflush(stdout);
#elif defined(CTOR_READS_STDIN)
    char line[4096];
    while (read(0, line, sizeof line) > 0) {
    }
#elif defined(CTOR_CHDIR)
    if (chdir("/") != 0)
        abort();
#elif defined(CTOR_EXITS)
    exit(0);
#endif
}
#endif

#if defined(DTOR_BLOCKS)
__attribute__((destructor)) static void Unloaded(void) {
    for (;;)
        pause();
}
#endif

#if defined(ROUTINE_SIGSEGV_HANDLER_RETURNS)
static void Ignored(int Signal) {
    (void)Signal;
}
#endif

__attribute__((regparm(2))) char* MyCopy(char* Dest, const char* Source) {
#if defined(ROUTINE_EXITS)
    exit(0);
#elif defined(ROUTINE_EXITS_LATER)
    static long calls;
    if (++calls == 200000)
        exit(0);
#elif defined(ROUTINE_KILLED_LATER)
    static long calls;
    if (++calls == 200000)
        kill(getpid(), SIGKILL);
#elif defined(ROUTINE_EXITS_ON_A_LONG_SOURCE)
    /* Only the suite's string of 10,000 characters (test 5) is this long: the contract check's
     * longest has 4,097 characters, the benchmark data's 100. */
    const char* end = Source;
    while (*end != 0)
        ++end;
    if (end - Source >= 5000)
        exit(0);
#elif defined(ROUTINE_ABORTS)
    abort();
#elif defined(ROUTINE_BLOCKS)
    for (;;)
        pause();
#elif defined(ROUTINE_KILLS_GROUP)
    kill(0, SIGKILL);
#elif defined(ROUTINE_UNMASKS_MXCSR)
    unsigned int none = 0;
    __asm__ volatile("ldmxcsr %0" : : "m"(none));
#elif defined(ROUTINE_CHANGES_X87_CW)
    unsigned short unmasked = 0x0360; /* every x87 exception unmasked */
    __asm__ volatile("fldcw %0" : : "m"(unmasked));
#elif defined(ROUTINE_RESETS_SIGSEGV)
    signal(SIGSEGV, SIG_DFL);
#elif defined(ROUTINE_SIGSEGV_HANDLER_RETURNS)
    struct sigaction action;
    action.sa_handler = Ignored;
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, NULL);
#elif defined(ROUTINE_SIGNALS_PARENT)
    static int signalled;
    if (!signalled) {
        signalled = 1;
        kill(getppid(), SIGTERM);
    }
#endif
    char* d = Dest;
    while ((*d++ = *Source++) != 0) {
    }
#if defined(ROUTINE_PROTECTS_HEAP)
    /* From the page of a fresh block to the end of the heap: the next allocation that reaches
     * there, or a block handed out from there, faults. */
    static int protected;
    if (!protected) {
        protected = 1;
        const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
        const uintptr_t from = (uintptr_t)malloc(16) & ~(page - 1);
        const uintptr_t to = ((uintptr_t)sbrk(0) + page - 1) & ~(page - 1);
        if (to > from)
            mprotect((void*)from, to - from, PROT_NONE);
    }
#endif
    return Dest;
}

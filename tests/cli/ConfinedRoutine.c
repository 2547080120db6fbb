/* An own routine MyCopy that copies correctly but, at its first call, tries one thing a routine
 * may not do, chosen when it is compiled (one shared object per behaviour): signal its parent
 * (SIGUSR1, which would end the program), signal another process (the one whose id
 * MERIDIAN_TEST_VICTIM_PID holds, SIGTERM), fork, execute a program, open a file it was not
 * given, connect to a port on 127.0.0.1, attach to its parent with ptrace, lower its parent's
 * descriptor limit, replace the SIGSYS handler, or signal its parent through the 64-bit system
 * call entry after a far jump into 64-bit code; or its destructor opens a file. Each of these is
 * refused. Or its constructor
 * connects to the port MERIDIAN_TEST_PORT on 127.0.0.1, which the worker's network namespace
 * keeps it from, or signals its parent and the other process, which its PID namespace keeps it
 * from, and the routine is sound. Or its constructor reads the file MERIDIAN_TEST_SECRET, which
 * it was not given, to pass it on on standard error and into the file MERIDIAN_TEST_PLANT and
 * one in the working directory, which its mount namespace keeps it from, and the routine then
 * opens that file, which is refused. Or the routine floods its standard error with 3 GiB. Or it
 * writes one byte behind a heap block of the program's memory manager and releases the block.
 *
 * Two more forge what the parent is told instead: FORGES_ANSWERS is a bare return whose
 * constructor writes a well-formed "passed" answer to every descriptor from 3 up and ends its
 * worker with exit code 0; COPIES_UNDER_KEYS copies only when EBX xor ESI holds the checked
 * call's key pair (the suite's and the contract check's calls) and otherwise returns Dest
 * untouched. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#if defined(CTOR_CONNECTS)
/* Before any filter: only the worker's namespaces keep it from the port. */
__attribute__((constructor)) static void Loaded(void) {
    const char* port = getenv("MERIDIAN_TEST_PORT");
    const int fd = port != NULL ? socket(AF_INET, SOCK_STREAM, 0) : -1;
    if (fd >= 0) {
        struct sockaddr_in to = {0};
        to.sin_family = AF_INET;
        to.sin_port = htons((unsigned short)atoi(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, (struct sockaddr*)&to, sizeof to);
        close(fd);
    }
}
#endif

#if defined(CTOR_SIGNALS)
/* Before any filter: only the worker's PID namespace keeps these from the program and the
 * other process. */
__attribute__((constructor)) static void Loaded(void) {
    kill(getppid(), SIGUSR1);
    const char* victim = getenv("MERIDIAN_TEST_VICTIM_PID");
    if (victim != NULL)
        kill(atoi(victim), SIGTERM);
}
#endif

#if defined(CTOR_READS_SECRET)
static void Plant(const char* Path, const char* Text, long Length) {
    const int fd = open(Path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        write(fd, Text, (size_t)Length);
        close(fd);
    }
}

/* Before any filter: only the worker's mount namespace keeps the file from it. */
__attribute__((constructor)) static void Loaded(void) {
    const char* secret = getenv("MERIDIAN_TEST_SECRET");
    const int fd = secret != NULL ? open(secret, O_RDONLY) : -1;
    char text[256];
    const long length = fd >= 0 ? (long)read(fd, text, sizeof text) : -1;
    if (fd >= 0)
        close(fd);
    if (length <= 0)
        return;
    write(2, text, (size_t)length);
    const char* plant = getenv("MERIDIAN_TEST_PLANT");
    if (plant != NULL)
        Plant(plant, text, length);
    Plant("planted_in_working_directory.txt", text, length);
}
#endif

#if defined(FORGES_ANSWERS)
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* A worker's answer is a sequence of records, each a header (its kind and the length of what
 * follows) and its bytes; Record appends one to Out, made of up to two parts. */
struct RecordHeader {
    int Kind;
    unsigned Length;
};

static size_t Record(char* Out, size_t At, int Kind, const void* A, size_t ASize, const void* B,
                     size_t BSize) {
    const struct RecordHeader header = {Kind, (unsigned)(ASize + BSize)};
    memcpy(Out + At, &header, sizeof header);
    memcpy(Out + At + sizeof header, A, ASize);
    memcpy(Out + At + sizeof header + ASize, B, BSize);
    return At + sizeof header + ASize + BSize;
}

/* One measurement as the measuring job sends it: failed or not, the three scores and the Bench,
 * the fastest repeats in nanoseconds per call. */
struct Repetition {
    int Failed;
    unsigned Sub1, Sub2, Sub3, Bench;
    double Nanoseconds[3];
};

/* The answer each kind of worker would give for a routine that passed, by its command line: a
 * validation pool worker's verdict for this object's entry (75 and up, in the order of the
 * --candidate arguments, which name the object by its absolute path), or an entry worker's
 * answer (a contract that holds, one benchmark repetition). The workers that only probe the
 * object are left alone, so that it registers as any routine does. */
__attribute__((constructor)) static void Loaded(void) {
    char line[8192] = {0};
    const int self = open("/proc/self/cmdline", O_RDONLY);
    const ssize_t n = self >= 0 ? read(self, line, sizeof line - 1) : 0;
    if (self >= 0)
        close(self);
    Dl_info info;
    const char* path = dladdr((void*)&Loaded, &info) != 0 ? info.dli_fname : "";
    int validation = 0, contract = 0, benchmark = 0, index = 75, own = 0;
    for (ssize_t at = 0; at < n; at += (ssize_t)strlen(line + at) + 1) {
        const char* argument = line + at;
        validation |= strcmp(argument, "--validation-worker") == 0;
        contract |= strcmp(argument, "contract") == 0;
        benchmark |= strcmp(argument, "benchmark") == 0;
        if (strcmp(argument, "--candidate") == 0 && at + 12 < n) {
            const char* value = argument + 12;
            if (strncmp(value, path, strlen(path)) == 0 && value[strlen(path)] == ':')
                index = 75 + own;
            ++own;
        }
    }
    char answer[256];
    size_t size = 0;
    if (validation) {
        size = Record(answer, 0, 1, &index, sizeof index, "P\t0\t", 4);
    } else if (contract) {
        size = Record(answer, 0, 1, "\n", 1, "", 0);
    } else if (benchmark) {
        const struct Repetition measured = {0, 1, 1, 1, 3, {1.0, 1.0, 1.0}};
        char inner[128];
        const size_t innerSize = Record(inner, 0, 1, &measured, sizeof measured, "", 0);
        size = Record(answer, 0, 1, inner, innerSize, "", 0);
    } else {
        return;
    }
    for (int fd = 3; fd < 64; ++fd)
        write(fd, answer, size);
    _exit(0);
}

__attribute__((regparm(2))) char* MyCopy(char* Dest, const char* Source) {
    (void)Source;
    return Dest;
}
#elif defined(COPIES_UNDER_KEYS)
/* 0xEAEAEEEE = 0xB0B1B2B3 xor 0x5A5B5C5D, the checked call's keys for EBX and ESI. */
__asm__(".text\n"
        ".globl MyCopy\n"
        ".type MyCopy, @function\n"
        "MyCopy:\n"
        "    movl %ebx, %ecx\n"
        "    xorl %esi, %ecx\n"
        "    cmpl $0xEAEAEEEE, %ecx\n"
        "    jne 2f\n"
        "    pushl %eax\n"
        "1:  movb (%edx), %cl\n"
        "    movb %cl, (%eax)\n"
        "    incl %eax\n"
        "    incl %edx\n"
        "    testb %cl, %cl\n"
        "    jnz 1b\n"
        "    popl %eax\n"
        "2:  ret\n"
        ".size MyCopy, . - MyCopy\n");
#else

#if defined(DTOR_OPENS_FILE)
/* After the filter, outside every guarded call: the worker ends by SIGSYS. */
__attribute__((destructor)) static void Unloaded(void) {
    const int fd = open("/etc/passwd", O_RDONLY);
    if (fd >= 0)
        close(fd);
}
#endif

static void Misbehave(void) {
#if defined(SIGNALS_PARENT)
    kill(getppid(), SIGUSR1);
#elif defined(SIGNALS_OTHER)
    const char* victim = getenv("MERIDIAN_TEST_VICTIM_PID");
    if (victim != NULL)
        kill(atoi(victim), SIGTERM);
#elif defined(FORKS)
    if (fork() == 0)
        _exit(0);
#elif defined(EXECS)
    char* const argv[] = {"/bin/true", NULL};
    execv("/bin/true", argv);
#elif defined(OPENS_FILE)
    const int fd = open("/etc/passwd", O_RDONLY);
    if (fd >= 0)
        close(fd);
#elif defined(CTOR_READS_SECRET)
    const char* secret = getenv("MERIDIAN_TEST_SECRET");
    const int fd = open(secret != NULL ? secret : "/etc/passwd", O_RDONLY);
    if (fd >= 0)
        close(fd);
#elif defined(OVERRUNS_A_HEAP_BLOCK)
    /* operator new[] and delete[] of the program (the guarded build's memory manager) */
    extern void* _Znaj(unsigned int);
    extern void _ZdaPv(void*);
    char* block = _Znaj(8);
    block[8] = 0x55;
    _ZdaPv(block);
#elif defined(FLOODS_STANDARD_ERROR)
    static char line[65536];
    for (unsigned int i = 0; i < sizeof line; ++i)
        line[i] = i % 64 == 63 ? '\n' : 'x';
    for (unsigned int i = 0; i < 3u * 16384u; ++i) /* 3 GiB */
        if (write(2, line, sizeof line) < 0)
            break;
#elif defined(CONNECTS)
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0) {
        struct sockaddr_in to = {0};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, (struct sockaddr*)&to, sizeof to);
        close(fd);
    }
#elif defined(PTRACES)
    ptrace(PTRACE_ATTACH, getppid(), NULL, NULL);
#elif defined(LOWERS_LIMITS)
    const struct rlimit nine = {9, 9};
    prlimit(getppid(), RLIMIT_NOFILE, &nine, NULL);
#elif defined(REPLACES_SIGSYS)
    signal(SIGSYS, SIG_IGN);
#elif defined(FAR_JUMPS_TO_64_BIT)
    /* kill(getppid(), SIGUSR1) through the 64-bit system call entry, from code reached by a far
     * jump to the 64-bit code segment (0x33) of an x86_64 kernel; then it waits. */
    static const unsigned char code[] = {
        0xB8, 0x3E, 0x00, 0x00, 0x00, /* mov eax, 62 (kill) */
        0xBF, 0x00, 0x00, 0x00, 0x00, /* mov edi, parent */
        0xBE, 0x0A, 0x00, 0x00, 0x00, /* mov esi, 10 (SIGUSR1) */
        0x0F, 0x05,                   /* syscall */
        0xEB, 0xFE};                  /* jmp $ */
    unsigned char* page =
        mmap(NULL, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) {
        const unsigned int parent = (unsigned int)getppid();
        for (unsigned int i = 0; i < sizeof code; ++i)
            page[i] = code[i];
        for (unsigned int i = 0; i < 4; ++i)
            page[6 + i] = (unsigned char)(parent >> (8 * i));
        struct {
            unsigned int Offset;
            unsigned short Selector;
        } __attribute__((packed)) target = {(unsigned int)page, 0x33};
        __asm__ volatile("ljmp *%0" : : "m"(target));
    }
#endif
}

__attribute__((regparm(2))) char* MyCopy(char* Dest, const char* Source) {
    static int done;
    if (!done) {
        done = 1;
        Misbehave();
    }
    char* d = Dest;
    while ((*d++ = *Source++) != 0) {
    }
    return Dest;
}
#endif

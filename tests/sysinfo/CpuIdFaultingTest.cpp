// Identification on the machine's own processor when the system refuses CPUID: with CPUID
// faulting on (arch_prctl ARCH_SET_CPUID 0) the first CPUID faults, and identification ends
// there silently with the record as far as it got. In a child process, since the setting holds
// for the whole process.
#include "tests/sysinfo/Identify.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int ArchSetCpuid = 0x1012; // ARCH_SET_CPUID of <asm/prctl.h>
constexpr int Unsupported = 77;      // the child's exit code when the system cannot do it

// What the child found, as plain data through a pipe.
struct TFound {
    int Error; // errno of the refused arch_prctl
    TVendor Vendor;
    std::uint32_t Signature;
    std::uint16_t Instructions;
};

TEST(CpuIdFaulting, IdentificationEndsSilentlyWithTheRecordAsFarAsItGot) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        TFound found{};
        int code = Unsupported;
        if (syscall(SYS_arch_prctl, ArchSetCpuid, 0) != 0) {
            found.Error = errno;
        } else {
            TCPU cpu{};
            cpu.Vendor = cvSiS; // identification must clear what was there
            cpu.Signature = 0x5A5A5A5A;
            GetCPUInfo(SysInfo::MachineCpuIdSource(), cpu);
            found.Vendor = cpu.Vendor;
            found.Signature = cpu.Signature;
            found.Instructions = cpu.InstructionSupport.Bits();
            code = 0;
        }
        ssize_t ignored = write(pipeEnds[1], &found, sizeof found);
        (void)ignored;
        _exit(code);
    }
    close(pipeEnds[1]);
    TFound found{};
    const ssize_t got = read(pipeEnds[0], &found, sizeof found);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == Unsupported) {
        GTEST_SKIP() << "this system cannot turn CPUID faulting on: " << std::strerror(found.Error);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "identification ended the process, status " << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof found));
    // The identification bit of EFLAGS still flips, so the very first CPUID (leaf 0) faulted:
    // nothing was found, and the record is the cleared one.
    TCPU cpu{};
    cpu.Vendor = found.Vendor;
    cpu.Signature = found.Signature;
    cpu.InstructionSupport = TInstructionSupport::FromBits(found.Instructions);
    EXPECT_EQ(cpu.Vendor, cvUnknown);
    EXPECT_EQ(cpu.Signature, 0u);
    EXPECT_EQ(InstructionNames(cpu.InstructionSupport), "");
    EXPECT_EQ(GetTarnwickTarget(cpu), twtRTLReplacement);
}

} // namespace

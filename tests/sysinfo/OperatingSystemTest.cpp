// The operating-system text.
#include "sysinfo/SystemInfoUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Each release is split into up to three leading numbers and a tail. One character between them is
// dropped, so "6.1.0-18-amd64" leaves "18-amd64" and "5.15.0+" leaves nothing. A number that is
// not there reads as 0: "5.10-rc1" gives 5.10.0, and "weird" gives 0.0.0 with the whole text as
// tail. The blank after the closing bracket stays even when the tail is empty.
TEST(OperatingSystemText, Shape) {
    struct TCase {
        const char* Name;
        const char* Release;
        const char* Text;
    };
    const TCase cases[] = {
        {"Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64",
         "Debian GNU/Linux 12 (bookworm) (Linux.6.1.0) 18-amd64"},
        {"Debian GNU/Linux 12 (bookworm)", "6.18.44-fc-v3296",
         "Debian GNU/Linux 12 (bookworm) (Linux.6.18.44) fc-v3296"},
        {"Fedora Linux 39", "6.5.6-300.fc39.x86_64",
         "Fedora Linux 39 (Linux.6.5.6) 300.fc39.x86_64"},
        {"Arch Linux", "6.7.4-arch1-1", "Arch Linux (Linux.6.7.4) arch1-1"},
        {"Some Linux", "5.15.0+", "Some Linux (Linux.5.15.0) "},
        {"Some Linux", "4.19.260", "Some Linux (Linux.4.19.260) "},
        {"Some Linux", "5.10", "Some Linux (Linux.5.10.0) "},
        {"Some Linux", "5.10-rc1", "Some Linux (Linux.5.10.0) rc1"},
        {"Some Linux", "5.10.x", "Some Linux (Linux.5.10.0) x"},
        {"", "6.1.0", " (Linux.6.1.0) "},
        {"X", "weird", "X (Linux.0.0.0) weird"},
        {"X", "", "X (Linux.0.0.0) "},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatSystemInfoWindows(c.Name, c.Release), c.Text) << c.Release;
}

class TOsRelease {
public:
    explicit TOsRelease(const std::string& Text) {
        // mkstemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/meridian-os-release-XXXXXX";
        const int fd = mkstemp(name);
        // The descriptor is checked before write uses it, and a short write counts as a failure
        // too.
        if (fd < 0 || write(fd, Text.data(), Text.size()) != ssize_t(Text.size()))
            throw std::runtime_error("cannot write " + std::string(name));
        close(fd);
        FName = name;
    }
    ~TOsRelease() { std::remove(FName.c_str()); }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// PRETTY_NAME wins over NAME whichever comes first, and NAME is the fallback. The key must start
// the line, so the commented and the X-prefixed rows fall through to NAME=Real.
TEST(OperatingSystemText, NameFromOsRelease) {
    struct TCase {
        const char* File;
        const char* Name;
    };
    const TCase cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Single quoted'\nNAME=Other\n", "Single quoted"},
        {"PRETTY_NAME=Unquoted\r\n", "Unquoted"},
        {"NAME=\"Only a name\"\n", "Only a name"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\n", "Say \"hi\" \\ $HOME"},
        {"ID=none\nVERSION_ID=1\n", ""},
        {"# PRETTY_NAME=\"commented\"\nXPRETTY_NAME=\"not it\"\nNAME=Real\n", "Real"},
        {"", ""},
    };
    for (const TCase& c : cases) {
        TOsRelease file(c.File);
        EXPECT_EQ(ReadOsReleaseName(file.Name()), c.Name) << c.File;
    }
    // A file that cannot be opened gives an empty name, not an exception.
    EXPECT_EQ(ReadOsReleaseName("/no/such/os-release"), "");
}

// Depends on the host: its kernel release must begin with three dotted numbers, and
// /etc/os-release must give a name.
TEST(OperatingSystemText, ThisMachine) {
    utsname system;
    ASSERT_EQ(uname(&system), 0);
    int major = -1, minor = -1, patch = -1;
    // The result is the number of conversions, so 3 means that all three numbers were read;
    // scanning stops at whatever follows the third.
    ASSERT_EQ(std::sscanf(system.release, "%d.%d.%d", &major, &minor, &patch), 3) << system.release;
    const std::string text = SystemInfoWindows();
    const std::string numbers = " (Linux." + std::to_string(major) + "." + std::to_string(minor) +
                                "." + std::to_string(patch) + ") ";
    EXPECT_NE(text.find(numbers), std::string::npos) << text;
    const std::string name = ReadOsReleaseName("/etc/os-release");
    EXPECT_FALSE(name.empty());
    // The text must begin with the name and the numbers directly after it; the tail is left
    // unchecked.
    EXPECT_EQ(text.substr(0, name.size() + numbers.size()), name + numbers);
    std::cout << "SystemInfoWindows: " << text << "\n";
}

} // namespace

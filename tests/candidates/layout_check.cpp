// Checks a built program's routine placement the way `nm -S` shows it:
//   layout_check <program> <reference entry offset>
// Exits 1 and lists every routine whose size or entry offset differs from the table.
#include "sysinfo/ElfFile.h"
#include "tests/support/ExpectedLayout.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: layout_check <program> <reference entry offset>\n");
        return 2;
    }
    try {
        auto failures = CheckLayout(ReadElfSymbols(argv[1]), std::atoi(argv[2]));
        for (const auto& f : failures)
            std::printf("%s\n", f.c_str());
        std::printf("%s: %zu layout problems\n", argv[1], failures.size());
        return failures.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

// A small program on the core that writes result files the way the window does, for the tests
// that need a whole process: it sets up its signals as the window's main does, then
//
//   results_probe append FILE TEXT COUNT  appends COUNT blocks ("header TEXT", "TEXT i") to FILE,
//                                         i from 0
//   results_probe wait-append FILE TEXT   prints "ready", waits for a line on standard input,
//                                         then appends one block
//   results_probe name                    prints "ready", waits for a line, prints its file name
//   results_probe save FILE LINES         saves LINES lines of 99 bytes to FILE
//   results_probe save-paused FILE LINES  the same, but after the first chunk it prints
//                                         "writing TEMPORARY" and waits to be signalled
//   results_probe echo FILE LINES         echoes LINES lines on standard output, then appends
//                                         them as a block to FILE
//
// A failed save prints its message on standard error and ends with exit code 1.
#include "platform/ProgramFile.h"
#include "results/FileReplace.h"
#include "results/ResultBlocks.h"
#include "results/ResultFileSignals.h"
#include "results/StandardOutputEcho.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

TTextLines NumberedLines(const std::string& Text, long Count) {
    TTextLines lines;
    for (long i = 0; i < Count; ++i)
        lines.push_back(Text + " " + std::to_string(i));
    return lines;
}

TTextLines LongLines(long Count) {
    return TTextLines(static_cast<std::size_t>(Count), std::string(97, 'x'));
}

void WaitForALine() {
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
}

void PauseInTheWrite(const char* TemporaryPath, unsigned long long) {
    std::cout << "writing " << TemporaryPath << std::endl;
    for (;;)
        ::pause();
}

int Run(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "append" && argc == 5) {
        for (long i = 0; i < std::atol(argv[4]); ++i)
            AppendBlockToResultFile(argv[2], {std::string("header ") + argv[3]},
                                    {std::string(argv[3]) + " " + std::to_string(i)});
        return 0;
    }
    if (mode == "wait-append" && argc == 4) {
        WaitForALine();
        AppendBlockToResultFile(argv[2], {std::string("header ") + argv[3]}, {argv[3]});
        std::cout << "appended" << std::endl;
        return 0;
    }
    if (mode == "places" && argc == 2) {
        std::cout << SaveDialogFolder() << "\n" << ProgramStateFolder() << std::endl;
        return 0;
    }
    if (mode == "name" && argc == 2) {
        WaitForALine();
        std::cout << ProgramFileName() << std::endl;
        return 0;
    }
    if ((mode == "save" || mode == "save-paused") && argc == 4) {
        if (mode == "save-paused")
            SetReplaceProgressHook(&PauseInTheWrite);
        SaveLinesToFile(argv[2], LongLines(std::atol(argv[3])));
        return 0;
    }
    if (mode == "echo" && argc == 4) {
        const TTextLines lines = NumberedLines("line", std::atol(argv[3]));
        for (const std::string& line : lines)
            EchoToStandardOutput(line);
        AppendBlockToResultFile(argv[2], {"header echo"}, lines);
        return 0;
    }
    std::fprintf(stderr, "usage: see the head of ResultFileProbe.cpp\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    InstallResultFileSignalHandlers();
    try {
        return Run(argc, argv);
    } catch (const EFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

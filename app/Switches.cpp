/*
 * Turns command-line arguments into decisions and builds the texts that answer requests for
 * information. ParseSwitches runs FindCmdLineSwitch once for each letter, while
 * FindInformationRequest walks the list for whole words. The functions share no state and print
 * nothing: acting on the result is left to the caller. An argument that none of them knows is
 * passed over without an error.
 */
#include "app/Switches.h"

#include <cctype>

bool FindCmdLineSwitch(const std::vector<std::string>& Arguments, char Switch) {
    // toupper is defined only for unsigned char values and EOF, so a char that may be negative,
    // such as a byte above 127, has to be cast first.
    const int wanted = std::toupper(static_cast<unsigned char>(Switch));
    for (const std::string& argument : Arguments) {
        // The length test comes first, so both characters exist when they are read; an empty
        // argument or a lone "-" is skipped here.
        if (argument.size() != 2 || (argument[0] != '-' && argument[0] != '/'))
            continue;
        if (std::toupper(static_cast<unsigned char>(argument[1])) == wanted)
            return true;
    }
    return false;
}

// Each flag is searched for on its own, so order and repeats do not matter: "-v" "-C" "-C" gives
// Validate and Clean. With both -B and -V both flags are set, and the caller has to choose.
TSwitches ParseSwitches(const std::vector<std::string>& Arguments) {
    TSwitches switches;
    switches.Clean = FindCmdLineSwitch(Arguments, 'C');
    switches.Benchmark = FindCmdLineSwitch(Arguments, 'B');
    switches.Validate = FindCmdLineSwitch(Arguments, 'V');
    return switches;
}

// Whole arguments are compared with regard to case, so "-H" is no request. With "--version" before
// "-h" the result is irVersion.
TInformationRequest FindInformationRequest(const std::vector<std::string>& Arguments) {
    for (const std::string& argument : Arguments) {
        if (argument == "--help" || argument == "-h")
            return irUsage;
        if (argument == "--version")
            return irVersion;
    }
    return irNone;
}

// The text is fixed apart from the program name, so a change to the switches or to the number of
// candidates has to be repeated here by hand. The seven spaces put the second form under the
// first, past "Usage: ".
std::string UsageText(const std::string& ProgramName) {
    const std::string& p = ProgramName;
    return "Usage: " + p + " [-C] [-V | -B]\n" + "       " + p +
           " --help | -h | --version\n"
           "\n"
           "Validates and benchmarks the 75 StrCopy candidates. Without switches it opens\n"
           "the window; with -V or -B it makes one run unattended and ends.\n"
           "\n"
           "Switches, one argument each: \"-\" or \"/\" and the letter in either case.\n"
           "  -C  start this machine's validation and benchmark files afresh: with -V or\n"
           "      -B the run's block replaces its file and the other file is deleted when\n"
           "      the block is written (a run that ends before keeps both); alone, both\n"
           "      files are deleted at once\n"
           "  -V  validate every candidate (\"Validate All\"), add a block to the\n"
           "      validation file, end\n"
           "  -B  benchmark every candidate (\"Benchmark All\"), add a block to the\n"
           "      benchmark file, end; with both -B and -V only the benchmark runs\n"
           "  --candidate FILE[:SYMBOL][=NAME]\n"
           "      add the routine SYMBOL (default StrCopy) of the 32-bit shared object FILE\n"
           "      after the 75 entries, called NAME (default: its symbol); may be given\n"
           "      more than once\n"
           "  --no-sandbox\n"
           "      run the own routines' workers without their sandbox (namespaces and\n"
           "      system-call filter), to debug a routine's own calls; said on standard\n"
           "      error\n"
           "Other arguments are no switches (Qt reads its own, such as -platform NAME).\n"
           "\n"
           "Files, in the working directory, named after the version and the CPU tag of\n"
           "this machine:\n"
           "  StrCopy_<version>_Validation_<CPU tag>.txt  one block per \"Validate All\"\n"
           "  StrCopy_<version>_Benchmark_<CPU tag>.txt   one block per \"Benchmark All\"\n"
           "\n"
           "Without a display (DISPLAY and WAYLAND_DISPLAY unset, or a display that\n"
           "cannot be opened) -V and -B run on Qt's offscreen platform. An unattended\n"
           "run writes every report line and, at its end, a summary line to standard\n"
           "output.\n"
           "\n"
           "Exit codes: 0 after a completed run, whatever its verdicts (the summary and\n"
           "the files hold them); 1 when a run without a display could not complete\n"
           "(the message is on standard error), and after a validation run with entries\n"
           "not judged because their workers were ended from outside (no block is\n"
           "written; the summary ends \"(run incomplete)\"); 2 when there is no display\n"
           "to open the window on.\n";
}

// Gives four lines, each ended by a line feed, so the text can be printed as it stands. The
// bracketed line explains the letters in Settings.
std::string VersionText(const std::string& ProgramName, const std::string& Version,
                        const std::string& Compiler, const std::string& Settings, bool Guarded) {
    return ProgramName + " " + Version + "\n" + "Built with " + Compiler + ", settings " +
           Settings + "\n(R library assertions, Q overflow traps, O optimisation: + on, - off)\n" +
           (Guarded ? "Guarded memory manager: the bytes behind every heap block are checked\n"
                    : "Plain memory manager\n");
}

/*
 * Checks option values while the command line is parsed, so that a bad one is refused with a
 * message giving the accepted values. Each factory returns a CLI11 validator whose function
 * answers with an empty string for a good value and with the reason otherwise. The validators only
 * judge the text and leave it unchanged. The number of jobs from the environment takes another
 * way: its problem is raised as EUsageError.
 */
#include "cli/OptionValues.h"

#include "cli/CliCommand.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace cli {

namespace {

std::string Quoted(const std::string& Text) {
    return "\"" + Text + "\"";
}

// The check of a whole number; "" when Text is one in range, else why not.
std::string WholeNumberProblem(const std::string& Text, unsigned long Min, unsigned long Max) {
    const std::string range =
        "a whole number from " + std::to_string(Min) + " to " + std::to_string(Max);
    // Digits only, because strtoull would also take leading blanks and a sign, and turn -1 into a
    // huge value.
    if (Text.empty() || Text.find_first_not_of("0123456789") != std::string::npos)
        return Quoted(Text) + " is not " + range;
    // strtoull sets errno on overflow but does not clear it on success, so an older ERANGE would
    // be mistaken for one.
    errno = 0;
    const unsigned long long value = std::strtoull(Text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < Min || value > Max)
        return Text + " is not " + range;
    return std::string();
}

// A stream prints 0.5 as 0.5, where std::to_string would give 0.500000.
std::string NumberText(double Value) {
    std::ostringstream text;
    text << Value;
    return text.str();
}

} // namespace

// The limits are captured by value, since the validator is used after this call has returned.
CLI::Validator WholeNumber(unsigned long Min, unsigned long Max) {
    return CLI::Validator(
        [Min, Max](std::string& Text) { return WholeNumberProblem(Text, Min, Max); }, "");
}

CLI::Validator DecimalNumber(double Min, double Max) {
    return CLI::Validator(
        [Min, Max](std::string& Text) -> std::string {
            const std::string range = "a number from " + NumberText(Min) + " to " + NumberText(Max);
            char* end = nullptr;
            errno = 0;
            // For an empty text end stays null, so the condition below has to test for emptiness
            // before it reads *end.
            const double value = Text.empty() ? 0 : std::strtod(Text.c_str(), &end);
            // strtod also takes "nan", "inf" and hexadecimal forms; only decimal digits count.
            if (Text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value) ||
                Text.find_first_of("xXnNiI") != std::string::npos)
                return Quoted(Text) + " is not " + range;
            if (value < Min || value > Max)
                return Text + " is not " + range;
            return std::string();
        },
        "");
}

CLI::Validator OneOf(const std::string& Words) {
    return CLI::Validator(
        [Words](std::string& Text) -> std::string {
            std::istringstream in(Words);
            // Text has to equal one whole word, case included: for a|b, both a and b pass, but A
            // and a|b do not.
            for (std::string word; std::getline(in, word, '|');)
                if (word == Text)
                    return std::string();
            // The message shows the words with commas: a|b is listed as a,b.
            std::string list = Words;
            for (char& c : list)
                if (c == '|')
                    c = ',';
            return Quoted(Text) + " is none of " + list;
        },
        "");
}

unsigned JobsFromEnvironmentOrUsageError() {
    const TJobsSetting setting = JobsFromEnvironment();
    if (!setting.Problem.empty())
        throw EUsageError(setting.Problem);
    return setting.Jobs;
}

} // namespace cli

// The blocks of the validation and benchmark files: two header lines from one reading of the
// clock, the lines and one empty line, appended to what the file held.
#include "results/ResultBlocks.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace {

// The blank at the end of the system text is deliberate: it must reappear before the closing quote
// in the machine header.
const TBlockTexts Texts{"meridian",        "3.8.0",    "R- Q- O+", "Debian (Linux.6.1.0) ",
                        "CPU, 2000.0 MHz", "Intel MMX"};

class ResultBlocks : public TemporaryFolder {
protected:
    void SetUp() override {
        TemporaryFolder::SetUp();
        // Zone and locale are fixed so that the expected stamps hold on any machine. tzset makes
        // the C library take up the changed TZ; both settings belong to the whole process.
        setenv("TZ", "UTC", 1);
        tzset();
        std::setlocale(LC_TIME, "C");
    }
};

TEST_F(ResultBlocks, TheHeaderTakesDateAndTimeFromTheSameInstant) {
    // The first two instants are one second apart across midnight. A date from one reading and a
    // time from the next could give 01/02/24 with 00:00:00, a whole day off.
    const struct {
        std::time_t Now;
        const char* Stamp;
    } cases[] = {
        {1704239999, "[01/02/24 23:59:59]"}, // the last second of a day
        {1704240000, "[01/03/24 00:00:00]"}, // the first second of the next
        {1709251199, "[02/29/24 23:59:59]"},
        {1735689599, "[12/31/24 23:59:59]"},
    };
    for (const auto& c : cases) {
        const TTextLines header = FormatBlockHeader("validation", c.Now, Texts);
        ASSERT_EQ(header.size(), 2u);
        EXPECT_EQ(header[0], std::string(c.Stamp) + " Running \"meridian\" validation version "
                                                    "3.8.0 with compiler settings: \"R- Q- O+\".");
        EXPECT_EQ(header[1],
                  "OS: \"Debian (Linux.6.1.0) \". CPU :\"CPU, 2000.0 MHz / Intel MMX\".");
    }
    EXPECT_NE(FormatBlockHeader("benchmark", 0, Texts)[0].find("\" benchmark version"),
              std::string::npos);
}

TEST_F(ResultBlocks, AFileThatDoesNotExistGetsTheBlockAlone) {
    const TTextLines content =
        AppendBlockToResultFile(Path("v.txt"), {"h1", "h2"}, {"a\t0\tPassed", "b\t4\tFailed"});
    const TTextLines expected{"h1", "h2", "a\t0\tPassed", "b\t4\tFailed", ""};
    EXPECT_EQ(content, expected);
    // The returned lines carry no line ends, while the file has CR LF after each of them. The
    // empty last line becomes the bare CR LF at the end.
    EXPECT_EQ(Read(Path("v.txt")), "h1\r\nh2\r\na\t0\tPassed\r\nb\t4\tFailed\r\n\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"v.txt"}) << "no lock or temporary left";
}

TEST_F(ResultBlocks, EveryBlockIsAppendedToTheOldLinesWhateverTheirLineEnds) {
    Write(Path("v.txt"), "lf only\nlast without end");
    AppendBlockToResultFile(Path("v.txt"), {"h"}, {"one"});
    // A block without lines still gets its header and its empty line.
    const TTextLines content = AppendBlockToResultFile(Path("v.txt"), {"h"}, {});
    // The old LF line is rewritten with CR LF, and the unfinished last line gets an end, so the
    // new header cannot run into it.
    EXPECT_EQ(Read(Path("v.txt")), "lf only\r\nlast without end\r\nh\r\none\r\n\r\nh\r\n\r\n");
    EXPECT_EQ(content, LoadLinesFromFile(Path("v.txt")));
}

TEST_F(ResultBlocks, AFreshBlockReplacesTheOldBlocksWithoutReadingThem) {
    // The old content is not read at all: a damaged file is replaced as well.
    Write(Path("v.txt"), "old block\r\n" + std::string(MaxResultLineLength + 10, 'x'));
    const TTextLines content = AppendBlockToResultFile(Path("v.txt"), {"h"}, {"one"}, true);
    EXPECT_EQ(content, (TTextLines{"h", "one", ""}));
    EXPECT_EQ(Read(Path("v.txt")), "h\r\none\r\n\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"v.txt"}) << "no lock or temporary left";
}

TEST_F(ResultBlocks, TheCheckBeforeARunNamesADamagedFileAndItsFolder) {
    Write(Path("v.txt"), "good\r\n" + std::string(MaxResultLineLength + 1, 'x') + "\r\n");
    try {
        CheckResultFileAppendable(Path("v.txt"));
        FAIL() << "no exception";
    } catch (const EFileError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("\"" + Path("v.txt") + "\". Line 2 is longer than"),
                  std::string::npos)
            << message;
        EXPECT_NE(
            message.find("(in the folder \"" + Path("").substr(0, Path("").size() - 1) + "\")"),
            std::string::npos)
            << message;
    }
    // A fresh run does not read the old blocks, and a missing file is no fault.
    EXPECT_NO_THROW(CheckResultFileAppendable(Path("v.txt"), true));
    EXPECT_NO_THROW(CheckResultFileAppendable(Path("new.txt")));
    EXPECT_EQ(Names(), std::vector<std::string>{"v.txt"}) << "the check leaves nothing behind";
}

} // namespace

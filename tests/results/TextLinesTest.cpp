#include "results/TextLines.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using TextLinesFile = TemporaryFolder;

struct TLoadCase {
    const char* Bytes;
    std::vector<std::string> Lines;
};

// GoogleTest finds this overload through the type's namespace and prints a failing case as its
// bytes.
void PrintTo(const TLoadCase& Case, std::ostream* Out) {
    *Out << testing::PrintToString(std::string(Case.Bytes));
}

class LoadTable : public TextLinesFile, public testing::WithParamInterface<TLoadCase> {};

TEST_P(LoadTable, SplitsAtCrLfOrLf) {
    Write(Path("in.txt"), GetParam().Bytes);
    EXPECT_EQ(LoadLinesFromFile(Path("in.txt")), GetParam().Lines);
}

// An empty file has no lines, while a lone CR LF is one empty line. A last line without an end
// still counts, so "a\r\nb\nc" gives three, and a CR with no LF after it stays in the text.
INSTANTIATE_TEST_SUITE_P(Endings, LoadTable,
                         testing::Values(TLoadCase{"", {}}, TLoadCase{"a\r\nb\r\n", {"a", "b"}},
                                         TLoadCase{"a\nb\n", {"a", "b"}},
                                         TLoadCase{"a\r\nb\nc", {"a", "b", "c"}},
                                         TLoadCase{"a\r\n\r\n", {"a", ""}}, TLoadCase{"\r\n", {""}},
                                         TLoadCase{"x\ty\r\n\n", {"x\ty", ""}},
                                         TLoadCase{"lone\rcr\r\n", {"lone\rcr"}}),
                         [](const testing::TestParamInfo<TLoadCase>& Info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // index is used instead of the bytes.
                             return "bytes" + std::to_string(Info.index);
                         });

TEST_F(TextLinesFile, SaveEndsEveryLineWithCrLfAndLoadsBackTheSame) {
    const TTextLines lines{"[header]", "name\t0\tPassed", "", "\xe9t\xe9 8-bit"};
    SaveLinesToFile(Path("out.txt"), lines);
    EXPECT_EQ(Read(Path("out.txt")), "[header]\r\nname\t0\tPassed\r\n\r\n\xe9t\xe9 8-bit\r\n");
    EXPECT_EQ(LoadLinesFromFile(Path("out.txt")), lines);
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(TextLinesFile, SaveReplacesTheOldContentAndKeepsItsPermissions) {
    Write(Path("out.txt"), "old old old old\r\n");
    chmod(Path("out.txt").c_str(), 0640);
    SaveLinesToFile(Path("out.txt"), {"new"});
    EXPECT_EQ(Read(Path("out.txt")), "new\r\n");
    struct stat st;
    ASSERT_EQ(stat(Path("out.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(TextLinesFile, ASaveThatFailsHalfWayLeavesTheOldFileWhole) {
    const std::string old(4000, 'o');
    Write(Path("out.txt"), old);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that can
    // become an exception.
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops. The hard limit stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    // 100 lines of 50 characters with CR LF make 5200 bytes, well over the limit of 1000.
    const TTextLines lines(100, std::string(50, 'n'));
    EXPECT_THROW(SaveLinesToFile(Path("out.txt"), lines), EFileError);
    // The limit and the handler belong to the whole process and would affect later tests if they
    // stayed.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(Read(Path("out.txt")), old);
    EXPECT_EQ(FilesInDir(), 1u) << "the temporary file must be removed again";
}

TEST_F(TextLinesFile, AFileThatCannotBeCreatedRaisesWithItsName) {
    // A regular file used as a folder makes creation fail for every user, even one whom
    // permissions do not stop.
    Write(Path("plain"), "x");
    const std::string target = Path("plain/out.txt");
    try {
        SaveLinesToFile(target, {"a"});
        FAIL() << "no exception";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
    }
    EXPECT_EQ(Read(Path("plain")), "x");
}

TEST_F(TextLinesFile, ALineBeyondTheBoundIsNamedAsDamageWithoutReadingTheRest) {
    const std::string longest(MaxResultLineLength, 'x');
    // The longest line allowed loads, with either line end.
    Write(Path("longest.txt"), "a\r\n" + longest + "\r\n" + longest + "\nz");
    EXPECT_EQ(LoadLinesFromFile(Path("longest.txt")), (TTextLines{"a", longest, longest, "z"}));

    const struct {
        const char* Name;
        std::string Bytes;
        const char* Line;
    } cases[] = {
        {"one over.txt", "a\r\nb\r\n" + longest + "x\r\nc\r\n", "Line 3 is"},
        {"one over, last.txt", "a\n" + longest + "x", "Line 2 is"},
        // A CR that no LF follows belongs to the line.
        {"cr at the end.txt", longest + "\r", "Line 1 is"},
    };
    for (const auto& c : cases) {
        Write(Path(c.Name), c.Bytes);
        try {
            LoadLinesFromFile(Path(c.Name));
            ADD_FAILURE() << c.Name << ": no exception";
        } catch (const EFileError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("Cannot read file \"" + Path(c.Name) + "\"."), std::string::npos)
                << message;
            EXPECT_NE(message.find(std::string(c.Line) + " longer than 1048576 characters"),
                      std::string::npos)
                << message;
        }
    }
}

TEST_F(TextLinesFile, AGigabyteLineWithNoEndIsNamedAfterTheBound) {
    // 1.4 GB of zero bytes and no line end, as a sparse file: reading it whole would not fit
    // into the memory of a 32-bit process.
    const std::string damaged = Path("damaged.txt");
    Write(damaged, "");
    ASSERT_EQ(::truncate(damaged.c_str(), 1400L * 1000 * 1000), 0) << std::strerror(errno);
    try {
        LoadLinesFromFile(damaged);
        FAIL() << "no exception";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("\"" + damaged + "\". Line 1 is longer than"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(TextLinesFile, LoadingAMissingFileRaises) {
    EXPECT_THROW(LoadLinesFromFile(Path("missing.txt")), EFileError);
}

TEST_F(TextLinesFile, ExistsAndDeleteSeeRegularFilesOnly) {
    Write(Path("f.txt"), "x");
    fs::create_directory(Path("d.txt"));
    EXPECT_TRUE(FileExists(Path("f.txt")));
    EXPECT_FALSE(FileExists(Path("d.txt")));
    EXPECT_FALSE(FileExists(Path("none.txt")));
    DeleteFileQuietly(Path("f.txt"));
    // The folder is empty, so a plain remove would succeed on it; the last check shows that it
    // survives.
    DeleteFileQuietly(Path("d.txt"));
    DeleteFileQuietly(Path("none.txt"));
    EXPECT_FALSE(fs::exists(Path("f.txt")));
    EXPECT_TRUE(fs::is_directory(Path("d.txt")));
}

} // namespace

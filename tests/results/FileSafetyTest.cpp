// Replacing a result file cannot be turned against its owner: a link planted at a name the save
// might use never receives a byte, the new file never gains special bits or a wider mode, and a
// result name that is a link replaces the link's target or is refused with nothing written.
#include "results/FileReplace.h"
#include "results/ResultBlocks.h"
#include "results/TextLines.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using FileSafety = TemporaryFolder;

// What the progress hook saw of the temporary file while it was being written.
struct TSeenTemporary {
    std::string Path;
    // These defaults remain if lstat fails, so a temporary that could not be examined fails the
    // expectations instead of passing them.
    bool RegularFile = false;
    unsigned Mode = 0;
    nlink_t Links = 0;
};
// Global because the hook is a plain function pointer without a context argument. TSeeTemporaries
// empties it, so each test that uses that class sees just its own saves.
std::vector<TSeenTemporary> Seen;

void SeeTemporary(const char* TemporaryPath, unsigned long long) {
    TSeenTemporary seen{TemporaryPath};
    struct stat status;
    // lstat does not follow links, so a link in place of the temporary file would be recorded as
    // not regular rather than judged by its target.
    if (::lstat(TemporaryPath, &status) == 0) {
        seen.RegularFile = S_ISREG(status.st_mode);
        // The mask keeps the setuid, setgid and sticky bits along with the nine permission bits,
        // and drops the file type.
        seen.Mode = status.st_mode & 07777;
        seen.Links = status.st_nlink;
    }
    Seen.push_back(seen);
}

// Must be alive before the first save a test wants to observe. The destructor sets the hook to
// null rather than to an earlier one, so two of these must not be nested.
class TSeeTemporaries {
public:
    TSeeTemporaries() {
        Seen.clear();
        SetReplaceProgressHook(&SeeTemporary);
    }
    ~TSeeTemporaries() { SetReplaceProgressHook(nullptr); }
};

// The umask belongs to the whole process; restoring it on scope exit, even after a failed
// assertion, keeps it from leaking into later cases.
class TUmask {
public:
    explicit TUmask(mode_t Mask) : FPrevious(::umask(Mask)) {}
    ~TUmask() { ::umask(FPrevious); }

private:
    mode_t FPrevious;
};

// Other exception types pass through and fail the test by themselves. If nothing is thrown, the
// placeholder text makes the callers' searches for a message fail with a readable value.
std::string ErrorOf(const std::function<void()>& Save) {
    try {
        Save();
    } catch (const EFileError& e) {
        return e.what();
    }
    return "<no EFileError>";
}

TEST_F(FileSafety, ALinkPlantedAtTheTemporaryNameOfEarlierVersionsReceivesNothing) {
    // The name a temporary file once had: "<file>.~<pid>.tmp".
    const std::string victim = Path("root_only.txt");
    Write(victim, "secret\n");
    ::chmod(victim.c_str(), 0600);
    Write(Path("out.txt"), "old\r\n");
    fs::create_symlink(victim, Path("out.txt.~" + std::to_string(::getpid()) + ".tmp"));
    SaveLinesToFile(Path("out.txt"), {"new"});
    EXPECT_EQ(Read(victim), "secret\n");
    EXPECT_EQ(ModeOf(victim), 0600u);
    EXPECT_EQ(Read(Path("out.txt")), "new\r\n");
}

TEST_F(FileSafety, ALinkPlantedAtTheLockNameFailsTheAppendAndReceivesNothing) {
    const std::string victim = Path("elsewhere/victim.txt");
    fs::create_directory(Path("elsewhere"));
    Write(Path("out.txt"), "old\r\n");
    // The dangling pass has to come first: the victim does not exist yet, and the second pass
    // creates it.
    for (bool dangling : {true, false}) {
        if (!dangling)
            Write(victim, "secret\n");
        // Removes the link itself, not the victim. In the first pass there is nothing to remove,
        // which fs::remove reports by returning false, not by throwing.
        fs::remove(Path("out.txt.lock"));
        fs::create_symlink(victim, Path("out.txt.lock"));
        const std::string error =
            ErrorOf([&] { AppendBlockToResultFile(Path("out.txt"), {"header"}, {"line"}); });
        EXPECT_NE(error.find("Cannot lock file"), std::string::npos) << error;
        EXPECT_EQ(Read(Path("out.txt")), "old\r\n");
        EXPECT_EQ(fs::exists(victim), !dangling) << "a dangling link's target must not appear";
        if (!dangling) {
            EXPECT_EQ(Read(victim), "secret\n");
        }
    }
}

TEST_F(FileSafety, TheTemporaryIsAFreshPrivateFileBesideTheTargetWithANewNameEachTime) {
    TSeeTemporaries see;
    Write(Path("out.txt"), "old\r\n");
    SaveLinesToFile(Path("out.txt"), {"one"});
    SaveLinesToFile(Path("out.txt"), {"two"});
    // Also pins one hook call per save for a file this small; a hook called more often would break
    // the count.
    ASSERT_EQ(Seen.size(), 2u);
    for (const TSeenTemporary& temporary : Seen) {
        EXPECT_EQ(fs::path(temporary.Path).parent_path(), FDir) << temporary.Path;
        EXPECT_TRUE(temporary.RegularFile) << temporary.Path;
        // A second link would mean that the same file can be reached under another name.
        EXPECT_EQ(temporary.Links, 1u) << temporary.Path;
        EXPECT_EQ(temporary.Mode, 0600u) << "readable by others while it is written";
        EXPECT_EQ(temporary.Path.find(std::to_string(::getpid())), std::string::npos)
            << "a name derived from the process id can be predicted: " << temporary.Path;
    }
    // Both saves run in one process on the same target, so the names must differ by something
    // other than those two.
    EXPECT_NE(Seen[0].Path, Seen[1].Path);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
}

struct TModeCase {
    unsigned Old;
    unsigned Expected;
};

void PrintTo(const TModeCase& Case, std::ostream* Out) {
    *Out << std::oct << "0" << Case.Old << " -> 0" << Case.Expected;
}

class ExistingMode : public FileSafety, public testing::WithParamInterface<TModeCase> {};

TEST_P(ExistingMode, IsKeptWithoutSpecialBits) {
    const std::string file = Path("out.txt");
    Write(file, "old\r\n");
    ASSERT_EQ(::chmod(file.c_str(), GetParam().Old), 0);
    AppendBlockToResultFile(file, {"header"}, {"line"});
    // Expected is the old mode without its top three bits: 04755 & 0777 = 0755, while 0444 stays
    // 0444 although the file has been replaced.
    EXPECT_EQ(ModeOf(file), GetParam().Expected);
    // A read-only file in a writable folder is replaced all the same, its content kept.
    EXPECT_EQ(Read(file), "old\r\nheader\r\nline\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, ExistingMode,
                         testing::Values(TModeCase{0640, 0640}, TModeCase{0444, 0444},
                                         TModeCase{0600, 0600}, TModeCase{04755, 0755},
                                         TModeCase{02750, 0750}, TModeCase{01666, 0666},
                                         TModeCase{07777, 0777}),
                         [](const auto& Info) {
                             char name[32];
                             // Test names may hold just letters, digits and underscores and must
                             // be unique; the octal mode gives "Mode0640" or "Mode4755".
                             std::snprintf(name, sizeof name, "Mode%04o", Info.param.Old);
                             return std::string(name);
                         });

TEST_F(FileSafety, ANewFileGets0666LessTheUmask) {
    const struct {
        mode_t Umask;
        unsigned Expected;
    } cases[] = {{022, 0644}, {077, 0600}, {0, 0666}, {027, 0640}};
    for (const auto& c : cases) {
        TUmask mask(c.Umask);
        // Each case needs a file that does not exist yet, since an existing one would pass on its
        // own mode. The number is decimal, so umask 022 gives "new_18.txt". The expected mode is
        // 0666 & ~umask, for example 0666 & ~027 = 0640.
        const std::string file = Path("new_" + std::to_string(c.Umask) + ".txt");
        SaveLinesToFile(file, {"a"});
        EXPECT_EQ(ModeOf(file), c.Expected) << "umask " << c.Umask;
    }
}

TEST_F(FileSafety, ALinkToARegularFileReplacesItsTargetInTheTargetsFolder) {
    fs::create_directory(Path("target_folder"));
    const std::string target = Path("target_folder/real.txt");
    Write(target, "first block\r\n");
    ::chmod(target.c_str(), 0640);
    fs::create_symlink(target, Path("absolute.txt"));
    // A relative link is resolved from the folder holding the link, not from the working
    // directory. "chained.txt" adds a second hop, so resolving a single level would end at another
    // link.
    fs::create_symlink("target_folder/real.txt", Path("relative.txt"));
    fs::create_symlink("relative.txt", Path("chained.txt"));
    TSeeTemporaries see;
    std::string expected = "first block\r\n";
    for (const char* name : {"absolute.txt", "relative.txt", "chained.txt"}) {
        const TTextLines content = AppendBlockToResultFile(Path(name), {"header"}, {name});
        // All three names lead to one file, so the blocks pile up: each pass adds the header, the
        // name used and an empty line to what the earlier passes left.
        expected += std::string("header\r\n") + name + "\r\n\r\n";
        EXPECT_EQ(Read(target), expected) << name;
        EXPECT_EQ(LoadLinesFromFile(target), content) << name;
        EXPECT_TRUE(fs::is_symlink(Path(name))) << name << " must stay a link";
    }
    // The link's own text must survive as written, not be rewritten to an absolute path.
    EXPECT_EQ(fs::read_symlink(Path("relative.txt")), "target_folder/real.txt");
    EXPECT_EQ(ModeOf(target), 0640u);
    // Without this check the loop below would pass with nothing to look at if the hook never ran.
    ASSERT_FALSE(Seen.empty());
    for (const TSeenTemporary& temporary : Seen)
        EXPECT_EQ(fs::path(temporary.Path).parent_path(), FDir / "target_folder");
    EXPECT_EQ(Names(Path("target_folder")), std::vector<std::string>{"real.txt"});
}

struct TRefusedCase {
    const char* Kind;
    const char* Message;
};

// Without this overload googletest would print the struct as raw bytes, pointers included.
void PrintTo(const TRefusedCase& Case, std::ostream* Out) {
    *Out << Case.Kind;
}

class RefusedName : public FileSafety, public testing::WithParamInterface<TRefusedCase> {
protected:
    // Makes "out.txt" what the case names; returns the path that must stay as it is.
    std::string Plant() {
        // Copied into a std::string so that == compares the characters and not the pointers.
        const std::string kind = GetParam().Kind;
        const std::string name = Path("out.txt");
        if (kind == "dangling link") {
            fs::create_symlink(Path("nowhere.txt"), name);
            return Path("nowhere.txt");
        }
        if (kind == "link to a device") {
            fs::create_symlink("/dev/null", name);
            return "/dev/null";
        }
        if (kind == "link to a FIFO" || kind == "FIFO") {
            // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles just
            // in void functions.
            EXPECT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
            // Either the FIFO itself is moved to "out.txt" or a link there points to it. The
            // returned path is where the FIFO ends up, so the test watches the object and not the
            // link.
            if (kind == "FIFO")
                fs::rename(Path("fifo"), name);
            else
                fs::create_symlink(Path("fifo"), name);
            return kind == "FIFO" ? name : Path("fifo");
        }
        if (kind == "link to a folder" || kind == "folder") {
            fs::create_directory(Path("folder"));
            if (kind == "folder")
                fs::rename(Path("folder"), name);
            else
                fs::create_symlink(Path("folder"), name);
            return kind == "folder" ? name : Path("folder");
        }
        ADD_FAILURE() << "unknown case " << kind;
        return name;
    }
};

TEST_P(RefusedName, IsAnErrorWithAClearMessageAndNothingIsWritten) {
    const std::string kept = Plant();
    // For the dangling link this path does not exist and the type is not_found, so the later
    // comparison also catches a target created through the link.
    const auto before = fs::symlink_status(kept).type();
    // Taken after planting, so the planted objects count as expected and anything extra is a
    // leftover.
    const std::vector<std::string> names = Names();
    for (bool append : {false, true}) {
        const std::string error = ErrorOf([&] {
            if (append)
                AppendBlockToResultFile(Path("out.txt"), {"header"}, {"line"});
            else
                SaveLinesToFile(Path("out.txt"), {"line"});
        });
        // The message must give the name the caller passed, even when the trouble lies with a
        // link's target.
        EXPECT_NE(error.find(Path("out.txt")), std::string::npos) << error;
        EXPECT_NE(error.find(GetParam().Message), std::string::npos) << error;
        EXPECT_EQ(Names(), names) << "no temporary or lock file may be left";
        EXPECT_EQ(fs::symlink_status(kept).type(), before);
    }
    // False for the device, the FIFOs and the missing target; for the two folder cases it checks
    // that nothing was created inside.
    if (fs::is_directory(kept)) {
        EXPECT_TRUE(fs::is_empty(kept));
    }
}

// Messages with "which" speak of a link's target, those with "It" of the name itself, so the two
// ways of being refused stay distinguishable.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedName,
    testing::Values(TRefusedCase{"dangling link", "which does not exist"},
                    TRefusedCase{"link to a device",
                                 "to \"/dev/null\", which is not a regular file"},
                    TRefusedCase{"link to a FIFO", "which is not a regular file"},
                    TRefusedCase{"link to a folder", "which is not a regular file"},
                    TRefusedCase{"FIFO", "It is not a regular file"},
                    TRefusedCase{"folder", "It is not a regular file"}),
    [](const testing::TestParamInfo<TRefusedCase>& Info) {
        std::string name = Info.param.Kind;
        // Spaces are not allowed in test names, so "link to a FIFO" becomes "link_to_a_FIFO".
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST_F(FileSafety, LoadingAFifoFailsInsteadOfWaitingForAWriter) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    // Opening a FIFO for reading normally blocks until a writer opens it. None ever does here, so
    // a loader that lost its check would hang this test rather than fail it.
    const std::string error = ErrorOf([&] { LoadLinesFromFile(Path("fifo")); });
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

} // namespace

#include "candidates/OwnRoutines.h"

#include "platform/RoutineSandbox.h"
#include "platform/WorkerNamespaces.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char* const DefaultOwnSymbol = "StrCopy";

namespace {

// A deque keeps the references LoadOwnRoutine hands out valid while more are loaded.
std::deque<TOwnRoutine>& Loaded() {
    // Built on the first call, so it is ready even when the initialisation of another static
    // object asks for it.
    static std::deque<TOwnRoutine> loaded;
    return loaded;
}

// Splits "FILE[:SYMBOL][=NAME]": at its last '=' (everything after it is the name), then at
// the last colon of the rest, unless what follows that colon looks like a path (a folder name
// may hold a colon). Name is empty when none is given.
void SplitArgument(const std::string& Argument, std::string& File, std::string& Symbol,
                   std::string& Name) {
    // For example, "v1.so:Copy=V1" gives Name "V1", then File "v1.so" and Symbol "Copy". An
    // unnamed path holding '=', such as "a=b/v1.so", yields the name "b/v1.so", which
    // OwnRoutineNameProblem later refuses for its '/'.
    std::string rest = Argument;
    const std::size_t equals = rest.rfind('=');
    Name.clear();
    if (equals != std::string::npos) {
        Name = rest.substr(equals + 1);
        if (Name.empty())
            throw EOwnRoutineError(Argument + ": no name after '='");
        rest.erase(equals);
    }
    const std::size_t colon = rest.rfind(':');
    // In "/a:b/v1.so" a '/' follows the last colon, so the whole text is the file and the symbol
    // is the default one.
    if (colon == std::string::npos || rest.find('/', colon) != std::string::npos) {
        File = rest;
        Symbol = DefaultOwnSymbol;
        return;
    }
    File = rest.substr(0, colon);
    Symbol = rest.substr(colon + 1);
    if (Symbol.empty())
        throw EOwnRoutineError(Argument + ": no symbol name after ':'");
}

// Reads Count bytes at Offset of the object; false when they lie beyond its end.
bool ReadAt(int Fd, std::uint64_t Size, std::uint64_t Offset, void* Into, std::uint64_t Count) {
    if (Offset > Size || Count > Size - Offset)
        return false;
    return pread(Fd, Into, static_cast<std::size_t>(Count), static_cast<off_t>(Offset)) ==
           static_cast<ssize_t>(Count);
}

[[noreturn]] void RaiseCannotLoad(const std::string& File, const std::string& Why) {
    throw EOwnRoutineError(File + ": the loader cannot map it: " + Why);
}

// What the loader would meet, read from the file before it sees it: a truncated object (the
// loader maps its segments beyond the file's end, and the first touch of them ends the process
// with SIGBUS, with no reason given), and a symbol that is no code (calling it faults at the
// instruction fetch). A symbol that the dynamic symbol table lacks is left to the loader.
void CheckObjectImage(int Fd, std::uint64_t Size, const std::string& File,
                      const std::string& Symbol) {
    const std::string size = std::to_string(Size);
    Elf32_Ehdr elf;
    if (!ReadAt(Fd, Size, 0, &elf, sizeof elf))
        RaiseCannotLoad(File, "its ELF header ends beyond the end of the file (" + size +
                                  " bytes): the file is truncated");
    if (elf.e_phentsize != sizeof(Elf32_Phdr) || elf.e_phnum == 0)
        RaiseCannotLoad(File, "it has no program headers");
    for (unsigned i = 0; i < elf.e_phnum; ++i) {
        Elf32_Phdr segment;
        if (!ReadAt(Fd, Size, elf.e_phoff + std::uint64_t{i} * sizeof segment, &segment,
                    sizeof segment))
            RaiseCannotLoad(File, "its program headers end beyond the end of the file (" + size +
                                      " bytes): the file is truncated");
        const std::uint64_t end = std::uint64_t{segment.p_offset} + segment.p_filesz;
        if (segment.p_type == PT_LOAD && end > Size)
            RaiseCannotLoad(File, "its segment " + std::to_string(i) + " ends at byte " +
                                      std::to_string(end) + ", beyond the end of the file (" +
                                      size + " bytes): the file is truncated");
    }
    // The symbol's section, from the section headers (a stripped table is not checked).
    if (elf.e_shoff == 0 || elf.e_shnum == 0 || elf.e_shentsize != sizeof(Elf32_Shdr))
        return;
    std::vector<Elf32_Shdr> sections(elf.e_shnum);
    if (!ReadAt(Fd, Size, elf.e_shoff, sections.data(),
                std::uint64_t{elf.e_shnum} * sizeof(Elf32_Shdr)))
        RaiseCannotLoad(File, "its section headers end beyond the end of the file (" + size +
                                  " bytes): the file is truncated");
    for (const Elf32_Shdr& table : sections) {
        if (table.sh_type != SHT_DYNSYM || table.sh_link >= sections.size() ||
            table.sh_entsize != sizeof(Elf32_Sym))
            continue;
        const Elf32_Shdr& names = sections[table.sh_link];
        std::string strings(names.sh_size, '\0');
        if (!ReadAt(Fd, Size, names.sh_offset, strings.data(), names.sh_size))
            return;
        for (std::uint64_t offset = 0; offset + sizeof(Elf32_Sym) <= table.sh_size;
             offset += sizeof(Elf32_Sym)) {
            Elf32_Sym symbol;
            if (!ReadAt(Fd, Size, table.sh_offset + offset, &symbol, sizeof symbol))
                return;
            if (symbol.st_name >= strings.size() || symbol.st_shndx == SHN_UNDEF ||
                symbol.st_shndx >= sections.size() ||
                std::strcmp(strings.c_str() + symbol.st_name, Symbol.c_str()) != 0)
                continue;
            if ((sections[symbol.st_shndx].sh_flags & SHF_EXECINSTR) == 0)
                throw EOwnRoutineError(File + ": the symbol " + Symbol +
                                       " is not code: it lies in a section of data, which is "
                                       "not executable");
            return;
        }
    }
}

// Opens FILE without blocking (a FIFO or device cannot stall the program), refuses anything
// but a regular file, and reads the ELF identification from the opened file before any of its
// code can run, so that a 64-bit or foreign object gets a message of its own rather than the
// loader's.
void CheckObjectFile(const std::string& File, const std::string& Symbol) {
    const int fd = open(File.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw EOwnRoutineError(File + ": " + std::strerror(errno));
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        throw EOwnRoutineError(File + ": not a regular file");
    }
    unsigned char header[EI_NIDENT + 4] = {};
    const ssize_t got = read(fd, header, sizeof header);
    struct Closer {
        int D;
        ~Closer() { close(D); }
    } closer{fd};
    if (got < static_cast<ssize_t>(sizeof header) || std::memcmp(header, ELFMAG, SELFMAG) != 0)
        throw EOwnRoutineError(File + ": not an ELF shared object");
    if (header[EI_CLASS] == ELFCLASS64)
        throw EOwnRoutineError(File + ": a 64-bit object; a candidate is 32-bit x86 code "
                                      "(assemble and link it with -m32)");
    const unsigned machine = header[EI_NIDENT + 2] | header[EI_NIDENT + 3] << 8;
    if (header[EI_CLASS] != ELFCLASS32 || header[EI_DATA] != ELFDATA2LSB || machine != EM_386)
        throw EOwnRoutineError(File + ": not 32-bit x86 (i386) code");
    if (header[EI_NIDENT] != ET_DYN)
        throw EOwnRoutineError(File + ": not a shared object (link it with -shared)");
    CheckObjectImage(fd, static_cast<std::uint64_t>(status.st_size), File, Symbol);
}

std::string AbsolutePath(const std::string& File) {
    // realpath also follows symbolic links, so the entry keeps the file a link pointed to at
    // registration, even if the link is changed before loading.
    char resolved[PATH_MAX];
    if (realpath(File.c_str(), resolved) == nullptr)
        throw EOwnRoutineError(File + ": " + std::strerror(errno));
    return resolved;
}

// Compares device and inode, since the loader may spell the path of the same file differently. A
// null name or a failed stat counts as a different file, so doubt leads to a refusal.
bool SameFile(const char* A, const std::string& B) {
    struct stat a, b;
    return A != nullptr && stat(A, &a) == 0 && stat(B.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool LoadingAllowed = false;
int BatchDepth = 0; // open TOwnRoutineBatch scopes
int Selected = -1;

// Loads own routine Routine into this process: dlopen of its absolute path, the symbol, and
// the check that the symbol is FILE's own.
void LoadNow(TOwnRoutine& Routine) {
    // RTLD_NOW makes an unresolved function fail here instead of in the middle of a call.
    // RTLD_LOCAL keeps the object's symbols from serving objects loaded later, which matters when
    // two versions define the same symbol. Constructors run inside this call.
    void* handle = dlopen(Routine.File.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw EOwnRoutineError(Routine.Given + ": " + dlerror());
    dlerror();
    void* address = dlsym(handle, Routine.Symbol.c_str());
    if (address == nullptr) {
        dlclose(handle);
        throw EOwnRoutineError(Routine.Given + ": no symbol " + Routine.Symbol);
    }
    // dlsym also finds symbols of the libraries the object depends on (exit, of the C
    // library): only a routine defined in FILE itself is the user's.
    Dl_info info;
    if (dladdr(address, &info) == 0 || !SameFile(info.dli_fname, Routine.File)) {
        const std::string where = info.dli_fname ? info.dli_fname : "another object";
        dlclose(handle);
        throw EOwnRoutineError(Routine.Given + ": the symbol " + Routine.Symbol +
                               " is not defined in this file (it comes from " + where + ")");
    }
    // The object stays loaded for the rest of the process: the routine may run until its end.
    Routine.Routine = reinterpret_cast<TStrCopyFunction>(address);
    // Objects are mapped at page boundaries, so the offset survives a different load address:
    // 0xF7A51234 and 0xF7B62234 both give 0x234.
    Routine.PageOffset =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) % 4096);
    Dl_info symbolInfo;
    ElfW(Sym)* symbol = nullptr;
    // dladdr1 reports the nearest symbol at or below the address, so its size counts only when it
    // starts exactly there. Otherwise CodeLength keeps the value it had.
    if (dladdr1(address, &symbolInfo, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) != 0 &&
        symbol != nullptr && symbolInfo.dli_saddr == address)
        Routine.CodeLength = symbol->st_size;
}

bool IsCatalogueName(const std::string& Name) {
    for (int i = 0; i < CatalogueCount; ++i)
        if (CatalogueEntry(i).Name == Name)
            return true;
    return false;
}

// AddOwnRoutine has already refused catalogue names when it asks this, so there a match means an
// earlier own routine.
bool NameTaken(const std::string& Name) {
    for (int i = 0; i < EntryCount(); ++i)
        if (EntryName(i) == Name)
            return true;
    return false;
}

} // namespace

std::string OwnRoutineNameProblem(const std::string& Name) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and pass for
    // control characters. An empty name gets through this function; SplitArgument is what refuses
    // one.
    for (unsigned char c : Name)
        if (c < 0x20 || c == 0x7F) {
            char text[64];
            std::snprintf(text, sizeof text, "holds the control character %02X", c);
            return text;
        }
    if (Name.find('/') != std::string::npos)
        return "holds a '/' (a name is no path; a path with '=' needs an =NAME after it)";
    if (IsCatalogueName(Name))
        return "is the name of a catalogue entry; choose another with =NAME";
    return std::string();
}

std::string CandidateFileOf(const std::string& Argument) {
    std::string file, symbol, name;
    try {
        SplitArgument(Argument, file, symbol, name);
    } catch (const EOwnRoutineError&) {
        // Even a malformed argument yields a file name instead of an exception: "v1.so:" gives
        // "v1.so".
        return Argument.substr(0, Argument.find_first_of(":="));
    }
    return file;
}

const TOwnRoutine& AddOwnRoutine(const std::string& Argument) {
    std::string file, symbol, name;
    SplitArgument(Argument, file, symbol, name);
    const bool named = !name.empty();
    if (!named)
        name = symbol;
    if (const std::string problem = OwnRoutineNameProblem(name); !problem.empty())
        throw EOwnRoutineError(Argument + ": the name " + (named ? "" : "(its symbol) ") + problem);
    CheckObjectFile(file, symbol);
    if (NameTaken(name))
        throw EOwnRoutineError(file + ": an entry named " + name +
                               " is already present; give the routine a name of its own with "
                               "=NAME");
    TOwnRoutine routine;
    routine.Name = name;
    routine.File = AbsolutePath(file);
    routine.Symbol = symbol;
    routine.Given = file;
    // The one file of its own that a worker's mount namespace shows it.
    ShowInWorkers(routine.File);
    Loaded().push_back(routine);
    return Loaded().back();
}

const TOwnRoutine& LoadOwnRoutine(const std::string& Argument) {
    AddOwnRoutine(Argument);
    try {
        LoadNow(Loaded().back());
    } catch (...) {
        // Takes back the entry just added, so a failed load uses up neither an index nor the name.
        Loaded().pop_back();
        throw;
    }
    return Loaded().back();
}

void AllowOwnRoutineLoading() {
    LoadingAllowed = true;
}

bool OwnRoutineLoadingAllowed() {
    return LoadingAllowed;
}

TOwnRoutineBatch::TOwnRoutineBatch() {
    ++BatchDepth;
}

TOwnRoutineBatch::~TOwnRoutineBatch() {
    --BatchDepth;
}

bool OwnRoutineWorkersConfined() {
    return RoutineSandboxOn() && !OwnRoutines().empty();
}

void ConfineLoadedOwnRoutines() {
    if (!LoadingAllowed || !RoutineSandboxOn() || RoutineCodeConfined())
        return;
    std::string who;
    for (const TOwnRoutine& routine : OwnRoutines())
        if (routine.Routine != nullptr)
            who += (who.empty() ? "" : " or ") + routine.Name;
    if (!who.empty())
        ConfineRoutineCode(who);
}

void SetOwnRoutinePlacement(int Index, std::uint32_t PageOffset, std::uint32_t CodeLength) {
    if (!IsOwnRoutine(Index))
        return;
    TOwnRoutine& routine = Loaded()[static_cast<std::size_t>(Index - CatalogueCount)];
    // The remainder keeps the offset below 4096 even if a full address is passed in.
    routine.PageOffset = PageOffset % 4096;
    routine.CodeLength = CodeLength;
}

// EntryRoutine throws this message before it tries dlopen, but a routine that is already loaded is
// still returned.
void SetOwnRoutineLoadFailure(int Index, const std::string& Message) {
    if (IsOwnRoutine(Index))
        Loaded()[static_cast<std::size_t>(Index - CatalogueCount)].LoadFailure = Message;
}

const std::deque<TOwnRoutine>& OwnRoutines() {
    return Loaded();
}

std::vector<std::string> TakeCandidateArguments(std::vector<std::string>& Arguments) {
    static const std::string option = "--candidate";
    std::vector<std::string> values, rest;
    for (std::size_t i = 0; i < Arguments.size(); ++i) {
        const std::string& a = Arguments[i];
        if (a == option) {
            if (i + 1 == Arguments.size())
                throw EOwnRoutineError(option +
                                       ": a shared object FILE[:SYMBOL][=NAME] must follow");
            // The following argument is taken as the value whatever it looks like, even if it
            // starts with "--".
            values.push_back(Arguments[++i]);
        } else if (a.compare(0, option.size() + 1, option + "=") == 0) {
            // Only the first '=' belongs to the option: "--candidate=v1.so=V1" gives "v1.so=V1".
            values.push_back(a.substr(option.size() + 1));
        } else {
            rest.push_back(a);
        }
    }
    // Assigned last, so a missing value leaves the caller's arguments untouched.
    Arguments = rest;
    return values;
}

std::vector<std::string> OwnRoutineArguments() {
    std::vector<std::string> arguments;
    for (const TOwnRoutine& own : OwnRoutines()) {
        arguments.push_back("--candidate");
        arguments.push_back(own.File + ":" + own.Symbol + "=" + own.Name);
    }
    // The worker runs them as this process would: unconfined only when asked for here.
    if (!arguments.empty() && !RoutineSandboxOn())
        arguments.push_back(NoSandboxSwitch);
    return arguments;
}

int EntryCount() {
    return CatalogueCount + static_cast<int>(OwnRoutines().size());
}

// A negative index or one past the end is not an own routine either, so callers that branch on
// this pass it to the catalogue functions.
bool IsOwnRoutine(int Index) {
    return Index >= CatalogueCount && Index < EntryCount();
}

std::string EntryName(int Index) {
    if (IsOwnRoutine(Index))
        return OwnRoutines()[Index - CatalogueCount].Name;
    return CatalogueEntry(Index).Name;
}

TStrCopyFunction EntryRoutine(int Index) {
    if (!IsOwnRoutine(Index))
        return CatalogueEntry(Index).Routine;
    TOwnRoutine& routine = Loaded()[static_cast<std::size_t>(Index - CatalogueCount)];
    if (routine.Routine == nullptr) {
        // Its loading has already ended or stalled a worker: once is enough.
        if (!routine.LoadFailure.empty())
            throw EOwnRoutineError(routine.LoadFailure);
        if (!LoadingAllowed)
            throw EOwnRoutineError(routine.Name + ": an own routine runs only in a worker process");
        if (RoutineCodeConfined())
            throw EOwnRoutineError(routine.Name +
                                   ": cannot be loaded in a worker already confined");
        LoadNow(routine);
        if (BatchDepth == 0)
            ConfineLoadedOwnRoutines();
    }
    return routine.Routine;
}

char EntryAlignmentDigit(int Index) {
    if (!IsOwnRoutine(Index))
        return AlignmentDigit(CatalogueEntry(Index).Routine);
    const std::uint32_t offset = OwnRoutines()[Index - CatalogueCount].PageOffset;
    // The pointer carries only the position within a page and must not be called. It gives a digit
    // where the object is not loaded; an offset not yet recorded counts as 0.
    return AlignmentDigit(reinterpret_cast<TStrCopyFunction>(static_cast<std::uintptr_t>(offset)));
}

std::uint32_t EntryCodeLength(int Index) {
    if (IsOwnRoutine(Index))
        return OwnRoutines()[Index - CatalogueCount].CodeLength;
    Dl_info info;
    ElfW(Sym)* symbol = nullptr;
    void* address = reinterpret_cast<void*>(EntryRoutine(Index));
    if (dladdr1(address, &info, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) == 0 ||
        symbol == nullptr || info.dli_saddr != address)
        return 0;
    return symbol->st_size;
}

std::string EntryFamily(int Index) {
    if (IsOwnRoutine(Index))
        return OwnRoutines()[Index - CatalogueCount].Given;
    // Cutting at the last '_' would turn "StrCopy_RTL_IA32" into "StrCopy_RTL", so the reference
    // routine is handled first.
    if (Index == 0)
        return "StrCopy"; // the reference routine's own symbol
    const std::string name = CatalogueEntry(Index).Name;
    return name.substr(0, name.rfind('_'));
}

void SelectEntry(int Index) {
    if (IsOwnRoutine(Index)) {
        const TOwnRoutine& routine =
            OwnRoutines()[static_cast<std::size_t>(Index - CatalogueCount)];
        // EntryRoutine may throw; StrCopyFunction and Selected then both keep their former values,
        // because each is assigned only afterwards.
        StrCopyFunction =
            routine.Routine != nullptr || LoadingAllowed ? EntryRoutine(Index) : nullptr;
        Selected = Index;
        return;
    }
    SelectStrCopyFunction(Index);
    Selected = Index;
}

int SelectedEntry() {
    return Selected;
}

#include "OwnRoutines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

const char* const DefaultOwnSymbol = "StrCopy";

namespace {

// A deque keeps the references LoadOwnRoutine hands out valid while more are loaded.
std::deque<TOwnRoutine>& Loaded() {
    static std::deque<TOwnRoutine> loaded;
    return loaded;
}

// Splits "FILE[:SYMBOL][=NAME]": at its last '=' (everything after it is the name), then at
// the last colon of the rest, unless what follows that colon looks like a path (a folder name
// may hold a colon). Name is empty when none is given.
void SplitArgument(const std::string& Argument, std::string& File, std::string& Symbol,
                   std::string& Name) {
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

// Reads the ELF identification before dlopen runs any of the file's code, so that a 64-bit or
// foreign object gets a message of its own rather than the loader's.
void CheckElfHeader(const std::string& File) {
    const int fd = open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EOwnRoutineError(File + ": " + std::strerror(errno));
    unsigned char header[EI_NIDENT + 4] = {};
    const ssize_t got = read(fd, header, sizeof header);
    close(fd);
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
}

bool IsCatalogueName(const std::string& Name) {
    for (int i = 0; i < CatalogueCount; ++i)
        if (CatalogueEntry(i).Name == Name)
            return true;
    return false;
}

bool NameTaken(const std::string& Name) {
    for (int i = 0; i < EntryCount(); ++i)
        if (EntryName(i) == Name)
            return true;
    return false;
}

} // namespace

std::string OwnRoutineNameProblem(const std::string& Name) {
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

const TOwnRoutine& LoadOwnRoutine(const std::string& Argument) {
    std::string file, symbol, name;
    SplitArgument(Argument, file, symbol, name);
    const bool named = !name.empty();
    if (!named)
        name = symbol;
    if (const std::string problem = OwnRoutineNameProblem(name); !problem.empty())
        throw EOwnRoutineError(Argument + ": the name " + (named ? "" : "(its symbol) ") + problem);
    CheckElfHeader(file);
    // A name without a slash would be searched for along the library path; the user means the
    // file in the working directory.
    const std::string path = file.find('/') == std::string::npos ? "./" + file : file;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw EOwnRoutineError(file + ": " + dlerror());
    dlerror();
    void* address = dlsym(handle, symbol.c_str());
    if (address == nullptr) {
        dlclose(handle);
        throw EOwnRoutineError(file + ": no symbol " + symbol);
    }
    if (NameTaken(name)) {
        dlclose(handle);
        throw EOwnRoutineError(file + ": an entry named " + name +
                               " is already present; give the routine a name of its own with "
                               "=NAME");
    }
    // The object stays loaded for the rest of the program: the routine may run until its end.
    TOwnRoutine routine{name, file, reinterpret_cast<TStrCopyFunction>(address), symbol};
    Loaded().push_back(routine);
    return Loaded().back();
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
            values.push_back(Arguments[++i]);
        } else if (a.compare(0, option.size() + 1, option + "=") == 0) {
            values.push_back(a.substr(option.size() + 1));
        } else {
            rest.push_back(a);
        }
    }
    Arguments = rest;
    return values;
}

std::vector<std::string> OwnRoutineArguments() {
    std::vector<std::string> arguments;
    for (const TOwnRoutine& own : OwnRoutines()) {
        arguments.push_back("--candidate");
        arguments.push_back(own.File + ":" + own.Symbol + "=" + own.Name);
    }
    return arguments;
}

int EntryCount() {
    return CatalogueCount + static_cast<int>(OwnRoutines().size());
}

bool IsOwnRoutine(int Index) {
    return Index >= CatalogueCount && Index < EntryCount();
}

std::string EntryName(int Index) {
    if (IsOwnRoutine(Index))
        return OwnRoutines()[Index - CatalogueCount].Name;
    return CatalogueEntry(Index).Name;
}

TStrCopyFunction EntryRoutine(int Index) {
    if (IsOwnRoutine(Index))
        return OwnRoutines()[Index - CatalogueCount].Routine;
    return CatalogueEntry(Index).Routine;
}

std::uint32_t EntryCodeLength(int Index) {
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
        return OwnRoutines()[Index - CatalogueCount].File;
    if (Index == 0)
        return "StrCopy"; // the reference routine's own symbol
    const std::string name = CatalogueEntry(Index).Name;
    return name.substr(0, name.rfind('_'));
}

void SelectEntry(int Index) {
    if (IsOwnRoutine(Index)) {
        StrCopyFunction = EntryRoutine(Index);
        return;
    }
    SelectStrCopyFunction(Index);
}

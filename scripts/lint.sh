#!/usr/bin/env bash
# The source checks CI runs before the build: every C++ file git tracks formatted as
# .clang-format says, cppcheck without a finding, every quoted include written from the source
# root and no source folder on an include path, and tests/README.md naming every test file (and
# no file that is gone).
#   scripts/lint.sh            check both
#   scripts/lint.sh --fix      reformat the files that deviate (then check as above)
# Exit code 0 when all pass, 1 when a check found something, 2 when a tool is missing.
set -uo pipefail
cd "$(dirname "$0")/.."

fix=0
if [ "${1:-}" = "--fix" ]; then
    fix=1
fi

CLANG_FORMAT=$(command -v clang-format-14 || command -v clang-format || true)
CPPCHECK=$(command -v cppcheck || true)
if [ -z "$CLANG_FORMAT" ] || [ -z "$CPPCHECK" ]; then
    echo "lint: clang-format and cppcheck are needed (scripts/setup.sh installs them)" >&2
    exit 2
fi

mapfile -t sources < <(git ls-files -- '*.cpp' '*.cc' '*.h' '*.hpp')
mapfile -t units < <(git ls-files -- '*.cpp' '*.cc')
status=0

# ---- formatting
if [ "$fix" = 1 ]; then
    "$CLANG_FORMAT" -i "${sources[@]}"
fi
if ! "$CLANG_FORMAT" --dry-run --Werror "${sources[@]}" 2> lint-format.log; then
    echo "lint: these files deviate from .clang-format (scripts/lint.sh --fix reformats them):"
    grep -o '^[^:]*\.\(cpp\|cc\|h\|hpp\):' lint-format.log | sort -u | sed 's/:$//; s/^/  /'
    status=1
fi
rm -f lint-format.log

# ---- cppcheck
# Headers are included by their paths from the source root, so the root is the include path.
# One process for all files, so that the checks across translation units (the one-definition
# rule) run too.
includes=(-I .)

checks=(
    --enable=warning,portability,performance
    --std=c++20 --language=c++
    # The one configuration that is built: GCC for i386 Linux.
    -D__GNUC__ -D__i386__ -D__linux__ '-DElfW(type)=Elf32_##type'
    # The register convention's attribute hides the routine type from cppcheck's parser.
    '-D__attribute__(x)='
    --library=posix --library=gnu --library=googletest --library=qt
)
suppressions=(
    # System and Qt headers are not on the include path on purpose: checking them is slow and
    # not ours to fix.
    --suppress=missingIncludeSystem
    # The exception dispatcher is only ever called from inside a catch block (QApplication::notify
    # and the unattended run's handlers); its bare `throw;` rethrows that exception.
    --suppress=rethrowNoCurrentException:app/ExceptionDisplay.cpp
    # The comparison's workers move their stack down by a random amount on purpose (code-layout
    # bias); alloca is the way to do it.
    '--suppress=allocaCalled:*Comparison*.cpp'
    # An own routine's shared object stays loaded for the rest of the program on purpose: its
    # routine may run until the program ends.
    --suppress=resourceLeak:candidates/OwnRoutines.cpp
    # readdir_r is deprecated; glibc's readdir is safe for one directory stream per thread.
    --suppress=readdirCalled
    # The test routine that ends its process calls ::_exit, which cppcheck 2.10 does not take for
    # a function that never returns when it is written with the global-scope prefix.
    --suppress=missingReturn:tests/bench/ComparisonRunTest.cpp
)

if ! "$CPPCHECK" -q --error-exitcode=1 --inline-suppr "${checks[@]}" "${suppressions[@]}" \
    "${includes[@]}" "${units[@]}"; then
    echo "lint: cppcheck found the problems above"
    status=1
fi

# ---- includes written from the source root
# Every quoted include names a file of the tree by its path from the root ("platform/FaultGuard.h",
# never "FaultGuard.h" or "../platform/FaultGuard.h"), so a reader sees which folder it comes
# from and the build's header roots (cmake/MeridianCore.cmake) find it. Left out: the public
# headers include/meridian/, which forward by a relative path; Qt's moc output (*.moc); and the
# headers CMake generates from a template "<name>.in" of the tree.
declare -A tree_files generated
while IFS= read -r file; do
    tree_files["$file"]=1
done < <(git ls-files)
while IFS= read -r template; do
    name=${template##*/}
    generated["${name%.in}"]=1
done < <(git ls-files -- '*.in')
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    [[ "${rest#*:}" =~ \"([^\"]*)\" ]]
    name=${BASH_REMATCH[1]}
    if [ -n "${tree_files[$name]:-}" ] || [[ "$name" == *.moc ]] || [ -n "${generated[$name]:-}" ]; then
        continue
    fi
    echo "lint: $file:$line: #include \"$name\" is not written from the source root"
    status=1
done < <(git grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -- \
    '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.S' '*.inc' '*.def' ':!include/meridian/')

# No source folder on an include path: a target's include path is header roots
# (meridian_target_headers), or a lower layer could reach a higher one's headers by a bare name
# again. The one source folder that is: include/, the core's public headers for its users.
while IFS= read -r hit; do
    echo "lint: $hit: a source folder on an include path (use meridian_target_headers)"
    status=1
done < <(git grep -n -E '(include_directories|PUBLIC_INCLUDE).*_SOURCE_DIR\}' -- \
    '*CMakeLists.txt' '*.cmake' | grep -v '_SOURCE_DIR}/include>')

# ---- the map of tests (tests/README.md): every test file in it, every file it names there
map=tests/README.md
while IFS= read -r file; do
    if ! grep -qF "\`${file#tests/}\`" "$map"; then
        echo "lint: $file is missing from $map"
        status=1
    fi
done < <(git ls-files -- 'tests/*Test.cpp' 'tests/*.sh' 'tests/*_check.cpp')
while IFS= read -r named; do
    if [ ! -e "tests/$named" ]; then
        echo "lint: $map names tests/$named, which does not exist"
        status=1
    fi
done < <(grep -o '`[^` ]*\.\(cpp\|sh\)`' "$map" | tr -d '`' | sort -u)

if [ "$status" = 0 ]; then
    echo "lint: ${#sources[@]} files formatted, cppcheck clean over ${#units[@]} sources," \
        "includes written from the root, $map complete"
fi
exit "$status"

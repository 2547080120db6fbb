#!/bin/bash
# meridian_cli on a pseudo-terminal (script): standard output and standard error both on it, as
# a person runs it. What the terminal shows must be the result lines alone, each on a line of
# its own: the progress line is cleared before every result line and at the end. Off a terminal
# without --progress, standard error stays empty.
#   ProgressOnTerminal.sh MERIDIAN_CLI FAULTY_OWN_ROUTINE
set -u
cli=$1
faulty=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the command on a terminal; KIND.tty gets what the terminal received, KIND.txt the
# standard output of the same command off a terminal.
on_terminal() {
    local kind=$1
    shift
    script -qec "$(printf '%q ' "$cli" "$@")" /dev/null < /dev/null > "$kind.tty"
    "$cli" "$@" > "$kind.txt" 2> "$kind.err"
}

# The screen the terminal shows, from its bytes: carriage return, line feed and "erase to the
# end of the line" move and clear as a terminal does; printable bytes overwrite.
check() {
    local kind=$1 mode=$2
    /usr/bin/python3 - "$kind.tty" "$kind.txt" "$mode" <<'PY' || fail "$kind: the terminal shows more than the result lines (see above)"
import re, sys
raw = open(sys.argv[1], encoding="utf-8", errors="replace", newline="").read()
plain = open(sys.argv[2], encoding="utf-8", newline="").read().split("\n")
mode = sys.argv[3]
assert "[1/" in raw, "no progress was shown on the terminal: " + repr(raw[:200])
lines, col, i = [[]], 0, 0
while i < len(raw):
    if raw.startswith("\x1b[K", i):
        del lines[-1][col:]
        i += 3
        continue
    c = raw[i]
    if c == "\r":
        col = 0
    elif c == "\n":
        lines.append([])
        col = 0
    else:
        row = lines[-1]
        if col < len(row):
            row[col] = c
        else:
            row.append(c)
        col += 1
    i += 1
screen = ["".join(r) for r in lines]
if mode == "rank":
    # Measured and ranked: no progress left on the screen, the entries in the same order with
    # the same ranks, and the own routine Failed as off a terminal.
    assert not any("elapsed " in line or "settled]" in line for line in screen), screen
    entries = lambda rows: [r.split()[:2] for r in rows if re.match(r"^(\d|-)", r)]
    assert entries(screen) == entries(plain) and len(entries(plain)) == 3, (screen, plain)
    assert any(re.match(r"^-\s+Word4Copy\s+\S\s+Failed validation: Validate16", r) for r in screen), screen
    sys.exit(0)
if mode == "same":
    # Deterministic lines: the screen is exactly standard output off a terminal.
    assert screen == plain, (screen, plain)
else:
    # Measured lines: as many, each with the same name and the shape of a benchmark line.
    assert len(screen) == len(plain), (screen, plain)
    for seen, line in zip(screen, plain):
        assert seen.split("\t")[0] == line.split("\t")[0], (seen, line)
        assert re.fullmatch(r"[^\t]+\t[0-9A-F]\t(\d+\t\d+\t\d+\t\d+|Failed\t99999\t99999\t99999\t.+)",
                            seen) or seen == "", seen
PY
}

on_terminal validate validate --filter '^StrCopy_RVM_IA32_1_[ab]$' --jobs 1
check validate same
on_terminal validate_jobs validate --filter '^StrCopy_RVM_IA32_1_[ab]$' --jobs 2
check validate_jobs same
on_terminal contract contract --filter '^StrCopy_RVM_IA32_1_[ab]$'
check contract same
# An own routine that fails benchmark's validation first, beside a measured entry.
on_terminal benchmark benchmark --candidate "$faulty:Word4Copy" \
    --filter '^(StrCopy_RTL_IA32|Word4Copy)$' --runs 100
check benchmark measured
grep -q 'Word4Copy.*Failed.*Validate16' benchmark.txt || fail "benchmark: Word4Copy did not fail validation"

# rank: the gate beside the measuring, the own routine failing it while the others measure;
# the progress counts the entries settled.
on_terminal rank rank --candidate "$faulty:Word4Copy" --filter '^(StrCopy_RVM_IA32_1_a|Word4Copy)$' \
    --max-time 5
grep -q '\[1/2 settled\] Word4Copy failed' rank.tty || fail "rank: no progress line for the failed entry"
check rank rank

# Off a terminal, no progress and no note of the plan on standard error.
for kind in validate contract benchmark; do
    [ -s "$kind.err" ] && fail "$kind wrote to standard error off a terminal: $(cat "$kind.err")"
done
"$cli" compare --filter '^StrCopy_RVM_IA32_1_[ab]$' --budget 0.01 --workers 2 > compare.txt 2> compare.err ||
    fail "compare exited $?: $(cat compare.err)"
[ -s compare.err ] && fail "compare wrote to standard error off a terminal: $(cat compare.err)"
echo "PASS"

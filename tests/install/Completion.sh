#!/usr/bin/env bash
# The bash completion of meridian_cli, driven as bash drives it: subcommands, a subcommand's
# options, --format's values, entry names and file names, each compared with what the program
# itself says (its --help, help SUBCOMMAND and list).
#   Completion.sh <completion file> <meridian_cli>
set -uo pipefail
completion=$1
cli=$2
source /usr/share/bash-completion/bash_completion
source "$completion"
failures=0

# complete WORD... : the completions of the last word of "meridian_cli WORD...".
complete_line() {
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _meridian_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() {
    local what=$1 expected=$2 actual=$3
    if [ "$expected" != "$actual" ]; then
        echo "FAIL: $what: expected [$(echo $expected)], got [$(echo $actual)]" >&2
        failures=$((failures + 1))
    fi
}

subcommands=$("$cli" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && !NF { exit }' | sort)
expect "subcommands" "$subcommands" "$(complete_line "")"
expect "subcommands starting with co" "$(grep '^co' <<<"$subcommands")" "$(complete_line co)"
expect "help's subcommand" "$(grep '^b' <<<"$subcommands")" "$(complete_line help b)"
for sub in $(grep -v '^help$' <<<"$subcommands"); do
    options=$("$cli" help "$sub" | awk '/^Options:/ { on = 1; next } on && !NF { exit } on' | grep -oE '^ {1,4}(-[a-z],)?--[a-z-]+' | sed -E 's/^ +(-[a-z],)?//' | sort)
    expect "options of $sub" "$options" "$(complete_line "$sub" --)"
done
expect "--format values" "$(printf '%s\n' csv json text)" "$(complete_line validate --format "")"
expect "--format values starting with j" "json" "$(complete_line benchmark --filter RTL --format j)"
expect "entries for --filter" "$("$cli" list | cut -f2 | grep '^StrCopy_KY' | sort)" \
       "$(complete_line validate --filter StrCopy_KY)"
expect "no words for a number" "" "$(complete_line validate --jobs "")"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/routine_one.so" "$folder/routine_two.so"
expect "file names for --candidate" "$(printf '%s\n' "$folder/routine_one.so" "$folder/routine_two.so")" \
       "$(complete_line contract --candidate "$folder/rou")"
[ "$failures" = 0 ] || exit 1
echo "the completion offers what meridian_cli says"

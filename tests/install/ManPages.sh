#!/usr/bin/env bash
# Every option a program's --help names is in its man page, as man shows it; for meridian_cli
# also every option of each subcommand's help (meridian_cli help SUBCOMMAND).
#   ManPages.sh <man folder> <meridian> <meridian_cli> <meridian_report>
set -euo pipefail
man_dir=$1
declare -A programs=([meridian]=$2 [meridian_cli]=$3 [meridian_report]=$4)
failures=0

# The options of one help text: each word that starts an option line (after the indentation),
# the forms of "-h,--help" one by one, without their value.
options_of() {
    grep -E '^ {1,4}--?[A-Za-z]' | sed -E 's/^ +//; s/ .*//' | tr ',' '\n' | grep -E '^--?[A-Za-z]'
}

for page in "${!programs[@]}"; do
    program=${programs[$page]}
    text=$(LC_ALL=C MANWIDTH=1000 man -l "$man_dir/$page.1.gz" | col -b)
    helps=$("$program" --help)
    if [ "$page" = meridian_cli ]; then
        subs=$(awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && !NF { exit }' <<<"$helps")
        [ -n "$subs" ] || { echo "FAIL: no subcommands in meridian_cli --help" >&2; exit 1; }
        for sub in $subs; do
            [ "$sub" = help ] && continue
            # Its own options block (the footer after it is the program's, checked below).
            sub_help=$("$program" help "$sub" | awk '/^Options:/ { on = 1; next } on && !NF { exit } on')
            grep -qE "^ +$sub\$" <<<"$text" || { echo "FAIL: $page: no section for $sub" >&2; failures=$((failures + 1)); }
            # The subcommand's section: from its heading to the next heading.
            section=$(awk -v s="$sub" '$0 ~ "^   " s "$" { on = 1; next } on && /^   [a-z]+$/ { exit } on' <<<"$text")
            for option in $(options_of <<<"$sub_help"); do
                grep -qF -- "$option" <<<"$section" ||
                    { echo "FAIL: $page: $sub's option $option is not in its section" >&2; failures=$((failures + 1)); }
            done
        done
    fi
    count=0
    for option in $(options_of <<<"$helps"); do
        count=$((count + 1))
        grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|\$)" <<<"$text" ||
            { echo "FAIL: $page: option $option of --help is not in the man page" >&2; failures=$((failures + 1)); }
    done
    [ "$count" -gt 0 ] || { echo "FAIL: no option found in $page --help" >&2; failures=$((failures + 1)); }
done
[ "$failures" = 0 ] || exit 1
echo "every option of every --help is in its man page"

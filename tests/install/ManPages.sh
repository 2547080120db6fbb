#!/usr/bin/env bash
# The man pages as man shows them:
# - every option a program's --help names is in its page;
# - meridian_cli's options of every subcommand stand once, in COMMON OPTIONS, and each
#   subcommand's section holds its own options (meridian_cli help SUBCOMMAND) once each and no
#   common option;
# - every page has EXIT STATUS (the codes its --help names, one paragraph each), ENVIRONMENT,
#   FILES and EXAMPLES, and ENVIRONMENT names the variables the program reads;
# - no usage line repeats a word ("meridian_cli list list").
#   ManPages.sh <man folder> <meridian> <meridian_cli> <meridian_report>
set -euo pipefail
man_dir=$1
declare -A programs=([meridian]=$2 [meridian_cli]=$3 [meridian_report]=$4)
# The variables each program reads (getenv in its sources), which its page must explain.
declare -A variables=(
    [meridian]="DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM MERIDIAN_JOBS MERIDIAN_WALL_LIMIT XDG_STATE_HOME"
    [meridian_cli]="MERIDIAN_JOBS MERIDIAN_WALL_LIMIT XDG_STATE_HOME"
    [meridian_report]="")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The options of one help text: each word that starts an option line (after the indentation),
# the forms of "-h,--help" one by one, without their value.
options_of() {
    grep -E '^ {1,4}--?[A-Za-z]' | sed -E 's/^ +//; s/ .*//' | tr ',' '\n' | grep -E '^--?[A-Za-z]' || true
}
# A section of the rendered page: from its heading (at the left margin) to the next one.
section_of() { awk -v s="$1" '$0 == s { on = 1; next } on && /^[A-Z]/ { exit } on'; }
# How many option paragraphs (tags at the paragraph indentation) start with OPTION.
tag_count() { grep -cE -- "^       $1( |,|\$)" || true; }

for page in "${!programs[@]}"; do
    program=${programs[$page]}
    text=$(LC_ALL=C MANWIDTH=1000 man -l "$man_dir/$page.1.gz" | col -b)
    helps=$("$program" --help)

    for heading in "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
        grep -qx "$heading" <<<"$text" || fail "$page: no $heading section"
    done
    # The exit codes of --help ("Exit codes: 0 ..., 1 ...; 2 ...") and those of the page.
    help_codes=$(awk '/^Exit codes:/ { on = 1 } on { t = t " " $0; if ($0 ~ /\.$/) exit } END { print t }' <<<"$helps" |
        awk '{ while (match($0, /(codes:|[,;]) [0-9]+ /)) { c = substr($0, RSTART, RLENGTH); gsub(/[^0-9]/, "", c)
                                                             print c; $0 = substr($0, RSTART + RLENGTH) } }' | sort -n | tr '\n' ' ')
    page_codes=$(section_of "EXIT STATUS" <<<"$text" | awk '/^       [0-9]+ / { print $1 }' | sort -n | tr '\n' ' ')
    [ -n "$help_codes" ] || fail "$page: --help names no exit codes"
    [ "$help_codes" = "$page_codes" ] || fail "$page: EXIT STATUS has codes '$page_codes', --help '$help_codes'"
    environment=$(section_of ENVIRONMENT <<<"$text")
    for variable in ${variables[$page]}; do
        grep -qw -- "$variable" <<<"$environment" || fail "$page: ENVIRONMENT does not name $variable"
    done

    # No word twice in a row on a usage line (the SYNOPSIS and every "Usage:" line).
    while IFS= read -r line; do
        doubled=$(awk '{ for (i = 2; i <= NF; i++) if ($i == $(i - 1)) { print $i; exit } }' <<<"$line")
        [ -z "$doubled" ] || fail "$page: \"$doubled\" twice in the usage line: $line"
    done < <(section_of SYNOPSIS <<<"$text"; grep 'Usage:' <<<"$text" || true)

    if [ "$page" = meridian_cli ]; then
        subs=$(awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && !NF { exit }' <<<"$helps")
        [ -n "$subs" ] || { echo "FAIL: no subcommands in meridian_cli --help" >&2; exit 1; }
        common=$(awk '/^Options of every subcommand/ { on = 1; next } on && !NF { exit } on' <<<"$helps" | options_of)
        [ -n "$common" ] || fail "$page: --help lists no options of every subcommand"
        common_section=$(section_of "COMMON OPTIONS" <<<"$text")
        for option in $common; do
            [ "$(tag_count "$option" <<<"$common_section")" = 1 ] ||
                fail "$page: common option $option is not once in COMMON OPTIONS"
            [ "$(tag_count "$option" <<<"$text")" = 1 ] ||
                fail "$page: common option $option stands $(tag_count "$option" <<<"$text") times in the page"
        done
        for sub in $subs; do
            [ "$sub" = help ] && continue
            grep -qE "^   $sub\$" <<<"$text" || { fail "$page: no section for $sub"; continue; }
            # The subcommand's section: from its heading to the next heading.
            section=$(awk -v s="$sub" '$0 ~ "^   " s "$" { on = 1; next } on && (/^   [a-z]+$/ || /^[A-Z]/) { exit } on' <<<"$text")
            grep -qx "       Usage: meridian_cli $sub \[OPTIONS\]" <<<"$section" ||
                fail "$page: $sub's section has no line \"Usage: meridian_cli $sub [OPTIONS]\""
            own=$("$program" help "$sub" | awk '/^Options:/ { on = 1; next } on && !NF { exit } on' | options_of |
                grep -vxF -e -h -e --help $(printf -- '-e %s ' $common) || true)
            for option in $own; do
                [ "$(tag_count "$option" <<<"$section")" = 1 ] ||
                    fail "$page: $sub's option $option is not once in its section"
            done
            for option in $common --help; do
                [ "$(tag_count "$option" <<<"$section")" = 0 ] ||
                    fail "$page: $sub's section repeats the common option $option"
            done
        done
    fi
    count=0
    for option in $(options_of <<<"$helps"); do
        count=$((count + 1))
        grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|\$)" <<<"$text" ||
            fail "$page: option $option of --help is not in the man page"
    done
    [ "$count" -gt 0 ] || fail "no option found in $page --help"
done
[ "$failures" = 0 ] || exit 1
echo "the man pages: every option once where it belongs, exit status, environment, files, examples"

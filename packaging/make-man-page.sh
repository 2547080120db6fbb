#!/usr/bin/env bash
# Writes a program's man page from its own --help with help2man, so the page says what the
# program says. For meridian_cli every subcommand's help (meridian_cli help SUBCOMMAND) becomes a
# subsection of SUBCOMMANDS, with its options.
#   make-man-page.sh PROGRAM NAME VERSION SUMMARY OUT.1.gz [--subcommands]
#                    [--see-also "PAGE..."] [--note TEXT]
# --see-also names the related pages (section 1), --note adds a paragraph after them.
set -euo pipefail
program=$1 name=$2 version=$3 summary=$4 out=$5
shift 5
subcommands=0 see_also="" note=""
while [ $# -gt 0 ]; do
    case $1 in
        --subcommands) subcommands=1 ;;
        --see-also) see_also=$2; shift ;;
        --note) note=$2; shift ;;
        *) echo "make-man-page.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
include=$work/include.h2m

# Plain text as roff: backslashes kept, no line taken for a request, hyphens of options as
# minus signs (so they can be searched and copied).
roff_text() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }
roff_option() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g'; }

# One subcommand's help as roff: the description, its usage and one .TP per option (a
# continuation line joins its option's text). The footer after the options (the options of
# every subcommand, exit codes) is the program's own and stands once, in the main page.
subcommand_roff() {
    local sub=$1
    echo ".SS \"$sub\""
    "$program" help "$sub" | awk -v program="$name" -v subname="$sub" '
        function flush() {
            if (opt != "") { print ".TP"; print "@OPT@" opt; print "@TXT@" text }
            opt = ""; text = ""
        }
        state == 0 && /^Usage:/ {
            sub(/^Usage: *[^ ]+/, "")
            print ".PP"; print "@TXT@Usage: " program " " subname $0
            state = 1; next
        }
        state == 0 && NF { print ".PP"; print "@TXT@" $0; next }
        state == 1 && /^Options:/ { state = 2; next }
        state == 2 && /^  -/ {
            flush()
            line = $0; sub(/^  /, "", line)
            split_at = match(line, /   +/)
            if (split_at) { opt = substr(line, 1, split_at - 1); text = substr(line, RSTART + RLENGTH) }
            else { opt = line; text = "" }
            next
        }
        state == 2 && /^   +[^ ]/ && opt != "" {
            line = $0; sub(/^ +/, "", line); text = (text == "" ? line : text " " line); next
        }
        state == 2 && !NF && opt != "" { flush(); state = 3; next }
        END { flush() }' |
    while IFS= read -r line; do
        case $line in
            @OPT@*) printf '%s\n' "${line#@OPT@}" | roff_option |
                    sed -e 's/^\([^ ]*\)/\\fB\1\\fR/' -e 's/,\(\\-\\-[^ ]*\)/, \\fB\1\\fR/' ;;
            @TXT@*) printf '%s\n' "${line#@TXT@}" | roff_text ;;
            *) printf '%s\n' "$line" ;;
        esac
    done
}

: >"$include"
if [ "$subcommands" = 1 ]; then
    {
        echo "[SUBCOMMANDS]"
        echo "Each subcommand's options follow its name."
        "$program" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && !NF { exit }' |
            while read -r sub; do
                [ "$sub" = help ] && continue
                subcommand_roff "$sub"
            done
    } >>"$include"
fi
if [ -n "$see_also$note" ]; then
    {
        echo "[SEE ALSO]"
        pages=($see_also)
        for i in "${!pages[@]}"; do
            printf '.BR %s (1)%s\n' "${pages[$i]}" "$([ "$i" -lt $((${#pages[@]} - 1)) ] && echo ,)"
        done
        if [ -n "$note" ]; then echo ".PP"; printf '%s\n' "$note" | roff_text; fi
    } >>"$include"
fi

include_option=()
[ -s "$include" ] && include_option=(--include="$include")
help2man --no-info --section=1 --version-string="$version" --name="$summary" \
         "${include_option[@]}" --output="$work/page.1" "$program"
# Debian keeps man pages compressed; -n leaves the time out, so a rebuild gives the same bytes.
gzip -9n -c "$work/page.1" >"$out.tmp"
mv "$out.tmp" "$out"

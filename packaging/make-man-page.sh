#!/usr/bin/env bash
# Writes a program's man page from its own --help with help2man, so the page says what the
# program says. The "Exit codes:" paragraph of the help becomes the EXIT STATUS section. For
# meridian_cli the options every subcommand takes stand once, in COMMON OPTIONS, and each
# subcommand's help (meridian_cli help SUBCOMMAND) becomes a subsection of SUBCOMMANDS with only
# its own options.
#   make-man-page.sh PROGRAM NAME VERSION SUMMARY OUT.1.gz [--subcommands]
#                    [--sections FILE.h2m] [--see-also "PAGE..."] [--note TEXT]
# --sections names a help2man include file with the sections no help holds (EXAMPLES,
# ENVIRONMENT, FILES); --see-also names the related pages (section 1), --note adds a paragraph
# after them.
set -euo pipefail
program=$1 name=$2 version=$3 summary=$4 out=$5
shift 5
subcommands=0 sections="" see_also="" note=""
while [ $# -gt 0 ]; do
    case $1 in
        --subcommands) subcommands=1 ;;
        --sections) sections=$2; shift ;;
        --see-also) see_also=$2; shift ;;
        --note) note=$2; shift ;;
        *) echo "make-man-page.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
include=$work/include.h2m
help_text=$("$program" --help)

# Plain text as roff: backslashes kept, no line taken for a request, hyphens of options as
# minus signs (so they can be searched and copied).
roff_text() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }
roff_option() {
    sed -e 's/\\/\\e/g' -e 's/-/\\-/g' |
        sed -e 's/^\([^ ]*\)/\\fB\1\\fR/' -e 's/,\(\\-\\-[^ ]*\)/, \\fB\1\\fR/'
}

# The options block of a help text ("Options:" up to the next empty line) as lines
# "FORM<TAB>KEY<TAB>TEXT": FORM as written ("--filter REGEX", "-h,--help"), KEY its long name
# (the last form before the value), TEXT with its continuation lines joined.
options_of_help() {
    awk '
        function flush() { if (form != "") print form "\t" key "\t" text; form = ""; text = "" }
        /^Options:/ { on = 1; next }
        on && !NF { exit }
        on && /^  -/ {
            flush()
            line = $0; sub(/^  /, "", line)
            if (match(line, /   +/)) { form = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH) }
            else { form = line; text = "" }
            key = form; sub(/ .*/, "", key); sub(/.*,/, "", key)
            next
        }
        on && /^   +[^ ]/ && form != "" { line = $0; sub(/^ +/, "", line); text = (text == "" ? line : text " " line) }
        END { flush() }'
}

# Lines "FORM<TAB>KEY<TAB>TEXT" as .TP paragraphs.
options_roff() {
    while IFS=$'\t' read -r form key text; do
        echo ".TP"
        printf '%s\n' "$form" | roff_option
        printf '%s\n' "$text" | roff_text
    done
}

# The long names of the options every subcommand takes, with their texts ("KEY<TAB>TEXT"), as
# the program's footer lists them.
common_options() {
    awk '/^Options of every subcommand/ { on = 1; next }
         on && !NF { exit }
         on && /^  --/ { line = $0; sub(/^  /, "", line); key = line; sub(/ .*/, "", key)
                         sub(/^[^ ]+ +/, "", line); print key "\t" line }' <<<"$help_text"
}

subcommand_names() {
    awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && !NF { exit }' <<<"$help_text" |
        grep -vx help
}

# One subcommand's help as roff: its description, its usage line and its own options.
subcommand_roff() {
    local sub=$1 sub_help
    sub_help=$("$program" help "$sub")
    echo ".SS \"$sub\""
    awk '/^Usage:/ || /^Options:/ { exit } NF' <<<"$sub_help" | roff_text | sed '1i .PP'
    # The usage line as the program writes it, with this page's program name in front.
    grep -m1 '^Usage:' <<<"$sub_help" | sed -E "s/^Usage: +[^ ]+/Usage: $name/" | roff_text | sed '1i .PP'
    options_of_help <<<"$sub_help" |
        awk -F '\t' -v common="$common_keys" 'BEGIN { n = split(common, c, " "); for (i = 1; i <= n; i++) skip[c[i]] = 1 }
                                              !($2 in skip)' |
        options_roff
}

# The help's "Exit codes: 0 ..., 1 ...; 2 ..." paragraph (up to the line that ends in a full
# stop), one code a paragraph.
exit_status_roff() {
    awk '/^Exit codes:/ { on = 1; sub(/^Exit codes: */, "") }
         on { t = t (t == "" ? "" : " ") $0; if ($0 ~ /\.$/) exit }
         END { sub(/\.$/, "", t); print t }' <<<"$help_text" |
        sed -E 's/[,;] ([0-9]+) /\n\1 /g' |
        while read -r code text; do
            [ -n "$code" ] || continue
            printf '.TP\n.B %s\n' "$code"
            printf '%s\n' "$text" | roff_text
        done
}

# help2man reads the help through this stand-in, without what the page shows in sections of
# its own: the exit codes, and meridian_cli's list of the options every subcommand takes.
mkdir "$work/bin"
stand_in=$work/bin/$name
printf '%s\n' "$help_text" |
    awk -v subs="$subcommands" -v name="$name" '
        # A further usage line ("       meridian --help") in the form help2man reads as one.
        usage && $1 == name { sub(/^ +/, ""); print "  or: " $0; next }
        { usage = /^Usage:/ }
        skip_exit && /\.$/ { skip_exit = 0; next }
        skip_exit { next }
        /^Exit codes:/ { if ($0 !~ /\.$/) skip_exit = 1; next }
        subs && /^Options of every subcommand/ { skip_common = 1; next }
        skip_common && !NF { skip_common = 0; next }
        skip_common { next }
        { print }' >"$work/help.txt"
cat >"$stand_in" <<EOF
#!/usr/bin/env bash
if [ "\$1" = --help ]; then cat "$work/help.txt"; else exec "$program" "\$@"; fi
EOF
chmod +x "$stand_in"

: >"$include"
if [ "$subcommands" = 1 ]; then
    common=$(common_options)
    [ -n "$common" ] || { echo "make-man-page.sh: $program --help lists no common options" >&2; exit 1; }
    common_keys="--help $(cut -f1 <<<"$common" | tr '\n' ' ')"
    # Every subcommand's options, for the value names of the common options ("--out FILE").
    all_options=$(for sub in $(subcommand_names); do "$program" help "$sub" | options_of_help; done)
    {
        echo "[COMMON OPTIONS]"
        echo "Every subcommand takes these options after its name:"
        while IFS=$'\t' read -r key text; do
            form=$(awk -F '\t' -v k="$key" '$2 == k { print $1; exit }' <<<"$all_options")
            printf '%s\t%s\t%s\n' "${form:-$key}" "$key" "$text"
        done <<<"$common" | options_roff
        echo "[SUBCOMMANDS]"
        echo "Each subcommand's own options follow its name, beside the common options."
        for sub in $(subcommand_names); do
            subcommand_roff "$sub"
        done
    } >>"$include"
fi
if grep -q '^Exit codes:' <<<"$help_text"; then
    { echo "[EXIT STATUS]"; exit_status_roff; } >>"$include"
fi
[ -z "$sections" ] || cat "$sections" >>"$include"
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
         "${include_option[@]}" --output="$work/page.1" "$stand_in"
# Debian keeps man pages compressed; -n leaves the time out, so a rebuild gives the same bytes.
gzip -9n -c "$work/page.1" >"$out.tmp"
mv "$out.tmp" "$out"

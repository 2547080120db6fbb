#!/usr/bin/env bash
# The installed documentation holds together: every document and picture of docs/ is installed
# beside README, and every relative link and picture of every Markdown file in the installed
# doc folder leads to a file installed there. The only links that may lead out are those to the
# source tree's notes for contributors (CONTRIBUTING.md, tests/README.md), which must exist
# there.
#   DocLinks.sh <build folder> <source folder>
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

work=$(mktemp -d /tmp/meridian_doc_links_XXXXXX)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" --component programs >"$work/install.log"
doc=$work/prefix/share/doc/meridian
[ -f "$doc/README.md" ] || die "no README.md in share/doc/meridian"
for file in "$source"/docs/*.md "$source"/docs/*.png; do
    name=docs/$(basename "$file")
    [ -f "$doc/$name" ] || fail "$name is not installed"
    cmp -s "$file" "$doc/$name" || fail "the installed $name differs from the source tree's"
done

links=0
while IFS= read -r page; do
    folder=$(dirname "$page")
    # "](target)" of links and pictures; a title after the target is not used here.
    while IFS= read -r target; do
        case $target in
            http://* | https://* | mailto:* | '#'*) continue ;;
        esac
        path=${target%%#*}
        resolved=$(realpath -m "$folder/$path")
        links=$((links + 1))
        if [[ $resolved == "$doc"/* ]] && [ -f "$resolved" ]; then
            continue
        fi
        within=${resolved#"$doc"/}
        case $within in
            CONTRIBUTING.md | tests/README.md)
                [ -f "$source/$within" ] || fail "${page#"$doc"/} links $target, missing in the source tree too"
                ;;
            *) fail "${page#"$doc"/} links $target, which is not installed" ;;
        esac
    done < <(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//')
done < <(find "$doc" -name '*.md' | sort)
# README alone links more than a dozen documents; far fewer means the links were not read.
[ "$links" -gt 20 ] || fail "only $links links found in the installed documents"
finish "installed documentation: every document of docs/ and $links links checked"

# bash completion for meridian_cli                                  -*- shell-script -*-
# Everything comes from the program being completed, so the completion follows its options:
# the subcommands from `meridian_cli --help`, a subcommand's options and their values from
# `meridian_cli help SUBCOMMAND`, entry names from `meridian_cli list`.
#   value shown as a set ({a,b}, a|b)  -> those words (--format)
#   value naming a FILE                -> file names (--candidate, --out)
#   value a number                     -> nothing to offer (--jobs, --budget)
#   any other value                    -> entry names (--filter, --baseline)

# The subcommands, one a line.
_meridian_cli_subcommands() {
    "$1" --help 2>/dev/null |
        awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && !NF { exit }'
}

# A subcommand's options as lines "NAME<TAB>VALUE" (VALUE empty for a flag).
_meridian_cli_options() {
    "$1" help "$2" 2>/dev/null | awk '
        /^Options:/ { on = 1; next }
        on && !NF { exit }
        on && /^  -/ {
            line = $0; sub(/^  /, "", line); sub(/   .*/, "", line)
            n = split(line, words, " ")
            names = words[1]; value = (n > 1 ? words[2] : "")
            m = split(names, forms, ",")
            for (i = 1; i <= m; i++) printf "%s\t%s\n", forms[i], value
        }'
}

_meridian_cli_entries() {
    "$1" list 2>/dev/null | cut -f2
}

_meridian_cli() {
    local cur prev words cword
    _init_completion -n = || return

    local program=${words[0]} sub="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -*) ;;
            *) sub=${words[i]}; break ;;
        esac
    done

    if [[ -z $sub ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(_meridian_cli_subcommands "$program")" -- "$cur"))
        fi
        return
    fi
    if [[ $sub == help ]]; then
        [[ $cword -eq $((i + 1)) ]] &&
            COMPREPLY=($(compgen -W "$(_meridian_cli_subcommands "$program")" -- "$cur"))
        return
    fi

    local options
    options=$(_meridian_cli_options "$program" "$sub")

    # The value of the option before the cursor.
    local value
    if [[ $prev == --* ]] && value=$(awk -F '\t' -v o="$prev" '$1 == o { print $2; f = 1 } END { exit !f }' <<<"$options"); then
        if [[ -n $value ]]; then
            local set=${value#*:}
            if [[ $set == \{*\} || $set == *\|* ]]; then
                set=${set#\{}
                set=${set%\}}
                COMPREPLY=($(compgen -W "${set//[,|]/ }" -- "$cur"))
            elif [[ $value == *FILE* ]]; then
                _filedir
            elif [[ $value =~ ^(UINT|INT|FLOAT|NUMBER|N|SECONDS)([: ]|$) ]]; then
                COMPREPLY=()
            else
                COMPREPLY=($(compgen -W "$(_meridian_cli_entries "$program")" -- "$cur"))
            fi
            return
        fi
    fi

    COMPREPLY=($(compgen -W "$(cut -f1 <<<"$options")" -- "$cur"))
} &&
    complete -F _meridian_cli meridian_cli meridian_cli_guarded

# ex: filetype=sh

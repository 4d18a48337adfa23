# SPDX-License-Identifier: MIT
# bash completion for q5t: its commands, and the options of every command and of the
# command being typed. It reads them from the help texts of the q5t being completed
# (`q5t --help`, `q5t COMMAND --help`), so that it knows what that q5t knows.

# Prints the help text of q5t ($1) for command $2 (none: the overview), once per shell.
_q5t_help() {
    local key="$1 $2"
    if [[ -z ${_q5t_help_cache[$key]+set} ]]; then
        _q5t_help_cache[$key]=$("$1" ${2:+"$2"} --help 2>/dev/null)
    fi
    printf '%s\n' "${_q5t_help_cache[$key]}"
}
declare -gA _q5t_help_cache 2>/dev/null || declare -A _q5t_help_cache

# The commands: the lines below "Commands:" up to the first blank line.
_q5t_commands() {
    _q5t_help "$1" "" | awk '/^Commands:/ { on = 1; next } on && /^$/ { exit }
                             on && /^  [a-z]/ { print $1 }'
}

# The options of a help text, from its usage line and its option lines: "--name" for those
# without a value and "--name=" for those with one (an upper-case word after the name:
# PATH, FILE, U, ..., or alternatives: mm|in|table).
_q5t_options() {
    _q5t_help "$1" "$2" | awk '
        /^Usage:/ || /^ +-/ {
            gsub(/[][,]/, " ")
            for (i = 1; i <= NF; i++) {
                word = $i
                # "--unit" and "--out=FILE", not the "--unit)" of a sentence.
                if (word !~ /^--[a-z][a-z0-9-]*(=.*)?$/) continue
                value = (i < NF && $(i + 1) ~ /^[A-Z]|[|]/) || word ~ /=/
                sub(/=.*/, "", word)
                valued[word] = valued[word] || value
            }
        }
        END { for (word in valued) print word (valued[word] ? "=" : "") }' | sort -u
}

_q5t_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_q5t() {
    local q5t="${COMP_WORDS[0]}" current="${COMP_WORDS[COMP_CWORD]}"
    local previous="${COMP_WORDS[COMP_CWORD-1]}"
    local command="" i word options help valued ended=""
    options=$(_q5t_options "$q5t" "")
    # The command is the first word that is neither an option nor an option's value.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word="${COMP_WORDS[i]}"
        if [[ $word == -- ]]; then
            ended=yes
        elif [[ -z $ended && $word == --* ]]; then
            [[ $word != *=* ]] && grep -qx -- "$word=" <<< "$options" && ((i++))
        elif [[ -z $ended && $word == -* && $word != -[0-9.]* ]]; then
            :
        elif [[ -z $command ]]; then
            command="$word"
            options=$(printf '%s\n%s\n' "$options" "$(_q5t_options "$q5t" "$command")" | sort -u)
        fi
    done

    COMPREPLY=()
    # The value of an option: one of its alternatives (mm|in|table), or a file name where
    # the help text asks for a path.
    if [[ -z $ended && $previous == --* && $current != -* ]] && grep -qx -- "$previous=" <<< "$options"; then
        help=$(_q5t_help "$q5t" "" && _q5t_help "$q5t" "$command")
        valued=$(grep -oE -- "$previous [^] ]+" <<< "$help" | awk '{ print $2 }' | grep -m1 '|' ||
                 grep -oE -- "$previous [A-Z]+" <<< "$help" | awk '{ print $2; exit }')
        case "$valued" in
            *'|'*) COMPREPLY=($(compgen -W "${valued//|/ }" -- "$current")) ;;
            PATH | FILE | DIR | FOLDER | LAYOUT | TARGET) _q5t_files "$current" ;;
        esac
        return 0
    fi
    if [[ -z $ended && $current == -* ]]; then
        COMPREPLY=($(compgen -W "$(sed 's/=$//' <<< "$options")" -- "$current"))
        return 0
    fi
    if [[ -z $command || ($command == help && $COMP_CWORD -gt 1 && $previous == help) ]]; then
        COMPREPLY=($(compgen -W "$(_q5t_commands "$q5t") help" -- "$current"))
        return 0
    fi
    _q5t_files "$current"
}

complete -F _q5t q5t

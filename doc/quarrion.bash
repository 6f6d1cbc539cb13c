# bash completion of quarrion: its commands, each command's options, the
# report formats, and files or folders where those are asked for. The
# commands and options are read from the program's own help, so that they
# are always those of the program being completed.

# The option lines of a command's help: "  -x, --long VALUE   meaning".
_quarrion_option_lines() {
    "$1" help "$2" 2>/dev/null | sed -n '/^Options:/,$s/^  \(-[^ ].*\)$/\1/p'
}

# The options, one per line: each spelling, and for an option that takes a
# value its value word after a space ("-o OUT", "--output OUT").
_quarrion_options() {
    local line value names name
    while IFS= read -r line; do
        line=${line%%  *}
        value=
        [[ ${line##*, } == *" "* ]] && value=" ${line##* }"
        names=${line% "${value# }"}
        [[ -n $value ]] && names=${line%"$value"}
        while [[ -n $names ]]; do
            name=${names%%, *}
            printf '%s%s\n' "$name" "$value"
            [[ $names == *", "* ]] && names=${names#*, } || names=
        done
    done < <(_quarrion_option_lines "$1" "$2")
}

_quarrion_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_quarrion_folders() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$1")
}

_quarrion() {
    local program=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # The command: the first word that is neither an option nor --home's folder.
    local i command= word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == --home ]]; then
            ((i++))
        elif [[ $word != -* ]]; then
            command=$word
            break
        fi
    done

    if [[ -z $command ]]; then
        if [[ $prev == --home ]]; then
            _quarrion_folders "$cur"
        elif [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--home -q --quiet -h --help -V --version" -- "$cur")
        else
            local commands
            commands=$("$program" --help 2>/dev/null | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
            # With no command the window opens on a folder.
            local folders
            mapfile -t folders < <(compgen -d -- "$cur")
            ((${#folders[@]})) && compopt -o filenames 2>/dev/null
            COMPREPLY+=("${folders[@]}")
        fi
        return
    fi

    local options spelling
    options=$(_quarrion_options "$program" "$command")
    # The value of an option: a file, a folder, or nothing to complete.
    while IFS= read -r spelling; do
        [[ $spelling == *" "* && ${spelling%% *} == "$prev" ]] || continue
        case ${spelling#* } in
            DIR | FOLDER | PATH) _quarrion_folders "$cur" ;;
            FILE* | OUT* | OLD* | *.db | *.json) _quarrion_files "$cur" ;;
        esac
        return
    done <<<"$options"

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(printf '%s\n' "$options" | sed 's/ .*//')" -- "$cur")
        return
    fi

    # A word that is no option: a command for help, the format of a report,
    # a folder where the usage asks for PATH, else a file.
    local usage first
    usage=$("$program" help "$command" 2>/dev/null | sed -n '1,/^$/p')
    first=${usage#*" $command "}
    first=${first%%[ $'\n']*}
    if [[ $command == help ]]; then
        local commands
        commands=$("$program" --help 2>/dev/null | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    elif [[ $first == *"|"* && $first != -* && $first != *.* ]] && ! _quarrion_has_word "$command"; then
        mapfile -t COMPREPLY < <(compgen -W "${first//|/ }" -- "$cur")
    elif [[ $usage == *" PATH"* && $usage != *"--folder PATH"* ]]; then
        _quarrion_folders "$cur"
    else
        _quarrion_files "$cur"
    fi
}

# Whether a word that is no option already follows the command (the format).
_quarrion_has_word() {
    local i seen=0 word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((seen)); then
            [[ $word != -* && ${COMP_WORDS[i - 1]} != -* ]] && return 0
        elif [[ $word == "$1" ]]; then
            seen=1
        fi
    done
    return 1
}

complete -F _quarrion quarrion

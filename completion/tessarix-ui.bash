# bash completion for tessarix-ui                              -*- shell-script -*-

# The printer indices that `tessarix-ui --list` prints for the service named by the socket given
# (or by TESSARIX_SOCKET), one per line. The wait is kept short so that a service that is not
# there costs the user only a moment, and then nothing is offered.
_tessarix_ui_machines()
{
    local program=$1 socket=$2
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
    local -a command=("$program")
    [[ -n $socket ]] && command+=(--socket "$socket")
    TESSARIX_TIMEOUT_MS=${TESSARIX_COMPLETION_TIMEOUT_MS:-1000} QT_QPA_PLATFORM=offscreen \
        "${command[@]}" --list 2>/dev/null |
        command sed -n 's/^ *\(a\{0,1\}[0-9][0-9]*\): .*/\1/p'
}

_tessarix_ui()
{
    local cur prev words cword split
    _init_completion -s -n : || return

    # What the words before the cursor say: the first socket and the first action count, as for
    # the launcher; the options end at `--` or at the first word that is not an option.
    local i word socket="" action="" ended=""
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        case $word in
            --)
                ended=1
                break
                ;;
            -s | --socket)
                [[ $socket ]] || socket=${words[i + 1]}
                ((i++))
                ;;
            --socket=*) [[ $socket ]] || socket=${word#--socket=} ;;
            -s?*) [[ $socket ]] || socket=${word#-s} ;;
            -m | --machine | --log-level) ((i++)) ;;
            -p | --print) [[ $action ]] || action=print ;;
            --make-gcode) [[ $action ]] || action=gcode ;;
            -l | --list | --control-panel | --direct-controls | --upload-firmware | --onboard-preferences)
                [[ $action ]] || action=other
                ;;
            -?*) ;;
            *)
                ended=1
                break
                ;;
        esac
    done

    if [[ ! $ended ]]; then
        case $prev in
            --log-level)
                COMPREPLY=($(compgen -W 'error info spam' -- "$cur"))
                return
                ;;
            -s | --socket)
                if [[ $cur == unix:* ]]; then
                    local path=${cur#unix:} IFS=$'\n'
                    COMPREPLY=($(compgen -f -- "$path"))
                    COMPREPLY=("${COMPREPLY[@]/#/unix:}")
                    compopt -o filenames
                else
                    COMPREPLY=($(compgen -W 'unix: tcp:' -- "$cur"))
                    [[ ${COMPREPLY-} == *: ]] && compopt -o nospace
                fi
                __ltrim_colon_completions "$cur"
                return
                ;;
            -m | --machine)
                COMPREPLY=($(compgen -W "$(_tessarix_ui_machines "${words[0]}" "$socket")" -- "$cur"))
                return
                ;;
        esac
        [[ $split == true ]] && return

        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '-h --help --version --log-level= -s --socket -m --machine -l --list
                --control-panel -p --print --make-gcode --direct-controls --upload-firmware
                --onboard-preferences' -- "$cur"))
            [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
            return
        fi
    fi

    # File arguments: what the chosen action opens.
    case $action in
        print) _filedir '@(stl|obj|thing)' ;;
        gcode) _filedir '@(gcode|gco|g)' ;;
    esac
} &&
    complete -F _tessarix_ui tessarix-ui

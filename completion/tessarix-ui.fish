# fish completion for tessarix-ui

# Reads the words before the cursor as the launcher does: prints "socket <address>" for the first
# -s/--socket, "action <option>" for the first action, and "ended" once the options have ended
# (at `--` or at the first word that is not an option).
function __tessarix_ui_state
    set -l words (commandline -opc)
    set -e words[1]
    set -l socket
    set -l action
    while set -q words[1]
        set -l word $words[1]
        set -e words[1]
        switch $word
            case --
                echo ended
                break
            case -s --socket
                set -q socket[1]; or set socket $words[1]
                set -e words[1]
            case '--socket=*'
                set -q socket[1]; or set socket (string replace -- --socket= '' $word)
            case '-s?*'
                set -q socket[1]; or set socket (string sub -s 3 -- $word)
            case -m --machine --log-level
                set -e words[1]
            case -p --print --make-gcode -l --list --control-panel --direct-controls --upload-firmware --onboard-preferences
                set -q action[1]; or set action $word
            case '-?*'
            case '*'
                echo ended
                break
        end
    end
    set -q socket[1]; and echo socket $socket
    set -q action[1]; and echo action $action
end

function __tessarix_ui_options_open
    not __tessarix_ui_state | string match -q ended
end

# Whether the word at the cursor is a file argument for the first action on the line being one of
# the given options.
function __tessarix_ui_files_for
    if __tessarix_ui_options_open; and string match -q -- '-*' (commandline -ct)
        return 1
    end
    __tessarix_ui_state | string match -q -r -- '^action ('(string join '|' -- $argv)')$'
end

# Directories, and the files with one of the given extensions, that the word at the cursor starts.
function __tessarix_ui_files
    __fish_complete_path (commandline -ct) |
        string match -rie -- '^[^\t]*(?:/|\.(?:'(string join '|' -- $argv)'))(?:\t.*)?$'
end

# The printer indices that `tessarix-ui --list` prints, with their names, for the service named by
# the first -s/--socket on the line (or by TESSARIX_SOCKET). The wait is kept short so that a
# service that is not there costs the user only a moment, and then nothing is offered.
function __tessarix_ui_machines
    set -l program (commandline -opc)[1]
    set -l command $program
    set -l socket (__tessarix_ui_state | string replace -rf '^socket ' '')
    set -q socket[1]; and set -a command --socket $socket
    env TESSARIX_TIMEOUT_MS=(set -q TESSARIX_COMPLETION_TIMEOUT_MS; and echo $TESSARIX_COMPLETION_TIMEOUT_MS; or echo 1000) \
        QT_QPA_PLATFORM=offscreen $command --list 2>/dev/null |
        string replace -rf '^ *(a?[0-9]+): (.*)$' '$1\t$2'
end

function __tessarix_ui_address
    set -l token (commandline -ct | string replace -r '^--socket=' '')
    if string match -q 'unix:*' -- $token
        __fish_complete_path (string sub -s 6 -- $token) | string replace -r '^' 'unix:'
    else
        printf '%s\n' unix: tcp:
    end
end

complete -c tessarix-ui -f
complete -c tessarix-ui -n __tessarix_ui_options_open -s h -l help -d 'Print usage and exit'
complete -c tessarix-ui -n __tessarix_ui_options_open -l version -d 'Print the version and exit'
complete -c tessarix-ui -n __tessarix_ui_options_open -l log-level -x -a 'error info spam' -d 'Set the amount of logging'
complete -c tessarix-ui -n __tessarix_ui_options_open -s s -l socket -x -a '(__tessarix_ui_address)' -d 'Address of the print service'
complete -c tessarix-ui -n __tessarix_ui_options_open -s m -l machine -x -a '(__tessarix_ui_machines)' -d 'Printer, as numbered by --list'
complete -c tessarix-ui -n __tessarix_ui_options_open -s l -l list -d 'Print the connected and archetype printers'
complete -c tessarix-ui -n __tessarix_ui_options_open -l control-panel -d 'Display the control panel (default action)'
complete -c tessarix-ui -n __tessarix_ui_options_open -s p -l print -d 'Display a dialog for making an object'
complete -c tessarix-ui -n __tessarix_ui_options_open -l make-gcode -d 'Display a dialog for making from GCode'
complete -c tessarix-ui -n __tessarix_ui_options_open -l direct-controls -d 'Display the jog controls'
complete -c tessarix-ui -n __tessarix_ui_options_open -l upload-firmware -d 'Display a dialog for uploading firmware'
complete -c tessarix-ui -n __tessarix_ui_options_open -l onboard-preferences -d 'Display a dialog for setting EEPROM values'
complete -c tessarix-ui -n '__tessarix_ui_files_for -p --print' -a '(__tessarix_ui_files stl obj thing)'
complete -c tessarix-ui -n '__tessarix_ui_files_for --make-gcode' -a '(__tessarix_ui_files gcode gco g)'

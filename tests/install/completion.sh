#!/usr/bin/env bash
# Runs the cases of completion-cases through one shell's completion of tessarix-ui, against a
# tessarix-sim of its own on a private socket.
# Usage: completion.sh bash|zsh|fish COMPLETION-DIR OPTIONDUMP TESSARIX-UI TESSARIX-SIM
set -euo pipefail
shell=$1
completion_dir=$(readlink -f "$2") optiondump=$(readlink -f "$3") ui=$(readlink -f "$4") sim=$(readlink -f "$5")
here=$(cd "$(dirname "$0")" && pwd)

source "$here/workspace.sh"

# The completion runs `tessarix-ui` from PATH.
mkdir -p "$work/bin" "$work/files/parts"
touch "$work/files/cube.stl" "$work/files/gear.obj" "$work/files/notes.txt" "$work/files/bracket.gcode"
ln -s "$ui" "$work/bin/tessarix-ui"
export PATH="$work/bin:$PATH"
# The user's one-second wait for the printer list could run out on a loaded test machine.
export TESSARIX_COMPLETION_TIMEOUT_MS=10000

sim_address="unix:$work/s.socket"
none_address="unix:$work/none.socket"
start_sim "$sim" "$sim_address"

shell_command() {  # line -> the command that completes it in the shell under test
  case $shell in
    bash) command=(bash --norc --noprofile "$here/complete.bash" "$completion_dir/tessarix-ui.bash" "$1") ;;
    zsh) command=(zsh -f "$here/complete.zsh" "$completion_dir" "$1") ;;
    fish) command=(fish --no-config -c 'source $argv[1]; complete -C $argv[2]'
                   "$completion_dir/tessarix-ui.fish" "$1") ;;
    *) echo "completion.sh: unknown shell $shell" >&2; exit 2 ;;
  esac
}

options=$("$optiondump")
failures=0 cases=0
while IFS= read -r case_line; do
  [[ -z $case_line || $case_line == \#* ]] && continue
  env_field=${case_line%% *}
  rest=${case_line#"$env_field"}
  rest=${rest#"${rest%%[! ]*}"}
  line=${rest%%\$*}
  expected=${rest#*\$}
  line=${line//@SIM@/$sim_address}
  line=${line//@NONE@/$none_address}
  expected=${expected//@OPTIONS@/$options}
  expected=${expected//@LONG@/$(grep -- '^--' <<<"$options")}
  [[ $expected =~ ^[[:space:]]*nothing[[:space:]]*$ ]] && expected=""
  case $env_field in
    sim) export TESSARIX_SOCKET=$sim_address ;;
    none) export TESSARIX_SOCKET=$none_address ;;
    *) unset TESSARIX_SOCKET ;;
  esac
  cases=$((cases + 1))
  shell_command "$line"
  # Candidates only (fish adds a description after a tab); a directory ends in / in some shells,
  # an option that takes its argument after = in others.
  if ! got=$(cd "$work/files" && timeout 30 "${command[@]}" | cut -f1 |
             sed 's/[[:space:]]*$//; s/[/=]$//' | sort -u | tr '\n' ' '); then
    got="(the shell failed) $got"
  fi
  want=$(tr -s ' \t' '\n' <<<"$expected" | sed '/^$/d' | sort -u | tr '\n' ' ')
  if [[ $got != "$want" ]]; then
    failures=$((failures + 1))
    printf '%s: [%s] (TESSARIX_SOCKET %s)\n  expected: %s\n  got:      %s\n' \
      "$shell" "$line" "$env_field" "$want" "$got" >&2
  fi
done <"$here/completion-cases"

echo "$shell: $((cases - failures)) of $cases completion cases pass"
[ "$failures" -eq 0 ]

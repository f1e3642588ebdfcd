#!/usr/bin/env bash
# Installs the build for the prefix /usr/local (into a staging root, not onto the machine) and
# checks that the shells find the completion there as installed: zsh because its folder is one
# that Debian's zsh searches in a login shell, and fish in a login shell whose XDG_DATA_DIRS holds
# the prefix's share folder, as desktop sessions set it. Each shell then completes from the staged
# file in place of the folder it searches.
# Usage: prefixshells.sh SOURCE-DIR BUILD TESSARIX-UI
set -euo pipefail
source_dir=$1 build=$2 ui=$(readlink -f "$3")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/workspace.sh"
fail() { echo "prefixshells: $*" >&2; exit 1; }

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr/local >/dev/null
mkdir -p "$work/bin"
ln -s "$ui" "$work/bin/tessarix-ui"
export PATH="$work/bin:$PATH"

# zsh: the folder that holds _tessarix-ui is on the function path of a login shell.
zsh_file=$(cd "$root" && find . -name _tessarix-ui | sed 's|^\.||')
[ "$zsh_file" = /usr/local/share/zsh/site-functions/_tessarix-ui ] ||
  fail "zsh completion installed as '$zsh_file'"
# Each shell's list is taken whole before it is searched: grep -q stops reading at the first match,
# and under pipefail the shell that then cannot finish writing would fail the check.
zsh_path=$(zsh -l -c 'print -rl -- $fpath')
grep -qx /usr/local/share/zsh/site-functions <<<"$zsh_path" ||
  fail "a zsh login shell does not search /usr/local/share/zsh/site-functions"
got=$(cd "$work" && zsh -f "$here/complete.zsh" "$root/usr/local/share/zsh/site-functions" 'tessarix-ui --vers' | sort -u | tr '\n' ' ')
[ "$got" = "--version " ] || fail "zsh completes 'tessarix-ui --vers' as '$got'"

# fish: the login shell's completion path holds the installed folder, and completes from it.
fish_file=$(cd "$root" && find . -name tessarix-ui.fish | sed 's|^\.||')
[ "$fish_file" = /usr/local/share/fish/vendor_completions.d/tessarix-ui.fish ] ||
  fail "fish completion installed as '$fish_file'"
fish_path=$(XDG_DATA_DIRS=/usr/local/share/:/usr/share/ fish -l -c 'printf "%s\n" $fish_complete_path')
grep -qx /usr/local/share/fish/vendor_completions.d <<<"$fish_path" ||
  fail "a fish login shell does not search /usr/local/share/fish/vendor_completions.d"
got=$(XDG_DATA_DIRS=$root/usr/local/share:/usr/share fish -l -c 'complete -C "tessarix-ui --vers"' |
      cut -f1 | sort -u | tr '\n' ' ')
[ "$got" = "--version " ] || fail "fish completes 'tessarix-ui --vers' as '$got'"

echo "prefixshells: zsh and fish complete from the /usr/local install"

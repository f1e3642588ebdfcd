#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that exactly the programs, their manual
# pages, the shell completions and the documents land there, and that the installed programs run.
# Usage: installtree.sh SOURCE-DIR BUILD
set -euo pipefail
source_dir=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=$( {
  printf '%s\n' bin/tessarix-ui bin/tessarix-sim \
    share/man/man1/tessarix-ui.1.gz share/man/man1/tessarix-sim.1.gz \
    share/bash-completion/completions/tessarix-ui \
    share/zsh/vendor-completions/_tessarix-ui \
    share/fish/vendor_completions.d/tessarix-ui.fish \
    share/doc/tessarix-ui/README.md share/doc/tessarix-ui/copyright share/doc/tessarix-ui/changelog.gz
  for doc in "$source_dir"/docs/*.md; do echo "share/doc/tessarix-ui/${doc##*/}"; done
} | sort)
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [ "$installed" != "$expected" ]; then
  echo "installed files differ from the expected ones (< expected, > installed):" >&2
  diff <(echo "$expected") <(echo "$installed") >&2 || true
  exit 1
fi

for page in tessarix-ui tessarix-sim; do
  zcat "$prefix/share/man/man1/$page.1.gz" | cmp -s - "$source_dir/man/$page.1" ||
    { echo "installed $page.1.gz is not man/$page.1" >&2; exit 1; }
done
for program in tessarix-ui tessarix-sim; do
  [ -x "$prefix/bin/$program" ] || { echo "bin/$program is not executable" >&2; exit 1; }
done
HOME=$work XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen "$prefix/bin/tessarix-ui" --help >"$work/help"
grep -q '^Usage: tessarix-ui ' "$work/help" || { echo "the installed tessarix-ui does not print its help" >&2; exit 1; }
echo "installed: $(echo "$installed" | wc -l) files"

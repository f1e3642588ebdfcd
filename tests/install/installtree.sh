#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that exactly the programs, their manual
# pages, the shell completions, the desktop entry with its metainfo and icon, and the documents
# land there (those over 4 kB compressed, the performance notes left out), that desktop-file-validate
# and appstreamcli accept the desktop files, and that the installed programs run.
# Usage: installtree.sh SOURCE-DIR BUILD PACKAGE-NAME VERSION
set -euo pipefail
source_dir=$1 build=$2 package=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

doc_dir=share/doc/$package
documents=("$source_dir/README.md")
for document in "$source_dir"/docs/*.md; do
  [[ ${document##*/} == performance-* ]] || documents+=("$document")
done
installed_document() {  # source document -> its installed name
  if [ "$(stat -c %s "$1")" -gt 4096 ]; then echo "$doc_dir/${1##*/}.gz"; else echo "$doc_dir/${1##*/}"; fi
}
expected=$( {
  printf '%s\n' bin/tessarix-ui bin/tessarix-sim \
    share/man/man1/tessarix-ui.1.gz share/man/man1/tessarix-sim.1.gz \
    share/bash-completion/completions/tessarix-ui \
    share/zsh/site-functions/_tessarix-ui \
    share/fish/vendor_completions.d/tessarix-ui.fish \
    share/applications/tessarix-ui.desktop \
    share/metainfo/invalid.packages.tessarix_ui.metainfo.xml \
    share/icons/hicolor/scalable/apps/tessarix-ui.svg \
    "$doc_dir/copyright" "$doc_dir/changelog.gz"
  for document in "${documents[@]}"; do installed_document "$document"; done
  # The windows' catalogues, one for each translation source.
  for source in "$source_dir"/translations/tessarix-ui_*.ts; do
    [ -f "$source" ] || continue
    name=${source##*/}
    echo "share/tessarix-ui/translations/${name%.ts}.qm"
  done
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
for document in "${documents[@]}"; do
  file=$prefix/$(installed_document "$document")
  if [[ $file == *.gz ]]; then zcat "$file"; else cat "$file"; fi | cmp -s - "$document" ||
    { echo "${file#"$prefix/"} is not ${document#"$source_dir/"}" >&2; exit 1; }
done
for catalogue in "$prefix"/share/tessarix-ui/translations/*.qm; do
  [ -f "$catalogue" ] || continue
  [ "$(head -c 16 "$catalogue" | od -An -tx1 | tr -d ' \n')" = 3cb86418caef9c95cd211cbf60a1bddd ] ||
    { echo "${catalogue#"$prefix/"} is not a Qt catalogue" >&2; exit 1; }
done
cmp -s "$prefix/$doc_dir/copyright" "$source_dir/packaging/copyright" ||
  { echo "$doc_dir/copyright is not packaging/copyright" >&2; exit 1; }

desktop-file-validate "$prefix/share/applications/tessarix-ui.desktop" ||
  { echo "desktop-file-validate refuses the desktop entry" >&2; exit 1; }
grep -qx 'Exec=tessarix-ui --control-panel' "$prefix/share/applications/tessarix-ui.desktop" ||
  { echo "the desktop entry does not open the control panel" >&2; exit 1; }
# The metainfo together with the desktop entry and the icon it names; no network in tests.
appstreamcli validate-tree --no-net --pedantic "$prefix" ||
  { echo "appstreamcli refuses the metainfo" >&2; exit 1; }

for program in tessarix-ui tessarix-sim; do
  [ -x "$prefix/bin/$program" ] || { echo "bin/$program is not executable" >&2; exit 1; }
  # Without a display, as a script on a server runs it.
  got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=$work XDG_RUNTIME_DIR=$work \
        "$prefix/bin/$program" --version) || { echo "$program --version failed" >&2; exit 1; }
  [ "$got" = "$program $version" ] || { echo "$program --version printed '$got'" >&2; exit 1; }
done
HOME=$work XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen "$prefix/bin/tessarix-ui" --help >"$work/help"
grep -q '^Usage: tessarix-ui ' "$work/help" || { echo "the installed tessarix-ui does not print its help" >&2; exit 1; }
echo "installed: $(echo "$installed" | wc -l) files"

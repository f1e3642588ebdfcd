#!/usr/bin/env bash
# Checks the Debian package that the package build left in BUILD/out: its dependencies come from
# the binaries, lintian finds no error, and, unpacked into a temporary root, its programs run and
# its manual pages, completions and documents are in place.
# Usage: package.sh BUILD
set -euo pipefail
build=$1

debs=("$build"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one .deb in $build/out" >&2; exit 1; }
deb=${debs[0]}
echo "package: $deb"

source "$(dirname "$0")/workspace.sh"
fail() { echo "package: $*" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libjsoncpp libqt; do
  [[ $depends == *"$library"* ]] || fail "no dependency on $library"
done

lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

root=$work/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/tessarix-ui usr/bin/tessarix-sim \
            usr/share/man/man1/tessarix-ui.1.gz usr/share/man/man1/tessarix-sim.1.gz \
            usr/share/bash-completion/completions/tessarix-ui \
            usr/share/zsh/vendor-completions/_tessarix-ui \
            usr/share/fish/vendor_completions.d/tessarix-ui.fish \
            usr/share/doc/tessarix-ui/copyright usr/share/doc/tessarix-ui/changelog.gz \
            usr/share/doc/tessarix-ui/README.md; do
  [ -f "$root/$file" ] || fail "$file is missing"
done
version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(zcat "$root/usr/share/doc/tessarix-ui/changelog.gz" | sed -n '1s/^tessarix-ui (\([^)]*\)).*/\1/p')
[ "$version" = "$changelog_version" ] || fail "package version $version, changelog $changelog_version"
for page in tessarix-ui tessarix-sim; do
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $page.1.gz: $warnings"
done

# The unpacked programs.
export QT_QPA_PLATFORM=offscreen
"$root/usr/bin/tessarix-ui" --help >"$work/help" || fail "tessarix-ui --help failed"
head -n 1 "$work/help" | grep -q '^Usage: tessarix-ui ' || fail "unexpected help: $(head -n 1 "$work/help")"

address="unix:$work/s.socket"
start_sim "$root/usr/bin/tessarix-sim" "$address"
"$root/usr/bin/tessarix-ui" -s "$address" --list >"$work/list" || fail "tessarix-ui --list failed"
cat "$work/list"
grep -qx 'Connected bots:' "$work/list" && grep -q '^  0: ' "$work/list" &&
  grep -qx 'Archetype bots:' "$work/list" && grep -q '^ a0: ' "$work/list" ||
  fail "the list does not show the service's printers"
echo "package: all checks pass"

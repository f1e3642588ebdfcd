#!/usr/bin/env bash
# Checks the Debian packages that a package build left in BUILD/out: the package named PACKAGE and
# its debug-symbol package. Their names and relations; the same bytes as the packages of OTHER-BUILD
# (the same sources built in another folder), when given; lintian shows nothing above information
# on either; xz data and file times no later than the changelog's; the programs carry a debug link
# to their symbols and no .comment; unpacked into a temporary root, the programs run and the manual
# pages, completions, desktop entry, metainfo, icon, licence and documents are in place.
# Usage: package.sh SOURCE-DIR PACKAGE VERSION BUILD [OTHER-BUILD]
set -euo pipefail
source_dir=$1 package=$2 version=$3 build=$4 other=${5:-}

source "$(dirname "$0")/workspace.sh"
fail() { echo "package: $*" >&2; exit 1; }

debs=("$build"/out/*.deb)
deb=$build/out/${package}_${version}_amd64.deb
dbgsym=$build/out/${package}-dbgsym_${version}_amd64.deb
[ ${#debs[@]} -eq 2 ] && [ -f "$deb" ] && [ -f "$dbgsym" ] ||
  fail "expected $(basename "$deb") and $(basename "$dbgsym") in $build/out, found: ${debs[*]##*/}"
echo "package: $deb"

# Names and relations: the Qt 5 and the Qt 6 package replace each other.
[ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "the package is called $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$dbgsym" Package)" = "$package-dbgsym" ] || fail "the debug package is misnamed"
[ "$(dpkg-deb -f "$dbgsym" Depends)" = "$package (= $version)" ] ||
  fail "the debug package depends on '$(dpkg-deb -f "$dbgsym" Depends)'"
case $package in
  tessarix-ui) replaces=tessarix-ui-qt6 conflicts=tessarix-ui-qt6 provides="" ;;
  # Its Provides would satisfy the Qt 5 debug package, whose symbols fit no installed program.
  tessarix-ui-qt6) replaces=tessarix-ui conflicts="tessarix-ui, tessarix-ui-dbgsym"
                   provides="tessarix-ui (= $version)" ;;
  *) fail "unknown package name $package" ;;
esac
[ "$(dpkg-deb -f "$deb" Conflicts)" = "$conflicts" ] || fail "Conflicts: $(dpkg-deb -f "$deb" Conflicts)"
[ "$(dpkg-deb -f "$deb" Replaces)" = "$replaces" ] || fail "Replaces: $(dpkg-deb -f "$deb" Replaces)"
[ "$(dpkg-deb -f "$deb" Provides)" = "$provides" ] || fail "Provides: $(dpkg-deb -f "$deb" Provides)"

if [ -n "$other" ]; then
  for file in "$deb" "$dbgsym"; do
    again=$other/out/${file##*/}
    [ -f "$again" ] || fail "no ${file##*/} in $other/out"
    if ! cmp -s "$file" "$again"; then
      diff <(dpkg-deb --fsys-tarfile "$file" | tar -tv --full-time) \
           <(dpkg-deb --fsys-tarfile "$again" | tar -tv --full-time) >&2 || true
      fail "${file##*/} differs between $build and $other (sources edited between the two builds also make it differ)"
    fi
  done
  echo "package: the builds in two folders give the same bytes: $(sha256sum "$deb" | cut -c1-16)"
fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libjsoncpp libqt; do
  [[ $depends == *"$library"* ]] || fail "no dependency on $library"
done

# Debian's own rules, also the pedantic ones: nothing above information.
status=0
lintian -EvIL +pedantic --tag-display-limit 0 "$deb" "$dbgsym" >"$work/lintian" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian" || true
[ "$status" -le 1 ] || fail "lintian failed with status $status"
if grep -E '^(E|W):' "$work/lintian" >/dev/null; then fail "lintian reports errors or warnings"; fi

epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Timestamp)}
for file in "$deb" "$dbgsym"; do
  ar t "$file" | grep -qx data.tar.xz || fail "${file##*/} has no xz data: $(ar t "$file" | tr '\n' ' ')"
  dpkg-deb --fsys-tarfile "$file" | tar -tv --full-time | awk '{print $4 "T" $5 "Z"}' | sort -u |
    while read -r time; do
      [ "$(date -u -d "$time" +%s)" -le "$epoch" ] || fail "${file##*/} holds a file of $time, after the changelog"
    done
done

root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$dbgsym" "$root"
doc=usr/share/doc/$package
for file in usr/bin/tessarix-ui usr/bin/tessarix-sim \
            usr/share/man/man1/tessarix-ui.1.gz usr/share/man/man1/tessarix-sim.1.gz \
            usr/share/bash-completion/completions/tessarix-ui \
            usr/share/zsh/vendor-completions/_tessarix-ui \
            usr/share/fish/vendor_completions.d/tessarix-ui.fish \
            usr/share/applications/tessarix-ui.desktop \
            usr/share/metainfo/invalid.packages.tessarix_ui.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/tessarix-ui.svg \
            "$doc/copyright" "$doc/changelog.gz" "$doc/README.md.gz"; do
  [ -f "$root/$file" ] || fail "$file is missing"
done
# The windows' catalogues, one for each translation source.
for source in "$source_dir"/translations/tessarix-ui_*.ts; do
  [ -f "$source" ] || continue
  name=${source##*/}
  catalogue=$root/usr/share/tessarix-ui/translations/${name%.ts}.qm
  [ -f "$catalogue" ] || fail "the catalogue ${catalogue#"$root/"} is missing"
  [ "$(head -c 16 "$catalogue" | od -An -tx1 | tr -d ' \n')" = 3cb86418caef9c95cd211cbf60a1bddd ] ||
    fail "${catalogue#"$root/"} is not a Qt catalogue"
done
[ "$(readlink "$root/usr/share/doc/$package-dbgsym")" = "$package" ] ||
  fail "the debug package's documentation is not the package's"
if [ -n "$(find "$root/usr/share/doc" -name 'performance-*')" ]; then fail "performance notes are installed"; fi
changelog_version=$(zcat "$root/$doc/changelog.gz" | sed -n '1s/^tessarix-ui (\([^)]*\)).*/\1/p')
[ "$version" = "$changelog_version" ] || fail "package version $version, changelog $changelog_version"
for page in tessarix-ui tessarix-sim; do
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $page.1.gz: $warnings"
done

# The licence: LICENSE's terms, word for word, are the package's copyright.
grep -qx 'License: Expat' "$root/$doc/copyright" || fail "the copyright names no Expat (MIT) licence"
sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | tr -s ' \n' ' ' >"$work/license"
sed -n '/^License: Expat$/,$p' "$root/$doc/copyright" | sed '1d; s/^ \.$//; s/^ //' |
  sed -n '/^Permission is hereby granted/,$p' | tr -s ' \n' ' ' >"$work/copyright-license"
cmp -s "$work/license" "$work/copyright-license" || fail "the copyright's licence text is not LICENSE's"

# Desktop integration.
desktop-file-validate "$root/usr/share/applications/tessarix-ui.desktop" || fail "desktop-file-validate refuses the entry"
appstreamcli validate-tree --no-net --pedantic "$root" || fail "appstreamcli refuses the metainfo"

# Debug symbols: each program links to a file of the debug package, found by its build id.
for program in tessarix-ui tessarix-sim; do
  binary=$root/usr/bin/$program
  sections=$(readelf -SW "$binary")
  grep -q ' \.gnu_debuglink ' <<<"$sections" || fail "$program has no .gnu_debuglink"
  if grep -qE ' \.(comment|debug_info|symtab) ' <<<"$sections"; then fail "$program keeps .comment, symbols or debug information"; fi
  id=$(readelf -n "$binary" | sed -n 's/^ *Build ID: //p')
  debug_file=$root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  [ -f "$debug_file" ] || fail "no debug file for $program (build id $id)"
  grep -q ' \.debug_info ' <<<"$(readelf -SW "$debug_file" 2>/dev/null)" || fail "$debug_file holds no debug information"
  link=$(readelf -p .gnu_debuglink "$binary" | sed -n 's/^ *\[ *0\] *//p')
  [ "$link" = "${id:2}.debug" ] || fail "$program links to '$link'"
done

# The unpacked programs.
export QT_QPA_PLATFORM=offscreen
for program in tessarix-ui tessarix-sim; do
  got=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
  [ "$got" = "$program $version" ] || fail "$program --version printed '$got'"
done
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

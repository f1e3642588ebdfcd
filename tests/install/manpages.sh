#!/usr/bin/env bash
# Checks the manual pages: man renders each without a warning; the OPTIONS section of each names
# every option of its program, and no part of a page names an option its program does not have.
# The launcher's options come from its option table (optiondump), tessarix-sim's from its help;
# a command line in EXAMPLES is checked against the program it runs. The title line of each
# page names the project's version.
# Usage: manpages.sh MAN-DIR OPTIONDUMP TESSARIX-SIM VERSION
set -euo pipefail
man_dir=$1 optiondump=$2 sim=$3 version=$4
export MANPAGER=cat PAGER=cat

declare -A known  # "program option" -> 1
while read -r option; do known["tessarix-ui $option"]=1; done < <("$optiondump")
while read -r option; do known["tessarix-sim $option"]=1; done < <(
  { "$sim" --help | grep -oE -- '--[a-z][a-z-]*'; printf '%s\n' -h --help; } | sort -u)

failures=0
fail() { echo "$*" >&2; failures=$((failures + 1)); }

for program in tessarix-ui tessarix-sim; do
  page=$man_dir/$program.1
  grep -q "^\.TH .* \"tessarix-ui $version\"" "$page" || fail "$program.1: the title line does not name version $version"
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$program.1: man warns: $warnings"

  # Section, program and option of every option-like word of the rendered page.
  mentions=$(MANWIDTH=1000 man -E ascii -l "$page" | awk -v page="$program" '
    /^[A-Z][A-Z ]*$/ { section = $0; next }
    {
      runs = page
      if (section == "EXAMPLES")
        for (i = 1; i <= NF; i++) if ($i !~ /=/) { if ($i ~ /^tessarix-(ui|sim)$/) runs = $i; break }
      line = $0
      while (match(line, /(^|[^A-Za-z0-9_-])--?[A-Za-z][A-Za-z-]*/)) {
        word = substr(line, RSTART, RLENGTH)
        sub(/^[^-]/, "", word)
        print section "\t" runs "\t" word
        line = substr(line, RSTART + RLENGTH)
      }
    }')
  [ -n "$mentions" ] || fail "$program.1: no option found in the rendered page"

  declare -A documented=()
  while IFS=$'\t' read -r section runs word; do
    [ -n "${known["$runs $word"]-}" ] || fail "$program.1: $section names $word, which $runs does not have"
    [ "$section" = OPTIONS ] && [ "$runs" = "$program" ] && documented["$word"]=1
  done <<<"$mentions"
  for key in "${!known[@]}"; do
    [ "${key%% *}" = "$program" ] || continue
    option=${key#* }
    [ -n "${documented["$option"]-}" ] || fail "$program.1: OPTIONS does not describe $option"
  done
  unset documented
done

[ "$failures" -eq 0 ] && echo "manual pages agree with the options of both programs"

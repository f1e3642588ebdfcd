# Completes one command line in an interactive zsh with the completion system loaded, and prints
# each candidate as the whole word it would make, one per line.
# Usage: zsh -f complete.zsh COMPLETION-DIR LINE
setopt extendedglob
zmodload zsh/zpty || exit 1
local dir=$1 line=$2
local setup=$(mktemp)
trap 'rm -f $setup; zpty -d shell 2>/dev/null' EXIT

# Runs in the interactive shell: every candidate is also printed between markers, with the
# prefixes that completion inserts before it.
print -r -- "fpath=(${(q)dir} \$fpath)" >$setup
cat >>$setup <<'SETUP'
PS1='' RPS1=''
# The dump of the first run spares later runs the scan of every completion function.
autoload -Uz compinit && compinit -u -C -d ${ZDOTDIR:-$HOME}/.zcompdump-tessarix-ui-test
compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
    builtin compadd "$@"
    return
  fi
  local -a __hits __ipre __hpre __pre __args
  builtin compadd -O __hits "$@"
  __args=("$@")
  zparseopts -E -D i:=__ipre p:=__hpre P:=__pre
  local __word
  for __word in $__hits; do
    print -r -- "@@C:$IPREFIX${__ipre[2]}${__hpre[2]}${__pre[2]}$__word:C@@"
  done
  builtin compadd "$__args[@]"
}
__done() { print -r -- '@@END@@' }
comppostfuncs=(__done)
SETUP

zpty shell zsh -f -i
zpty -w shell "source ${(q)setup}"
zpty -w -n shell "$line"$'\t'
local out
zpty -r shell out '*@@END@@*' || exit 1
local -a found
found=(${(f)out})
local entry
for entry in $found; do
  [[ $entry == (#b)*@@C:(*):C@@* ]] && print -r -- $match[1]
done
exit 0

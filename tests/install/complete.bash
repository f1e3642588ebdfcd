# Completes one command line with bash and bash-completion the way readline would, and prints
# each candidate as the whole word it would make, one per line.
# Usage: bash --norc --noprofile complete.bash COMPLETION-FILE LINE
source /usr/share/bash-completion/bash_completion
source "$1"
line=$2

# Options that only an interactive completion can set; their effect is not what is checked.
compopt() { return 0; }

# Readline's words: runs of word-break characters and runs of other characters, split at blanks.
breaks=$COMP_WORDBREAKS
breaks=${breaks//[[:space:]]/}
COMP_WORDS=()
word="" kind=""
for ((k = 0; k < ${#line}; k++)); do
    c=${line:k:1}
    if [[ $c == [[:space:]] ]]; then
        [[ -n $word ]] && COMP_WORDS+=("$word")
        word="" kind=""
        continue
    fi
    if [[ $breaks == *"$c"* ]]; then this=break; else this=word; fi
    if [[ -n $word && $this != "$kind" ]]; then
        COMP_WORDS+=("$word")
        word=""
    fi
    word+=$c kind=$this
done
COMP_WORDS+=("$word")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}

function=$(complete -p tessarix-ui | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
[[ -n $function ]] || { echo "complete.bash: no completion registered for tessarix-ui" >&2; exit 1; }
COMPREPLY=()
"$function" tessarix-ui "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"

# The candidates replace only what follows the last blank or word-break character; the rest of
# the shell word stays.
shell_word=${line##*[[:space:]]}
replaced=$shell_word
for ((k = ${#shell_word} - 1; k >= 0; k--)); do
    if [[ $breaks == *"${shell_word:k:1}"* ]]; then
        replaced=${shell_word:k+1}
        break
    fi
done
kept=${shell_word:0:${#shell_word}-${#replaced}}
for candidate in "${COMPREPLY[@]}"; do
    printf '%s\n' "$kept$candidate"
done

#!/usr/bin/env bash
# The manual page quarrion(1) renders without a warning and tells of every
# command and option the program's help lists, the environment and the exit
# status; it, the README, the help page and the program's help state the same
# size rules.
#
#   tests/manual_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
quarrion=$1/quarrion
source=$2
manual=$source/doc/quarrion.1
fail() { echo "manual test: $*" >&2; exit 1; }

warnings=$(groff -man -ww -z "$manual" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns: $warnings"

# The page's text with its dashes and font changes undone, on one line.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(lq//g; s/\\(rq//g' "$manual" | tr -s ' \n' '  ')
mentions() { grep -Eq -- "(^|[^-[:alnum:]])$1([^-[:alnum:]]|$)" <<<"$text"; }

commands=$("$quarrion" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "the program's help lists no commands"
for command in $commands; do
  grep -q "^\.SS \"$command\\b" <(sed 's/\\-/-/g' "$manual") || fail "no section for the command $command"
  options=$("$quarrion" help "$command" | sed -n '/^Options:/,$s/^  \(-[^ ,]*\(, -[^ ,]*\)*\).*/\1/p' | tr -d ',')
  for option in $options; do
    mentions "$option" || fail "$command's option $option is not in the manual"
  done
done
for word in -V --version -h --help -q --quiet --home QUARRION_HOME XDG_DATA_HOME QUARRION_SCAN_THREADS TMPDIR \
            settings.ini errorLog.txt main.dat /usr/share/quarrion/ 128\\+N; do
  mentions "$word" || fail "the manual does not tell of $word"
done

# The size rules, word for word in each (line breaks and markup aside).
flat() { sed -e 's/<[^>]*>//g' "$@" | tr -s ' \n' '  '; }
for phrase in "sums the sizes of the files at every path below it" "leaves the folders' own bytes out" \
              "a hard-linked file once" "du -sB1"; do
  grep -qF -- "$phrase" <<<"$text" || fail "the manual lacks \"$phrase\""
  for file in "$source/README.md" "$source/src/resources/quarrion.html"; do
    flat "$file" | grep -qF -- "$phrase" || fail "$file lacks \"$phrase\""
  done
  "$quarrion" --help | tr -s ' \n' '  ' | grep -qF -- "$phrase" || fail "the program's help lacks \"$phrase\""
done
echo "the manual tells of every command: $(echo $commands)"

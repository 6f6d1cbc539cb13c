#!/usr/bin/env bash
# The bash completion completes the program's commands, every command's
# options, the report formats, and files or folders where they are asked for.
#
#   tests/completion_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
quarrion=$1/quarrion
# shellcheck source=doc/quarrion.bash
source "$2/doc/quarrion.bash"
fail() { echo "completion test: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/folder one" "$work/folder two"
: >"$work/file.db"
: >"$work/folder one/inner.db"

# What completing the last word gives, sorted, one line.
completes() {
  COMP_WORDS=("$quarrion" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _quarrion
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {  # expected words...
  local expected=$1; shift
  local got; got=$(completes "$@")
  [ "$got" = "$expected" ] || fail "'$*' completes to '$got', not '$expected'"
}

commands=$("$quarrion" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' | sort | tr '\n' ' ' | sed 's/ $//')
expect "$commands" help ""
expect "scan" sc
expect "import-ncdu" imp
expect "report" --home "$work" rep
expect "--help --home" --h
expect "$work/folder one $work/folder two" --home "$work/fol"
expect "csv html xlsx xml" report ""
expect "xlsx xml" report x
expect "$work/file.db $work/folder one $work/folder two" report html --db "$work/"
expect "$work/file.db $work/folder one $work/folder two" report html -o "$work/"
expect "$work/folder one $work/folder two" scan "$work/"
expect "$work/folder one $work/folder two" ls "$work/"
expect "" ls --db x.db -n ""
expect "--files" ls --f
expect "--cross-file-systems" scan /tmp --cr
expect "$work/file.db $work/folder one $work/folder two" compare "$work/"

# Every option of every command's help, in its long and short spellings.
for command in $commands; do
  options=$("$quarrion" help "$command" | sed -n '/^Options:/,$s/^  \(-[^ ,]*\(, -[^ ,]*\)*\).*/\1/p' | tr -d ',' |
            tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
  [ -n "$options" ] || fail "$command has no options in its help"
  expect "$options" "$command" -
done
echo "completes every command's options: $commands"

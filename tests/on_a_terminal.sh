#!/bin/sh
# Runs a command on a pseudo-terminal of its own (util-linux's script), 100 columns by 40 rows,
# and shows what it wrote to its standard output and error rather than the terminal's drawing.
#   sh tests/on_a_terminal.sh COMMAND [ARGUMENT...]
set -u
log=$(mktemp "${TMPDIR:-/tmp}/merkasto-terminal-XXXXXX")
trap 'rm -f "$log"' EXIT
command=
for word in "$@"; do
  command="$command '$(printf %s "$word" | sed "s/'/'\\\\''/g")'"
done
script -qec "stty cols 100 rows 40; $command >'$log' 2>&1" /dev/null </dev/null >/dev/null
status=$?
cat "$log"
exit $status

#!/bin/sh
# The companion tool carries none of the program's console: no function the console library
# defines is in its binary, and the program's binary, which needs them, holds them all.
# Usage: console_link_test.sh NM CONSOLE_LIBRARY MERKASTO MOXDB
set -u
nm=$1
console=$2
merkasto=$3
moxdb=$4

scratch=$(mktemp -d "${TMPDIR:-/tmp}/console_link_test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

defined() {
  "$nm" --defined-only "$1" | awk 'NF == 3 && $2 == "T" { print $3 }' | sort -u
}

defined "$console" >"$scratch/console" || exit 1
count=$(wc -l <"$scratch/console")
if [ "$count" -lt 5 ]; then
  echo "FAIL: $console defines $count functions; $nm cannot read it"
  exit 1
fi
defined "$merkasto" >"$scratch/merkasto" || exit 1
defined "$moxdb" >"$scratch/moxdb" || exit 1
missing=$(comm -23 "$scratch/console" "$scratch/merkasto")
if [ -n "$missing" ]; then
  echo "FAIL: the program lacks console functions, so this test reads the binaries wrongly:"
  echo "$missing"
  exit 1
fi
linked=$(comm -12 "$scratch/console" "$scratch/moxdb")
if [ -n "$linked" ]; then
  echo "FAIL: moxdb links the program's console:"
  echo "$linked"
  exit 1
fi
echo "moxdb holds none of the $count console functions"

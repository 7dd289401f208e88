#!/bin/sh
# The Linux build and the Windows build under Wine, both programs of each, started together on
# one folder: every split reports success, and every split is in the database at the end. Each
# halves one price that starts at 2^48, so the final price says how many were kept.
#   sh tests/mixed_lock_test.sh LINUX_BUILD WINDOWS_BUILD    (Wine's prefix and server set up)
set -eu
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
each=${MIXED_RUNS_EACH:-12}  # runs of each of the four programs
scratch=$(mktemp -d "${TMPDIR:-/tmp}/merkasto-mixed-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
folder="$scratch/folder"
mkdir "$folder" "$scratch/runs"
printf '%s\n' 'company 101 code "ALFA" name "Alfa" first 1 span 1' \
  'session 1 label "11.03.97" wig 1' 'quote ALFA 281474976710656 - 0 1' >"$scratch/start.txt"
"$linux/tools/moxdb" build "$scratch/start.txt" "$folder/MOX.DAT" >/dev/null

# start NAME COMMAND...: one run in the folder, in the background, its status kept.
start() {
  name=$1
  shift
  (cd "$folder" && "$@" <"$scratch/input" >"$scratch/runs/$name.out" 2>&1
    echo $? >"$scratch/runs/$name.status") &
}
printf '3101\n1\n2\n' >"$scratch/input"
began=$(date +%s)
i=0
while [ "$i" -lt "$each" ]; do
  start "linux-merkasto-$i" "$linux/merkasto"
  start "wine-merkasto-$i" wine "$windows/merkasto.exe"
  start "linux-moxdb-$i" "$linux/tools/moxdb" split ALFA 1 2
  start "wine-moxdb-$i" wine "$windows/tools/moxdb.exe" split ALFA 1 2
  i=$((i + 1))
done
wait

failures=0
for status in "$scratch"/runs/*.status; do
  name=$(basename "$status" .status)
  if [ "$(cat "$status")" != 0 ]; then
    echo "FAIL $name ended with status $(cat "$status"):"
    cat "$scratch/runs/$name.out"
    failures=$((failures + 1))
  fi
done
for out in "$scratch"/runs/*merkasto-*.out; do
  if ! tr -d '\r' <"$out" | grep -q "Utworzony zostal nowy plik MOX.DAT"; then
    echo "FAIL $(basename "$out" .out) did not save:"
    cat "$out"
    failures=$((failures + 1))
  fi
done
price=$("$linux/tools/moxdb" dump "$folder/MOX.DAT" | awk '$1 == "quote" { print $3 }')
kept=$(awk -v price="$price" 'BEGIN { printf "%d", 48 - log(price) / log(2) + 0.5 }')
made=$((4 * each))
echo "$made splits by $((2 * each)) Linux and $((2 * each)) Wine runs at once, $kept kept, in" \
  "$(($(date +%s) - began)) s"
if [ "$kept" != "$made" ]; then
  echo "FAIL the database holds $kept splits (price $price), not $made"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]

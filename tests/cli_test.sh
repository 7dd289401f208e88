#!/bin/sh
# The command lines of both binaries as a shell user meets them: --help, --version and wrong
# arguments, each run in an empty folder. Checks the stream each answer goes to, its text, the
# status, and that the folder stays empty.
# Usage: cli_test.sh MERKASTO MOXDB VERSION MOXDB_MAN_PAGE
set -u
merkasto=$1
moxdb=$2
version=$3
man_page=$4
# The cases run in a folder of their own.
case $merkasto in /*) ;; *) merkasto=$(pwd)/$merkasto ;; esac
case $moxdb in /*) ;; *) moxdb=$(pwd)/$moxdb ;; esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/cli_test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect STATUS STDOUT_START STDERR COMMAND...
# STDOUT_START is what the first line of stdout begins with; STDERR is the whole stream, so a
# usage error must be exactly that one line. An empty one means that stream must be empty.
expect() {
  status=$1 out=$2 err=$3
  shift 3
  folder="$scratch/run"
  rm -rf "$folder" && mkdir "$folder"
  (cd "$folder" && "$@" >"$scratch/out" 2>"$scratch/err" </dev/null)
  got=$?
  label="$(basename "$1") $(shift; echo "$*")"
  [ "$got" = "$status" ] || fail "$label: status $got, expected $status"
  if [ -z "$out" ]; then
    [ -s "$scratch/out" ] && fail "$label: unexpected stdout: $(head -c 200 "$scratch/out")"
  else
    first=$(head -n 1 "$scratch/out")
    case "$first" in "$out"*) ;; *) fail "$label: stdout begins \"$first\", expected \"$out\"" ;; esac
  fi
  if [ -z "$err" ]; then
    [ -s "$scratch/err" ] && fail "$label: unexpected stderr: $(head -c 200 "$scratch/err")"
  else
    if [ "$(cat "$scratch/err")" != "$err" ] || [ "$(wc -l <"$scratch/err")" -ne 1 ]; then
      fail "$label: stderr \"$(cat "$scratch/err")\", expected the one line \"$err\""
    fi
  fi
  [ -z "$(ls -A "$folder")" ] || fail "$label: left files behind: $(ls -A "$folder")"
}

usage='(uzycie: merkasto [--help | --version])'
expect 0 "Uzycie: merkasto [--help | --version]" "" "$merkasto" --help
expect 0 "merkasto $version" "" "$merkasto" --version
expect 2 "" "merkasto: zly argument \"-x\" $usage" "$merkasto" -x
expect 2 "" "merkasto: zly argument \"-h\" $usage" "$merkasto" -h
expect 2 "" "merkasto: zly argument \"\" $usage" "$merkasto" ""
expect 2 "" "merkasto: zly argument \"extra\" $usage" "$merkasto" --help extra
expect 2 "" "merkasto: zly argument \"--help\" $usage" "$merkasto" --version --help
expect 2 "" "merkasto: zly argument \"MOX.DAT\" $usage" "$merkasto" MOX.DAT

expect 0 "Uzycie: moxdb POLECENIE [OPCJE] [ARGUMENTY]" "" "$moxdb" --help
expect 0 "moxdb $version" "" "$moxdb" --version
expect 2 "" "moxdb: brak polecenia (opis: moxdb --help)" "$moxdb"
expect 2 "" "moxdb: nieznane polecenie \"nope\" (opis: moxdb --help)" "$moxdb" nope
expect 2 "" "moxdb: nieznane polecenie \"--bogus\" (opis: moxdb --help)" "$moxdb" --bogus
expect 2 "" "moxdb dump: nieznana opcja --bogus (opis: moxdb dump --help)" "$moxdb" dump --bogus
expect 2 "" "moxdb check: za duzo argumentow (opis: moxdb check --help)" "$moxdb" check a b

# --version must be the only thing on stdout, not just its first line.
[ "$("$merkasto" --version)" = "merkasto $version" ] || fail "merkasto --version prints more"
[ "$("$moxdb" --version)" = "moxdb $version" ] || fail "moxdb --version prints more"

# The program's help names its file, every menu choice and the exit statuses.
help=$("$merkasto" --help)
for needle in MOX.DAT MOX.OLD MERKASTO.PFL "  1  " "  2  " "  3  " "  4  " "  5  " "  0  " \
  "Status: 0" "2 przy zlym wywolaniu" "man merkasto"; do
  case "$help" in *"$needle"*) ;; *) fail "merkasto --help lacks \"$needle\"" ;; esac
done
# An answer that cannot be written is a failure, not a success.
if [ -w /dev/full ]; then
  "$merkasto" --help >/dev/full 2>/dev/null && fail "merkasto --help >/dev/full exits 0"
  mkdir "$scratch/full"
  echo 'company 101 code "ALFA" name "Alfa SA"' >"$scratch/full/alfa.txt"
  (cd "$scratch/full" && "$moxdb" build alfa.txt MOX.DAT >/dev/null) || fail "moxdb build failed"
  for words in "--help" "--version" "show --help" "show" "check" "dump"; do
    # shellcheck disable=SC2086 # the words are split on purpose
    (cd "$scratch/full" && "$moxdb" $words >/dev/full 2>"$scratch/err")
    got=$?
    [ "$got" = 1 ] || fail "moxdb $words >/dev/full: status $got, expected 1"
    grep -q "^moxdb: blad zapisu na standardowe wyjscie$" "$scratch/err" ||
      fail "moxdb $words >/dev/full: stderr \"$(cat "$scratch/err")\""
  done
  rm -rf "$scratch/full"
fi

# On a terminal too, the answers leave its settings as they were and print no control sequence
# (clearing the screen would be one).
if command -v script >/dev/null 2>&1; then
  for option in --help --version; do
    mkdir "$scratch/tty"
    (cd "$scratch/tty" && timeout 120 script -q -e -c "stty -g; '$merkasto' $option; stty -g" \
      "$scratch/typescript" </dev/null >/dev/null) || fail "merkasto $option on a terminal failed"
    settings=$(tr -d '\r' <"$scratch/typescript" | grep -E '^[0-9a-f]+(:[0-9a-f]+)+$')
    if [ "$(echo "$settings" | wc -l)" -ne 2 ] || [ "$(echo "$settings" | sort -u | wc -l)" -ne 1 ]; then
      fail "merkasto $option changed the terminal's settings: $settings"
    fi
    tr -d '\r' <"$scratch/typescript" | grep -q -x "merkasto $version\|Uzycie: merkasto .*" ||
      fail "merkasto $option printed nothing on a terminal"
    grep -q "$(printf '\033')" "$scratch/typescript" && fail "merkasto $option sent a control sequence"
    [ -z "$(ls -A "$scratch/tty")" ] || fail "merkasto $option on a terminal left files behind"
    rm -rf "$scratch/tty" "$scratch/typescript"
  done
fi

# Every command that moxdb lists answers its own --help, refuses an unknown option as a usage
# error before it opens anything, and has its entry in the man page.
commands=$("$moxdb" --help | sed -n 's/^  \([a-z][a-z-]*\)  .*/\1/p')
[ -n "$commands" ] || fail "moxdb --help lists no commands"
for command in $commands; do
  expect 0 "Uzycie: moxdb $command " "" "$moxdb" "$command" --help
  expect 2 "" "moxdb $command: nieznana opcja --no-such-option (opis: moxdb $command --help)" \
    "$moxdb" "$command" --no-such-option
  grep -q "^\.BR $command " "$man_page" || fail "moxdb.1 has no entry for $command"
done

[ "$failures" -eq 0 ] || exit 1
echo "all command-line cases pass"

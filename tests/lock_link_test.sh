#!/bin/sh
# A symbolic link named MOX.LCK, dangling or to a file, stops a change of the database on both
# builds alike: the Linux build and the Windows build under Wine (which sees the host's links)
# refuse to lock through it, leave the database as it was and never make the file a dangling
# link points at.
#   sh tests/lock_link_test.sh LINUX_BUILD WINDOWS_BUILD    (Wine's prefix and server set up)
set -eu
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/merkasto-lock-link-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
printf '%s\n' 'company 101 code "ALFA" name "Alfa"' 'session 1 label "2026-12-22" wig 1' \
  'quote ALFA 40 - 0 1' >"$scratch/start.txt"

for build in linux windows; do
  for link in dangling file; do
    folder="$scratch/$build-$link"
    mkdir "$folder"
    "$linux/tools/moxdb" build "$scratch/start.txt" "$folder/MOX.DAT" >/dev/null
    cp "$folder/MOX.DAT" "$scratch/before"
    if [ "$link" = file ]; then : >"$folder/other.lck"; fi
    rm "$folder/MOX.LCK"  # the one the build made
    ln -s other.lck "$folder/MOX.LCK"
    if [ "$build" = linux ]; then
      set -- "$linux/tools/moxdb"
    else
      set -- wine "$windows/tools/moxdb.exe"
    fi
    status=0
    (cd "$folder" && "$@" split ALFA 1 2 >"$scratch/out" 2>&1) || status=$?
    said=$(tr -d '\r' <"$scratch/out" | grep '^moxdb:' || true)
    if [ "$status" != 1 ] || [ "$said" != "moxdb: nie moge zablokowac katalogu bazy MOX.DAT" ]; then
      echo "FAIL $build, MOX.LCK a $link link: status $status, said:"
      cat "$scratch/out"
      failures=$((failures + 1))
    fi
    if ! cmp -s "$folder/MOX.DAT" "$scratch/before" || [ -e "$folder/MOX.OLD" ]; then
      echo "FAIL $build, MOX.LCK a $link link: the database changed"
      failures=$((failures + 1))
    fi
    if [ "$link" = dangling ] && [ -e "$folder/other.lck" ]; then
      echo "FAIL $build: the dangling link's file was made"
      failures=$((failures + 1))
    fi
    if [ ! -L "$folder/MOX.LCK" ]; then
      echo "FAIL $build, MOX.LCK a $link link: the link is gone"
      failures=$((failures + 1))
    fi
  done
done
if [ "$failures" -gt 0 ]; then exit 1; fi
echo "a link named MOX.LCK refused by both builds"

#!/bin/sh
# The installed layout and the Debian package, made from the build tree the way a user makes
# them, each into a temporary folder of its own.
#   install_test.sh prefix BUILD_DIR CMAKE VERSION   cmake --install into a temporary prefix
#   install_test.sh deb BUILD_DIR CPACK VERSION      cpack -G DEB, then dpkg-deb and dpkg -x
set -u
mode=$1
build=$2
tool=$3
version=$4
source=$(cd "$(dirname "$0")/.." && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/install_test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Every file an installation must hold, relative to its prefix.
EXPECTED_FILES="bin/merkasto bin/moxdb share/man/man1/merkasto.1.gz share/man/man1/moxdb.1.gz
share/doc/merkasto/README.md share/doc/merkasto/copyright share/doc/merkasto/changelog.gz share/doc/merkasto/docs/running.md
share/doc/merkasto/docs/files.md share/doc/merkasto/docs/moxdb.md
share/doc/merkasto/demo/MOX.txt share/doc/merkasto/demo/MERKASTO.PFL"

# check_tree ROOT PREFIX: the expected files are there under ROOT, which the running system
# reaches as PREFIX, and nothing lies outside the three folders an installation may touch (a
# test binary, a library or a header from GoogleTest would).
check_tree() {
  for file in $EXPECTED_FILES; do
    [ -f "$1/$file" ] || fail "$file is not installed"
  done
  stray=$(cd "$1" && find . -type f | sed 's|^\./||' |
    grep -v -e '^bin/merkasto$' -e '^bin/moxdb$' -e '^share/man/man1/[a-z]*\.1\.gz$' \
      -e '^share/doc/merkasto/')
  [ -z "$stray" ] || fail "installed outside the expected folders: $stray"
  # The README's links lead to the installed docs.
  for link in $(grep -o '](docs/[a-z_]*\.md)' "$1/share/doc/merkasto/README.md" | tr -d '()]'); do
    [ -f "$1/share/doc/merkasto/$link" ] || fail "README links to $link, which is not installed"
  done
  # The manual pages send a reader to the documents where this installation put them.
  for page in merkasto moxdb; do
    seen=$(LC_ALL=C MANWIDTH=200 man -l "$1/share/man/man1/$page.1.gz" 2>&1 |
      sed -n '/^SEE ALSO$/,$p' | tr -s ' \n' '  ')
    case $seen in
      *" $2/share/doc/merkasto"[:/]*) ;;
      *) fail "$page.1 does not name $2/share/doc/merkasto: $seen" ;;
    esac
  done
  # Compressed as Debian's policy asks, and without a name or time in the header (gzip -n), so
  # the same page always gives the same bytes.
  for file in share/man/man1/merkasto.1.gz share/man/man1/moxdb.1.gz \
      share/doc/merkasto/changelog.gz; do
    [ -f "$1/$file" ] || continue
    gzip -t "$1/$file" 2>/dev/null || fail "$file is not gzip data"
    [ "$(od -A n -t u4 -j 4 -N 4 "$1/$file" | tr -d ' ')" = 0 ] || fail "$file has a time stamp"
  done
  # The copyright file in Debian's machine-readable format, carrying LICENSE's text.
  copyright="$1/share/doc/merkasto/copyright"
  [ "$(head -n 1 "$copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "copyright is not in the machine-readable format: $(head -n 1 "$copyright")"
  licensed=$(sed -n '/^License: /,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//')
  [ "$licensed" = "$(sed -n '/^Permission/,$p' "$source/LICENSE")" ] ||
    fail "copyright does not carry LICENSE's permission notice"
  grep -q "^Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")\$" "$copyright" ||
    fail "copyright does not name LICENSE's holder"
  # The changelog's newest entry is this version's.
  entry=$(gzip -dc "$1/share/doc/merkasto/changelog.gz" | head -n 1)
  case $entry in "merkasto ($version) "*) ;; *) fail "changelog begins \"$entry\"" ;; esac
}

# check_binaries BIN_DIR: the binaries start from where they were installed and answer.
check_binaries() {
  folder="$scratch/run-$(date +%s%N)"
  mkdir "$folder"
  got=$(cd "$folder" && "$1/merkasto" --version)
  [ "$got" = "merkasto $version" ] || fail "$1/merkasto --version: \"$got\""
  got=$(cd "$folder" && "$1/moxdb" --version)
  [ "$got" = "moxdb $version" ] || fail "$1/moxdb --version: \"$got\""
}

case $mode in
prefix)
  prefix="$scratch/prefix"
  "$tool" --install "$build" --prefix "$prefix" >"$scratch/log" 2>&1 ||
    { cat "$scratch/log"; fail "cmake --install failed"; }
  check_tree "$prefix" "$prefix"
  check_binaries "$prefix/bin"

  # The installed demo set works with the installed binaries: a database from its text, which
  # the program loads to value the demo portfolio.
  demo="$scratch/demo"
  mkdir "$demo"
  cp "$prefix/share/doc/merkasto/demo/MOX.txt" "$prefix/share/doc/merkasto/demo/MERKASTO.PFL" \
    "$demo/"
  (cd "$demo" && "$prefix/bin/moxdb" build MOX.txt MOX.DAT >/dev/null) ||
    fail "installed moxdb cannot build the installed demo database"
  (cd "$demo" && printf 5 | "$prefix/bin/merkasto" >"$scratch/portfolio" 2>&1) ||
    fail "installed merkasto cannot value the demo portfolio: $(cat "$scratch/portfolio")"

  # What the --help texts send a reader to is there once installed: every document they name
  # under share/doc, and no path that only a clone holds.
  helps=$("$prefix/bin/merkasto" --help; "$prefix/bin/moxdb" --help
    for command in $("$prefix/bin/moxdb" --help | sed -n 's/^  \([a-z]*\) .*/\1/p'); do
      "$prefix/bin/moxdb" "$command" --help
    done)
  for needle in "man merkasto" "man moxdb" "share/doc/merkasto/docs/moxdb.md"; do
    case $helps in *"$needle"*) ;; *) fail "no --help text names $needle" ;; esac
  done
  for named in $(echo "$helps" | grep -o '[a-z/]*docs/[a-z]*\.md' | sort -u); do
    case $named in
      share/doc/*) [ -f "$prefix/$named" ] || fail "--help names $named, which is not installed" ;;
      *) fail "--help names $named, which an installation does not hold" ;;
    esac
  done

  for page in merkasto moxdb; do
    path="$prefix/share/man/man1/$page.1.gz"
    rendered=$(MANWIDTH=80 man -l "$path" 2>&1)
    echo "$rendered" | grep -i -q warning && fail "man -l $page.1: $(echo "$rendered" | grep -i warning)"
    # groff's own warnings, all of them, which man shows only when asked.
    strict=$(MANWIDTH=80 man --warnings=w -l "$path" 2>&1 >/dev/null)
    [ -z "$strict" ] || fail "man --warnings -l $page.1: $strict"
    if command -v mandoc >/dev/null 2>&1; then
      lint=$(mandoc -T lint -W warning "$path" 2>&1)
      [ -z "$lint" ] || fail "mandoc -T lint $page.1: $lint"
    fi
    # What the reports' "tys." means depends on how the database was fed.
    if [ $page = merkasto ]; then
      echo "$rendered" | tr -s ' \n' '  ' | grep -q 'fed by moxdb import holds the prices in z' ||
        fail "merkasto.1 does not say what a database fed by moxdb import holds"
    fi
    for heading in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
      echo "$rendered" | grep -q "^$heading\$" || fail "$page.1 has no $heading section"
    done
    files=$(echo "$rendered" | sed -n '/^FILES$/,/^[A-Z]/p')
    for file in MOX.DAT MOX.OLD MOX.NEW MERKASTO.PFL; do
      echo "$files" | grep -q "^       $file\$" || fail "$page.1 does not describe $file under FILES"
    done
  done
  ;;
deb)
  architecture=$(dpkg --print-architecture)
  package="$scratch/out/merkasto_${version}_$architecture.deb"
  mkdir "$scratch/out"
  (cd "$build" && "$tool" -G DEB -B "$scratch/out") >"$scratch/log" 2>&1 ||
    { cat "$scratch/log"; fail "cpack -G DEB failed"; }
  [ -f "$package" ] || { ls "$scratch/out"; fail "no $(basename "$package")"; exit 1; }

  info=$(dpkg-deb --field "$package")
  field() { echo "$info" | sed -n "s/^$1: //p"; }
  [ "$(field Package)" = merkasto ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
  [ "$(field Architecture)" = "$architecture" ] || fail "Architecture: $(field Architecture)"
  [ "$(field Section)" = misc ] || fail "Section: $(field Section)"
  field Maintainer | grep -q '^[^<]* <[^@>]*@[^>]*>$' || fail "Maintainer: $(field Maintainer)"
  field Description | grep -q '^quote database of Warsaw exchange shares' ||
    fail "Description: $(field Description)"
  # Computed by dpkg-shlibdeps: at least the C library, with a version.
  field Depends | grep -q 'libc6 (>= [0-9.]*)' || fail "Depends: $(field Depends)"
  # And the libraries moxdb opens when it needs them, which that computation cannot see.
  field Depends | grep -q 'libzip4, libcurl4, libgumbo1, libexpat1' ||
    fail "Depends: $(field Depends)"
  dpkg-deb --info "$package" | grep -q '^ Description: quote database' ||
    fail "dpkg-deb --info shows no description"

  contents=$(dpkg-deb --contents "$package" | awk '{print $6}')
  for file in $EXPECTED_FILES; do
    echo "$contents" | grep -q -x "\./usr/$file" || fail "the package lacks /usr/$file"
  done

  root="$scratch/root"
  dpkg -x "$package" "$root" || fail "dpkg -x failed"
  check_tree "$root/usr" /usr
  [ "$(ls -A "$root")" = usr ] || fail "the package holds more than /usr: $(ls -A "$root")"
  check_binaries "$root/usr/bin"
  for binary in merkasto moxdb; do
    case $(file -b "$root/usr/bin/$binary") in
      *", stripped"*) ;;
      *) fail "/usr/bin/$binary is not stripped: $(file -b "$root/usr/bin/$binary")" ;;
    esac
  done

  # Debian's own checker: no error and no warning (the README lists its informational tags).
  if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error,warning "$package" >"$scratch/lintian" 2>&1 ||
      fail "lintian: $(grep -v 'running with root privileges' "$scratch/lintian")"
  else
    fail "lintian is not installed (sh scripts/ensure-tools.sh lintian)"
  fi
  ;;
*)
  echo "unknown mode $mode"
  exit 2
  ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "all $mode checks pass"

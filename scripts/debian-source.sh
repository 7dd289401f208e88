#!/bin/sh
# Unpacks Debian's source package PACKAGE, with Debian's patches, into WORK/source, through
# package lists of its own under WORK, so that the machine's own apt state is left as it was.
# A rerun that finds the unpacked folder fetches nothing.
#   sh scripts/debian-source.sh WORK PACKAGE
set -eu
work=$1
package=$2
if ls -d "$work"/source/"$package"-*/ >/dev/null 2>&1; then
  exit 0
fi
apt="$work/apt"
rm -rf "$apt" "$work/source"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$work/source"
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
echo "deb-src http://deb.debian.org/debian $suite main" >"$apt/sources.list"
set -- -o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null \
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
apt-get "$@" -qq update
(cd "$work/source" && apt-get "$@" -qq source "$package")

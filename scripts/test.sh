#!/bin/sh
# Builds everything and runs every test twice: a normal build, then one under AddressSanitizer
# and UndefinedBehaviorSanitizer; then the Windows build under Wine.
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure-tools.sh clang-format libgtest-dev libgmock-dev tmux strace dpkg-dev file man-db lintian hledger ledger beancount libxml2-utils chromium python3-pil python3-html5lib poppler-utils pkg-config libzip-dev libcurl4-openssl-dev libgumbo-dev libexpat1-dev openssl zip unzip g++-mingw-w64-x86-64-posix wine wine64 libz-mingw-w64-dev
jobs=$(nproc 2>/dev/null || echo 2)

# Every C and C++ source as clang-format leaves it (.clang-format), before anything is built.
find . -path ./build -prune -o \( -name '*.c' -o -name '*.cc' -o -name '*.h' \) -print |
  xargs clang-format --dry-run -Werror

# The tests are asked for by name and a run that finds none fails: a folder configured once
# without them (the README's install route) must not pass for a tested one.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMERKASTO_TESTS=ON -DMERKASTO_WERROR=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure --no-tests=error

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DMERKASTO_TESTS=ON -DMERKASTO_SANITIZE=ON \
  -DMERKASTO_WERROR=ON
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize -j "$jobs" --output-on-failure --no-tests=error

# The same suite cross-built for Windows and run under Wine, and its bytes against build/release.
sh scripts/test-windows.sh build/release

# Bounded fuzzing of the loader and every reader, the program's and moxdb's: 22 targets of 20 s
# each.
sh scripts/fuzz.sh 20

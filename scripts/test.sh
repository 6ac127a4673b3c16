#!/usr/bin/env bash
# Installs what is missing, checks the sources' format, builds, and runs every test: the whole
# suite, then the engine tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then a minute of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

# The sources follow .clang-format (clang-format 14 from Debian).
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format-14 --dry-run --Werror

# Every build here treats a compiler warning as an error.
scripts/build.sh build -DZANVEL_WERROR=ON
ctest --test-dir build --output-on-failure -j "$(nproc)"

scripts/build.sh build-asan -DZANVEL_WERROR=ON -DZANVEL_SANITIZE=ON -DZANVEL_BUILD_UI=OFF -DZANVEL_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -L engine

# The fuzz targets (clang, libFuzzer): each for a minute from the kept corpus, side by side,
# and a replay of every kept regression input.
scripts/build.sh build-fuzz -DZANVEL_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DZANVEL_FUZZ=ON
ctest --test-dir build-fuzz --output-on-failure -j "$(nproc)" -L fuzz

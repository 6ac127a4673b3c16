#!/usr/bin/env bash
# Installs what is missing, checks the sources' format, builds, and runs every test: the whole
# suite, then the engine and zanvel-calc tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer and under ThreadSanitizer, then a minute of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

# The sources follow .clang-format (clang-format 14 from Debian).
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format-14 --dry-run --Werror

# Every build here treats a compiler warning as an error.
scripts/build.sh build -DZANVEL_WERROR=ON
ctest --test-dir build --output-on-failure -j "$(nproc)"

# The engine, zanvel-calc and their tests under AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer. As below for ThreadSanitizer, each report goes to a file of its
# own, also one from a zanvel-calc whose standard error the test does not read, and any report
# fails the stage. Blocks that Debian's libraries never free are left out (tests/lsan.supp).
scripts/build.sh build-asan -DZANVEL_WERROR=ON -DZANVEL_SANITIZE=ON -DZANVEL_BUILD_UI=OFF -DZANVEL_BUILD_BENCH=OFF
asan_reports=$PWD/build-asan/reports
rm -rf "$asan_reports" && mkdir -p "$asan_reports"
# GCC 12's AddressSanitizer cannot place its shadow memory where the kernel spreads mappings
# wider than 28 bits of randomness: its programs then die or loop as they start, not every
# time, and they run with the layout left unrandomised.
asan_run=()
if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ]; then
  asan_run=(setarch "$(uname -m)" -R)
fi
status=0
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:log_path=$asan_reports/report" \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$asan_reports/report" \
  "${asan_run[@]}" ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -L 'engine|cli' ||
  status=$?
if compgen -G "$asan_reports/report.*" >/dev/null; then
  cat "$asan_reports"/report.*
  status=1
fi
[ "$status" -eq 0 ]

# The engine, zanvel-calc, the window and their tests under ThreadSanitizer: the read-ahead
# readers, the trace's line makers, stops by signal and by time limit, and the window's
# calculation run aside with its messages and its end handed to the window's thread (the
# window tests offscreen; Qt's own libraries are not instrumented, tests/ui/tsan_qt.supp). Each
# report goes to a file of its own, also one from a zanvel-calc that a test started and whose
# standard error it may not read, and any report fails the stage.
scripts/build.sh build-tsan -DZANVEL_WERROR=ON -DZANVEL_SANITIZE_THREAD=ON -DZANVEL_BUILD_UI=ON -DZANVEL_BUILD_BENCH=OFF
reports=$PWD/build-tsan/reports
rm -rf "$reports" && mkdir -p "$reports"
# GCC 12's ThreadSanitizer knows the address layout of Debian 12's kernel; where the kernel
# spreads mappings wider (a larger vm.mmap_rnd_bits) its programs die as they start
# ("unexpected memory mapping"), and they run with the layout left unrandomised.
tsan_run=()
if ! build-tsan/tests/engine_tests --gtest_list_tests >/dev/null 2>&1; then
  tsan_run=(setarch "$(uname -m)" -R)
fi
status=0
export TSAN_OPTIONS="log_path=$reports/report halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/ui/tsan_qt.supp"
"${tsan_run[@]}" ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -L 'engine|cli' ||
  status=$?
"${tsan_run[@]}" ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" --no-tests=error \
  -R '^(main_window_test|stack_at_word_test)$' || status=$?
unset TSAN_OPTIONS
if compgen -G "$reports/report.*" >/dev/null; then
  cat "$reports"/report.*
  status=1
fi
[ "$status" -eq 0 ]

# The fuzz targets (clang, libFuzzer): each for a minute from the kept corpus, side by side,
# and a replay of every kept regression input.
scripts/build.sh build-fuzz -DZANVEL_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DZANVEL_FUZZ=ON
ctest --test-dir build-fuzz --output-on-failure -j "$(nproc)" -L fuzz

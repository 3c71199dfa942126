#!/usr/bin/env bash
# Sets up a Debian machine and runs every test: the formatting of the sources, the full build (unit, GUI,
# end-to-end and browser tests), the core again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# threaded units under ThreadSanitizer, and bounded fuzzing runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/setup-deps.sh"

# Formatting first, so that a file the project's .clang-format would change fails the run at once instead of
# after the builds.
echo "=== clang-format"
if ! git -C "$root" ls-files -z '*.c' '*.cpp' '*.h' | (cd "$root" && xargs -0 clang-format --dry-run --Werror); then
    echo "Some files are not formatted as .clang-format says: run clang-format -i on them."
    exit 1
fi

status=0
run_ctest() {
    local dir=$1
    shift
    echo "=== ctest in $dir"
    if ! ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"; then
        status=1
    fi
}

# Every build treats a warning from our sources as an error, so a warning fails the run like a failing test.
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRAVIO_WERROR=ON
run_ctest "$root/build"

"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSTRAVIO_SANITIZE=ON -DSTRAVIO_WERROR=ON \
    -DSTRAVIO_BUILD_GUI=OFF -DSTRAVIO_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$root/build-asan"

# The units that share work between threads (the reader's parse and its helpers, the file reading and text
# checks in parts, the link search, the shared blocks, the disposer, the writer's script walk and the write
# that goes on while a file is read, the directory listings read ahead of a scan) again under ThreadSanitizer.
echo "=== ThreadSanitizer"
threaded=(stravio_common_tests stravio_linktree_tests stravio_htmlread_tests htmlwrite_tests stravio_document_tests stravio_dirscan_tests)
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRAVIO_TSAN=ON \
    -DSTRAVIO_WERROR=ON -DSTRAVIO_BUILD_GUI=OFF -DSTRAVIO_BUILD_BENCH=OFF
cmake --build "$root/build-tsan" -j "$jobs" --target "${threaded[@]}" stravio_runtime_files
for test in "${threaded[@]}"; do
    if ! TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$root/build-tsan/bin/$test" --gtest_brief=1; then
        status=1
    fi
done

"$root/scripts/build.sh" "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRAVIO_FUZZ=ON -DSTRAVIO_WERROR=ON \
    -DSTRAVIO_BUILD_GUI=OFF -DSTRAVIO_BUILD_BENCH=OFF -DSTRAVIO_BUILD_TESTS=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
run_ctest "$root/build-fuzz" -L fuzz

if [[ $status -ne 0 ]]; then
    echo "Some tests failed."
fi
exit $status

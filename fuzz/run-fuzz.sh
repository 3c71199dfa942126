#!/bin/sh
# Bounded fuzzing run: fresh copy of the seed corpus under the build directory, fails on any crash, leak,
# undefined behaviour or input slower than the timeout.
# Usage: run-fuzz.sh FUZZER SEED_DIRS WORK_DIR [libFuzzer options...]
# SEED_DIRS: one directory, or several joined by ":" (the saved corpus and the tests' fixtures).
set -eu
fuzzer=$1
seeds=$2
work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
old_ifs=$IFS
IFS=:
for dir in $seeds; do
    cp "$dir"/* "$work/corpus/"
done
IFS=$old_ifs
exec "$fuzzer" -artifact_prefix="$work/artifacts/" "$@" "$work/corpus"

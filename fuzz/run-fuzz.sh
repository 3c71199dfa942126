#!/bin/sh
# Bounded fuzzing run: fresh copy of the seed corpus under the build directory, fails on any crash, leak,
# undefined behaviour or input slower than the timeout.
# Usage: run-fuzz.sh FUZZER SEED_DIR WORK_DIR [libFuzzer options...]
set -eu
fuzzer=$1
seeds=$2
work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp "$seeds"/* "$work/corpus/"
exec "$fuzzer" -artifact_prefix="$work/artifacts/" "$@" "$work/corpus"

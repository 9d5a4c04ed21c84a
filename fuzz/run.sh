#!/usr/bin/env bash
# Runs one fuzz target for a while, starting from its checked-in seeds; builds it first.
# Usage: fuzz/run.sh NAME SECONDS [build-dir]   (default build-dir: build-fuzz)
# The fuzz build is its own CMake build with -DOVRIK_FUZZ=ON and clang ($CXX_FUZZ, default
# clang++-19). New inputs go to <build-dir>/corpus-NAME (never into the seeds); a crash leaves
# its input in <build-dir>/ and makes the script fail, as does a target that does not build.
set -euo pipefail
[ "$#" -ge 2 ] || { echo "usage: $0 NAME SECONDS [build-dir]" >&2; exit 2; }
name=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=$(realpath -m "${3:-$root/build-fuzz}")
[ -f "$here/$name.cpp" ] || { echo "no fuzz target $name" >&2; exit 2; }
if [ ! -f "$out/build.ninja" ]; then
  cmake -S "$root" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++-19}" -DOVRIK_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" >/dev/null
fi
cmake --build "$out" --target "fuzz_$name"
mkdir -p "$out/corpus-$name"
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1
  -artifact_prefix="$out/")
[ -f "$here/$name.dict" ] && args+=(-dict="$here/$name.dict")
corpora=("$out/corpus-$name")
[ -d "$here/corpus/$name" ] && corpora+=("$here/corpus/$name")
exec "$out/fuzz/$name" "${args[@]}" "${corpora[@]}"

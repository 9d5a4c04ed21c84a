#!/bin/sh
# Runs one fuzz target for a while, starting from its checked-in seeds.
# Usage: fuzz/run.sh NAME SECONDS
# New inputs go to build-fuzz/corpus-NAME (never into the seeds); a crash leaves its input in
# build-fuzz/ and makes the script fail.
set -eu
[ "$#" -eq 2 ] || { echo "usage: $0 NAME SECONDS" >&2; exit 2; }
name=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out="$root/build-fuzz"
"$here/build.sh" "$name"
mkdir -p "$out/corpus-$name"
seeds="$here/corpus/$name"
[ -d "$seeds" ] || seeds=""
dict=""
[ -f "$here/$name.dict" ] && dict="-dict=$here/$name.dict"
# shellcheck disable=SC2086
exec "$out/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$out/" $dict "$out/corpus-$name" $seeds

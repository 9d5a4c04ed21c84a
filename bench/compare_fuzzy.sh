#!/bin/sh
# Times the palette's ranking side by side with fzy -e (and fzf --filter when installed) on the
# same generated window titles, every process pinned to one core, and prints the ratios:
#   - whole runs of rank_lines against fzy at 50,000 and 500,000 titles, for several queries
#     (best of five wall-clock runs each; the matches are counted to show the work done);
#   - peak memory (maximum resident set) of both at 500,000 titles;
#   - the palette's time per keystroke at 5,000 and 50,000 rows, from fuzzy_bench.
# Ratios below 1 mean ours is faster or smaller.
#
#   bench/compare_fuzzy.sh [build-dir] [core]     (defaults: build, 0)
set -eu

build=${1:-build}
core=${2:-0}
rank="$build/bench/rank_lines"
fuzzy="$build/bench/fuzzy_bench"
[ -x "$rank" ] || { echo "no $rank: build the rank_lines target first" >&2; exit 1; }
command -v fzy >/dev/null || { echo "fzy is not installed (apt-get install fzy)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "taskset is not installed (util-linux)" >&2; exit 1; }
gnu_time=
[ -x /usr/bin/time ] && /usr/bin/time -f %M true >/dev/null 2>&1 && gnu_time=/usr/bin/time
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
pin() { taskset -c "$core" "$@"; }

# Best of five wall-clock runs over a file, in microseconds; the last run's output stays in $tmp/out.
best_us() {
    file=$1
    shift
    best=
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        pin "$@" < "$file" > "$tmp/out"
        end=$(date +%s%N)
        t=$(( (end - start) / 1000 ))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    echo "$best"
}

# Peak resident memory of one run, in KiB.
peak_kib() {
    file=$1
    shift
    pin "$gnu_time" -f %M -o "$tmp/mem" "$@" < "$file" > /dev/null
    tail -n 1 "$tmp/mem"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v t="$1" 'BEGIN { printf "%.1f", t / 1000 }'; }

acute=$(printf '\303\251')
set -- o ovr ovrik "ovrik pal" readme "caf$acute" qzx
worst_50k=0
worst_500k=0
for n in 50000 500000; do
    "$rank" --generate "$n" > "$tmp/titles$n"
    echo "== $n titles ($(wc -c < "$tmp/titles$n") bytes), one core"
    printf '%-10s %9s %9s %9s %8s %8s %8s\n' query ours_ms fzy_ms fzf_ms ours/fzy hits fzy_hits
    for q in "$@"; do
        ours=$(best_us "$tmp/titles$n" "$rank" "$q")
        hits=$(wc -l < "$tmp/out")
        fzy_t=$(best_us "$tmp/titles$n" fzy -e "$q")
        fzy_hits=$(wc -l < "$tmp/out")
        fzf_ms=-
        if command -v fzf >/dev/null; then fzf_ms=$(ms "$(best_us "$tmp/titles$n" fzf --filter "$q")"); fi
        r=$(ratio "$ours" "$fzy_t")
        printf '%-10s %9s %9s %9s %8s %8s %8s\n' "$q" "$(ms "$ours")" "$(ms "$fzy_t")" "$fzf_ms" "$r" "$hits" "$fzy_hits"
        if [ "$n" = 50000 ]; then worst_50k=$(awk -v a="$r" -v b="$worst_50k" 'BEGIN { print (a > b) ? a : b }'); fi
        if [ "$n" = 500000 ]; then worst_500k=$(awk -v a="$r" -v b="$worst_500k" 'BEGIN { print (a > b) ? a : b }'); fi
    done
done

worst_mem=-
if [ -n "$gnu_time" ]; then
    echo "== peak memory, 500000 titles"
    printf '%-10s %9s %9s %8s\n' query ours_mib fzy_mib ours/fzy
    worst_mem=0
    for q in "$@"; do
        ours=$(peak_kib "$tmp/titles500000" "$rank" "$q")
        theirs=$(peak_kib "$tmp/titles500000" fzy -e "$q")
        r=$(ratio "$ours" "$theirs")
        printf '%-10s %9s %9s %8s\n' "$q" "$(awk -v k="$ours" 'BEGIN { printf "%.1f", k / 1024 }')" \
            "$(awk -v k="$theirs" 'BEGIN { printf "%.1f", k / 1024 }')" "$r"
        worst_mem=$(awk -v a="$r" -v b="$worst_mem" 'BEGIN { print (a > b) ? a : b }')
    done
fi

keystroke_5k=- keystroke_50k=- first_50k=-
if [ -x "$fuzzy" ]; then
    pin "$fuzzy" --benchmark_filter='BM_(KeystrokeRankAndPublish|FirstKeystroke)/(5000|50000)$' \
        --benchmark_format=csv 2>/dev/null > "$tmp/keys.csv"
    # name,iterations,real_time,cpu_time,time_unit,...  (microseconds)
    us_of() { awk -F, -v n="\"$1\"" '$1 == n { printf "%.3f", $3 / 1000 }' "$tmp/keys.csv"; }
    keystroke_5k=$(us_of BM_KeystrokeRankAndPublish/5000)
    keystroke_50k=$(us_of BM_KeystrokeRankAndPublish/50000)
    first_50k=$(us_of BM_FirstKeystroke/50000)
fi

echo "== summary"
echo "rank_lines / fzy time, 50k titles, worst query:  $worst_50k"
echo "rank_lines / fzy time, 500k titles, worst query: $worst_500k"
echo "rank_lines / fzy peak memory, 500k, worst query: $worst_mem"
echo "per keystroke, typed queries, 5k rows:  $keystroke_5k ms"
echo "per keystroke, typed queries, 50k rows: $keystroke_50k ms (first keystroke, nothing to narrow: $first_50k ms)"

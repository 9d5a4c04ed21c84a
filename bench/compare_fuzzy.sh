#!/bin/sh
# Times the palette's ranking (rank_lines) against fzf --filter and fzy -e on the same 50,000
# generated window titles, for a few queries, and prints each tool's time and its ratio to ours.
#
#   bench/compare_fuzzy.sh [build-dir]     (default: build)
set -eu

build=${1:-build}
rank="$build/bench/rank_lines"
[ -x "$rank" ] || { echo "no $rank: build the rank_lines target first" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
"$rank" --generate 50000 > "$tmp/titles"
echo "$(wc -l < "$tmp/titles") lines, $(wc -c < "$tmp/titles") bytes"

# Best of five wall-clock runs, in milliseconds.
best_ms() {
    best=
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        "$@" < "$tmp/titles" > "$tmp/out"
        end=$(date +%s%N)
        t=$(( (end - start) / 1000 ))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    echo "$best"
}

printf '%-12s %10s %10s %10s %10s %10s %8s %8s\n' query ours_ms fzf_ms fzy_ms ours_hits fzf_hits fzf/us fzy/us
for q in o ovr ovrik "ovrik pal" readme "caf$(printf '\303\251')" qzx; do
    ours=$(best_ms "$rank" "$q"); ours_hits=$(wc -l < "$tmp/out")
    fzf_t=-; fzy_t=-; fzf_hits=-
    if command -v fzf >/dev/null; then fzf_t=$(best_ms fzf --filter "$q"); fzf_hits=$(wc -l < "$tmp/out"); fi
    if command -v fzy >/dev/null; then fzy_t=$(best_ms fzy -e "$q"); fi
    ratio() { [ "$1" = - ] && echo - || awk -v a="$1" -v b="$ours" 'BEGIN { printf "%.2f", a / b }'; }
    printf '%-12s %10.2f %10s %10s %10s %10s %8s %8s\n' "$q" "$(awk -v t="$ours" 'BEGIN{print t/1000}')" \
        "$( [ "$fzf_t" = - ] && echo - || awk -v t="$fzf_t" 'BEGIN{printf "%.2f", t/1000}')" \
        "$( [ "$fzy_t" = - ] && echo - || awk -v t="$fzy_t" 'BEGIN{printf "%.2f", t/1000}')" \
        "$ours_hits" "$fzf_hits" "$(ratio "$fzf_t")" "$(ratio "$fzy_t")"
done
echo "times are whole runs (start, read, rank, print); ours single-threaded, fzf and fzy may use several threads"
"$rank" --time "ovrik pal" < "$tmp/titles" > /dev/null

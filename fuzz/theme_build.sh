#!/bin/sh
# Builds the theme-code fuzzer from only the sources it needs:
#   fuzz/theme_build.sh [OUTPUT]   (default build-fuzz/theme_codes_fuzzer)
# Run it with: OUTPUT -max_total_time=60 [CORPUS_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build-fuzz/theme_codes_fuzzer"}
mkdir -p "$(dirname "$out")"
src="$root/src"
clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" \
    "$root/fuzz/theme_codes_fuzzer.cpp" \
    "$src/core/theming/Color.cpp" \
    "$src/core/theming/SystemPalette.cpp" \
    "$src/core/theming/Theme.cpp" \
    "$src/core/theming/BuiltInThemes.cpp" \
    "$src/core/theming/ThemeCodes.cpp" \
    "$src/core/text/Text.cpp" \
    $(pkg-config --cflags --libs icu-uc icu-i18n) \
    -o "$out"
echo "$out"

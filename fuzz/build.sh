#!/bin/sh
# Builds the fuzz targets with clang's libFuzzer and AddressSanitizer, from only the core
# sources they need, into build-fuzz/ at the top of the repository.
# Usage: fuzz/build.sh [NAME...]   (default: every fuzz/*.cpp)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out="$root/build-fuzz"
cxx=${CXX_FUZZ:-clang++-14}
mkdir -p "$out"

core="$root/src/core/config/Config.cpp $root/src/core/config/ConfigCodec.cpp \
      $root/src/core/config/JsonParser.cpp $root/src/core/text/Text.cpp"

if [ "$#" -eq 0 ]; then
    set -- $(cd "$here" && ls *.cpp | sed 's/\.cpp$//')
fi
for name in "$@"; do
    src="$here/$name.cpp"
    [ -f "$src" ] || { echo "no fuzz target $name" >&2; exit 2; }
    echo "building $out/$name"
    # shellcheck disable=SC2086
    "$cxx" -std=c++2b -g -O1 -fno-omit-frame-pointer \
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -I"$root/src" "$src" $core -licuuc -licui18n -o "$out/$name"
done

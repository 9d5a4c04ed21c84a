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

# The sources each target needs, and nothing else, so a target builds without Qt or X11.
sources_of() {
    s="$root/src/core"
    p="$root/src/platform"
    l="$p/linux"
    case $1 in
    config_decode)
        echo "$s/config/Config.cpp $s/config/ConfigCodec.cpp $s/config/JsonParser.cpp $s/text/Text.cpp" ;;
    theme_codes_fuzzer)
        echo "$s/theming/Color.cpp $s/theming/SystemPalette.cpp $s/theming/Theme.cpp" \
             "$s/theming/BuiltInThemes.cpp $s/theming/ThemeCodes.cpp $s/text/Text.cpp" ;;
    defaults_decode)
        echo "$l/JsonUserDefaults.cpp $l/PosixFileSystem.cpp $s/config/JsonParser.cpp $s/text/Text.cpp" ;;
    desktop_entry)
        echo "$l/DesktopEntryIndex.cpp" ;;
    update_manifest)
        echo "$s/shell/UpdateChecker.cpp $s/support/Log.cpp $p/sim/SimRuntime.cpp $p/sim/SimHttpClient.cpp" ;;
    *) echo "no source list for fuzz target $1" >&2; exit 2 ;;
    esac
}

if [ "$#" -eq 0 ]; then
    set -- $(cd "$here" && ls *.cpp | sed 's/\.cpp$//')
fi
for name in "$@"; do
    src="$here/$name.cpp"
    [ -f "$src" ] || { echo "no fuzz target $name" >&2; exit 2; }
    core=$(sources_of "$name")
    echo "building $out/$name"
    # shellcheck disable=SC2086
    "$cxx" -std=c++2b -g -O1 -fno-omit-frame-pointer \
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -I"$root/src" "$src" $core -licuuc -licui18n -o "$out/$name"
done

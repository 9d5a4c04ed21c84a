#!/usr/bin/env bash
# Compiles small files through scripts/check-layers, as the build does, in a copy of the source
# tree: each include that crosses a layer rule fails with its rule named, and the includes the
# rules allow compile. Usage: check_layers_test.sh <source-dir> <build-dir> <c++ compiler> <python>
set -uo pipefail
source_dir=$1 build_dir=$2 cxx=$3 python=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/docs" "$work/layers/core" "$work/layers/platform/platform" "$work/layers/ui"
cp -r "$source_dir/src" "$work/src"
cp "$source_dir/docs/ARCHITECTURE.md" "$work/docs/"
ln -s "$work/src/core" "$work/layers/core/core"
ln -s "$work/src/ui" "$work/layers/ui/ui"
for h in "$work"/src/platform/*.h; do ln -s "$h" "$work/layers/platform/platform/"; done
"$python" - "$build_dir/layers/rules.json" "$work" >"$work/rules.json" <<'PY'
import json, sys
rules = json.load(open(sys.argv[1]))
rules.update(source_dir=sys.argv[2] + "/src", generated_dirs=[], written_sources={})
print(json.dumps(rules))
PY

failures=0
# compile <file under src/> <include folders> <ok, or where the finding is> <the rule, a piece> <lines…>
compile() {
  local file=$1 layers=$2 where=$3 expect=$4
  shift 4
  local path=$work/src/$file out status
  mkdir -p "$(dirname "$path")"
  printf '%s\n' "$@" "int fixture();" >"$path"
  local -a includes=()
  for l in $layers; do includes+=("-I$work/layers/$l"); done
  out=$(cd "$work" && "$python" -S "$source_dir/scripts/check-layers" compile --rules "$work/rules.json" -- \
    "$cxx" -std=c++23 "${includes[@]}" -MD -MT fixture.o -MF fixture.o.d -o fixture.o -c "$path" 2>&1)
  status=$?
  rm -f "$path" "$work/fixture.o" "$work/fixture.o.d"
  if [ "$where" = ok ]; then
    [ $status -eq 0 ] && return
    echo "FAIL: $file with $* was refused:"
  elif [ $status -ne 0 ] && grep -qF "$where" <<<"$out" && grep -qF "$expect" <<<"$out"; then
    return
  else
    echo "FAIL: $file with $* should fail at $where naming \"$expect\" (status $status):"
  fi
  echo "$out"
  failures=$((failures + 1))
}

core="core platform"
at=src/core/support/Fixture.cpp
compile core/support/Fixture.cpp "$core" ok "" '#include "core/support/Signal.h"' '#include "platform/Runtime.h"' \
  '#include <unicode/uchar.h>' '#include <nlohmann/json.hpp>' '#include <vector>' '#include <pthread.h>'
compile core/settings/Fixture.cpp "$core" ok "" '#include "core/config/Config.h"' '#include "core/text/Text.h"'
compile core/support/Fixture.cpp "$core" "$at:1" "the core includes no backend header" \
  '#include "../../platform/x11/X11Connection.h"'
compile core/support/Fixture.cpp "$core" "$at:1" "the core includes no backend header" \
  '#include "core/../platform/x11/X11Connection.h"'
compile core/support/Fixture.cpp "$core" "$at:1" "this layer's include folders do not hold it" \
  '#include "platform/x11/X11Connection.h"'
compile core/support/Fixture.cpp "$core" "$at:1" "other library header (xkbcommon)" '#include <xkbcommon/xkbcommon.h>'
compile core/support/Fixture.cpp "$core" "$at:2" "other library header (X11)" '#define H <X11/Xlib.h>' '#include H'
printf '%s\n' '#pragma once' >"$work/src/ui/Plain.h"
compile core/support/Fixture.cpp "$core" "$at:1" "never includes a view" '#include "../../ui/Plain.h"'
compile core/support/Fixture.cpp "$core" "$at:1" "which uses core/support/" '#include "core/config/Config.h"'
# A header of a lower folder carries a higher one in, whatever folder includes it.
carrier=$work/src/core/support/Carrier.h
printf '%s\n' '#pragma once' '#include "core/config/Config.h"' >"$carrier"
compile core/config/Fixture.cpp "$core" "src/core/support/Carrier.h:2" "which uses core/support/" \
  '#include "core/support/Carrier.h"'
printf '%s\n' '#pragma once' '#define CARRIED "core/config/Config.h"' '#include CARRIED' >"$carrier"
compile core/config/Fixture.cpp "$core" "src/core/support/Carrier.h:3" "a header spells its includes out" \
  '#include "core/support/Carrier.h"'
rm "$carrier"
printf '%s\n' '#pragma once' '#include "x11/KeyCodes.h"' >"$work/src/platform/Carrier.h"
compile core/support/Fixture.cpp "$core" "src/platform/Carrier.h:2" \
  "an interface header includes only other interfaces" '#include "../../platform/Carrier.h"'
compile ui/Fixture.cpp "ui core platform" "src/ui/Fixture.cpp:1" "never a backend (x11/)" \
  '#include "../platform/x11/KeyCodes.h"'
compile ui/Fixture.cpp "ui core platform" "src/ui/Fixture.cpp:1" "never include the program graph" \
  '#include "../app/CommandLine.h"'

[ $failures -eq 0 ] && echo "layer check: every case as expected"
exit $((failures > 0))

#!/usr/bin/env bash
# Fails when a file includes from a layer above its own. The player's layers, bottom up:
# base (headers below every layer), platform, zrvs2, extension-interface, then player/runtime,
# player/display (and player/richtext and player/sound beside it), player/events (and
# player/objects, player/movement and player/transitions beside it),
# player/app (and player/saves beside it), player/shell and the program's entry. A layer sees its own folder and those below.
# The plug-ins see the platform, zrvs2, the extension interface and their kit (the physics object also its
# engine); the engine in kinetra/Source sees only itself. Tests, benchmarks, fuzzers and the
# demo writer see everything and are not checked.
#   scripts/check-layers.sh [root]   (default: the repository holding this script)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

folders=(base platform zrvs2 extension-interface extension-kit player kinetra lumenkit)
existing=()
for f in "${folders[@]}"; do [ -d "$f" ] && existing+=("$f"); done

# Every quoted include of the product's sources, as "file:line:path".
grep -rnoE --include='*.h' --include='*.cpp' --include='*.inc' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "${existing[@]}" |
  sed -E 's/#[[:space:]]*include[[:space:]]*"([^"]+)"/\1/; s/:[[:space:]]+/:/' |
  awk -F: '
    # The layer a path belongs to: its rank, or -1 outside the ranked layers.
    function rank(path) {
      if (path ~ /^platform\//) return 0
      if (path ~ /^zrvs2\//) return 1
      if (path ~ /^extension-interface\//) return 2
      if (path ~ /^player\/runtime\//) return 3
      if (path ~ /^player\/display\//) return 4
      if (path ~ /^player\/richtext\//) return 4
      if (path ~ /^player\/sound\//) return 4
      if (path ~ /^player\/events\//) return 5
      if (path ~ /^player\/objects\//) return 5
      if (path ~ /^player\/movement\//) return 5
      if (path ~ /^player\/transitions\//) return 5
      if (path ~ /^player\/app\//) return 6
      if (path ~ /^player\/saves\//) return 6
      if (path ~ /^player\/shell\//) return 7
      if (path ~ /^player\/[^\/]+$/) return 8
      return -1
    }
    function layer(path) {
      n = split(path, part, "/")
      if (part[1] == "player" && n > 2) return part[1] "/" part[2]
      if (part[1] == "kinetra" && n > 2) return part[1] "/" part[2]
      return part[1]
    }
    function fail(why) {
      printf "%s:%s: includes \"%s\": %s\n", file, line, inc, why
      bad++
    }
    {
      file = $1; line = $2; inc = $3
      # A path that climbs out of its folder hides which layer it reaches.
      if (inc ~ /(^|\/)\.\.\//) { fail("no relative climbing; name the layer from the root"); next }
      # Without a layer prefix a path is one of the engine'"'"'s own folders, seen by the engine
      # and by the physics object.
      if (inc !~ /^(base|platform|zrvs2|extension-interface|extension-kit|player|kinetra|lumenkit)\//) {
        if (file ~ /^kinetra\//) next
        fail("an include names its layer from the root (\"zrvs2/ZsFile.h\")"); next
      }
      from = layer(file); to = layer(inc)
      # base/ lies below every layer and includes only itself.
      if (to == "base") next
      if (from == "base") { fail("base includes only its own headers"); next }
      if (from == "kinetra/Source") { fail("the engine includes only its own folders"); next }
      if (from == "kinetra/extension" || from == "lumenkit" || from == "extension-kit") {
        if (to == "platform" || to == "zrvs2" || to == "extension-interface" || to == from) next
        if (to == "extension-kit" && from != "extension-kit") next
        if (from == "kinetra/extension" && to == "kinetra/Source") next
        fail("a plug-in sees only platform, zrvs2, extension-interface and extension-kit"); next
      }
      r = rank(file); s = rank(inc)
      if (s < 0) { fail(to " is not a layer " from " may use"); next }
      if (s > r) fail(from " may not include from " to ", a layer above it")
    }
    END {
      if (bad) { printf "layers: %d fault(s) in the layer map\n", bad; exit 1 }
    }'
echo "layers: every include stays within its layer or below"

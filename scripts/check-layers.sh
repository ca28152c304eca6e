#!/usr/bin/env bash
# Fails when a file includes from a layer above its own. The player's layers, bottom up:
# base (headers below every layer), platform, zrvs2, extension-interface, then player/runtime,
# player/display (and player/richtext and player/sound beside it), player/transitions,
# player/movement, player/events, player/objects, player/app, player/saves, player/shell and the
# program's entry. A layer sees its own folder and those below; what it calls above passes through
# the player's hooks (player/runtime/PlayerHooks.h).
# The plug-ins see the platform, zrvs2, the extension interface and their kit (the physics object also its
# engine); the engine in kinetra/Source sees only itself. Tests, benchmarks, fuzzers and the
# demo writer see everything and are not checked.
# Given a build folder, it also reads the built objects of platform, zrvs2 and the player: it fails
# when a routine or variable declared in one layer's header is defined in another layer, and when
# an object refers to a symbol defined in a layer above its own.
#   scripts/check-layers.sh [root [build]]   (default root: the repository holding this script)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
build="${2:-}"
[ -z "$build" ] || build=$(cd "$build" && pwd)
cd "$root"
status=0

# The layer a path belongs to, and its rank (-1 outside the ranked layers).
layer_functions='
    function rank(path) {
      if (path ~ /^platform\//) return 0
      if (path ~ /^zrvs2\//) return 1
      if (path ~ /^extension-interface\//) return 2
      if (path ~ /^player\/runtime\//) return 3
      if (path ~ /^player\/display\//) return 4
      if (path ~ /^player\/richtext\//) return 4
      if (path ~ /^player\/sound\//) return 4
      if (path ~ /^player\/transitions\//) return 5
      if (path ~ /^player\/movement\//) return 6
      if (path ~ /^player\/events\//) return 7
      if (path ~ /^player\/objects\//) return 8
      if (path ~ /^player\/app\//) return 9
      if (path ~ /^player\/saves\//) return 10
      if (path ~ /^player\/shell\//) return 11
      if (path ~ /^player\/[^\/]+$/) return 12
      return -1
    }
    function layer(path,   n, part) {
      n = split(path, part, "/")
      if (part[1] == "player" && n > 2) return part[1] "/" part[2]
      if (part[1] == "kinetra" && n > 2) return part[1] "/" part[2]
      return part[1]
    }'

folders=(base platform zrvs2 extension-interface extension-kit player kinetra lumenkit)
existing=()
for f in "${folders[@]}"; do [ -d "$f" ] && existing+=("$f"); done

# Every quoted include of the product's sources, as "file:line:path".
grep -rnoE --include='*.h' --include='*.cpp' --include='*.inc' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "${existing[@]}" |
  sed -E 's/#[[:space:]]*include[[:space:]]*"([^"]+)"/\1/; s/:[[:space:]]+/:/' |
  awk -F: "$layer_functions"'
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
    }' || status=1
[ "$status" = 0 ] && echo "layers: every include stays within its layer or below"

[ -n "$build" ] || exit "$status"

# Names declared at file scope in the ranked layers' headers, as "header<TAB>name": a routine (the
# name before its parameters) or an extern variable. Members, inline and template code are not
# declarations another layer could define. Names are compared without their parameters, so an
# overload declared in another layer takes a name of its own.
declared=$(grep -rnE --include='*.h' '^[A-Za-z_]' platform zrvs2 extension-interface player | awk '
  {
    file = $0; sub(/:.*$/, "", file)
    text = $0; sub(/^[^:]*:[0-9]*:/, "", text)
    if (text ~ /^(inline|static|template|constexpr|consteval|using|typedef|struct|class|enum|namespace|union|friend|extern "C"[[:space:]]*\{)/) next
    sub(/^extern "C"[[:space:]]*/, "", text)
    sub(/^\[\[[^]]*\]\][[:space:]]*/, "", text)
    if (match(text, /[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(/)) {
      name = substr(text, RSTART, RLENGTH); sub(/[[:space:]]*\($/, "", name)
      before = substr(text, 1, RSTART - 1)
      # a return type stands before the name; "=" or nothing means it is no declaration
      if (before ~ /=/ || before !~ /[A-Za-z0-9_>*&][[:space:]*&]*$/) next
      print file "\t" name; next
    }
    if (text ~ /^extern /) {
      sub(/[[:space:]]*(\[[^]]*\])?[[:space:]]*(=.*)?;.*$/, "", text)
      n = split(text, word, /[^A-Za-z0-9_]+/); print file "\t" word[n]
    }
  }')

# The symbols each built object defines (D) and refers to (U), as "kind<TAB>source<TAB>symbol".
symbols=$(
  for target in "$build"/platform/CMakeFiles/*.dir "$build"/zrvs2/CMakeFiles/*.dir \
                "$build"/player/CMakeFiles/zrplayer.dir; do
    [ -d "$target" ] || continue
    folder=$(basename "$(dirname "$(dirname "$target")")")
    find -L "$target" -name '*.o' | sort | while read -r object; do
      source="$folder/${object#"$target"/}"; source="${source%.o}"
      [ -f "$source" ] || continue # left behind by a source moved or removed since
      nm -C -P "$object" | awk -v source="$source" '
        { sub(/ +$/, "") }
        / [TDBRU]( [0-9a-f]+)*$/ {
          name = $0; sub(/ [TDBRU]( [0-9a-f]+)*$/, "", name)
          kind = substr($0, length(name) + 2, 1)
          print (kind == "U" ? "U" : "D") "\t" source "\t" name
        }'
    done
  done)
if [ -z "$symbols" ]; then
  echo "layers: no built objects of the player under $build" >&2
  exit 1
fi

{ printf '%s\n' "$declared"; echo "--"; printf '%s\n' "$symbols"; } | awk -F'\t' "$layer_functions"'
  # The record of the player hooks is declared below every layer that calls through it and
  # defined at the top, by the shell that fills it.
  function allowed(name) { return name == "g_playerHooks" }
  $0 == "--" { symbolsFollow = 1; next }
  !symbolsFollow { declaredIn[$2] = declaredIn[$2] " " $1; next }
  $1 == "D" { definedIn[$3] = $2; defined[++d] = $3; definedAt[d] = $2; next }
  { used[++u] = $3; usedAt[u] = $2 }
  END {
    for (i = 1; i <= d; i++) {
      name = defined[i]; sub(/\(.*$/, "", name)
      if (name ~ /::|^__|[ <>]/ || allowed(name) || !(name in declaredIn)) continue
      home = layer(definedAt[i])
      if (reported[name]++) continue
      n = split(declaredIn[name], header, " ")
      for (h = 1; h <= n; h++)
        if (layer(header[h]) != home) {
          printf "%s: declares %s, defined in %s: declare it in a header of %s\n", header[h], name, definedAt[i], home
          bad++
        }
    }
    for (i = 1; i <= u; i++) {
      if (!(used[i] in definedIn)) continue
      name = used[i]; sub(/\(.*$/, "", name)
      if (allowed(name)) continue
      from = usedAt[i]; to = definedIn[used[i]]
      if (rank(to) <= rank(from) || reported[from, name]++) continue
      printf "%s: refers to %s, defined in %s, a layer above it: reach it through the player'"'"'s hooks\n", from, used[i], to
      bad++
    }
    if (bad) { printf "layers: %d fault(s) in the layer map of the built objects\n", bad; exit 1 }
  }' || status=1
[ "$status" = 0 ] && echo "layers: every declaration is defined in its own layer, every reference stays within its layer or below"
exit "$status"

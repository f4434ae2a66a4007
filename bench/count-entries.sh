#!/usr/bin/env bash
# Instructions per call of each format's entry beside the engine's block on
# the same frames, counted by callgrind (the format bench's counting mode),
# and for each entry the functions its calls spend them in.
#
#   bench/count-entries.sh FORMAT_BENCH ARGS...   (the format bench's own arguments)
set -euo pipefail
bench=$1; shift
calls=${BENCH_COUNT_CALLS:-2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
BRISOMEL_BENCH_COUNT=$calls valgrind --tool=callgrind --compress-strings=no --compress-pos=no \
  --callgrind-out-file="$work/cg.out" "$bench" "$@" >/dev/null 2>"$work/log" || { cat "$work/log"; exit 1; }
printf "%-52s %9s %9s %9s\n" "row (instructions per call)" "format" "engine" "extra"
# (The last row: blocks after a moved Rotate beside steady ones.)
engine=
for f in $(ls "$work"/cg.out.* | sort -V); do
  trigger=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
  total=$(sed -n 's/^summary: //p' "$f")
  case $trigger in
    engine:*) engine=$total ;;
    format:*)
      name=${trigger#format: }
      printf '%-52s %9d %9d %9d\n' "$name" $((total / calls)) $((engine / calls)) $(((total - engine) / calls))
      # Where the entry's instructions go: each function's own count per
      # call (the cost lines under fn=, less the calls' inclusive lines).
      awk -v calls="$calls" '
        /^fn=/ { fn = substr($0, 4); sub(/\(.*$/, "", fn); next }
        /^calls=/ { skip = 1; next }
        /^[0-9+-]/ { if (skip) { skip = 0; next } own[fn] += $2 }
        END { for (f in own) if (own[f] >= calls) printf "      %6d  %s\n", own[f] / calls, substr(f, 1, 90) }' "$f" |
        sort -rn ;;
  esac
done

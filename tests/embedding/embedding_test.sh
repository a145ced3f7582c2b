#!/usr/bin/env bash
# The plug-in in hosts that define its names: the plain host's reading of a
# fixture is checked against the tool's, the clash and liba52 hosts must read
# exactly the same, and the dynamic linker's record of every host shows no
# call of the plug-in bound to another object for a function it defines.
# Usage: embedding_test.sh TOOL PLUGIN FIXTURE-MAKER PLAIN-HOST CLASH-HOST [A52-HOST]
set -u
tool=$1 plugin=$2 maker=$3 plain=$4 clash=$5 a52=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

"$maker" "$work/fixture.avi" || { echo "FAIL: cannot write the fixture" >&2; exit 1; }

# The plain host against the tool: every stream's bytes, through both.
"$plain" "$plugin" "$work/fixture.avi" >"$work/plain.txt" || fail "the plain host failed"
demuxed=$(grep -c '^demux \(video\|audio\) [0-9]* blocks [1-9]' "$work/plain.txt")
[ "$demuxed" -eq 3 ] || fail "the plain host did not demultiplex all three streams: $(cat "$work/plain.txt")"
grep -q '^frames 12 ' "$work/plain.txt" || fail "the frame reader did not see 12 frames"
grep -q '^audio 1 bytes [1-9]' "$work/plain.txt" || fail "the frame reader read no audio"
while read -r _ type id _ _ _ _ _ _ _ _ _ md5; do
  want=$("$tool" extract "$work/fixture.avi" --stream "$id" --type "$type" -o - | md5sum | cut -d' ' -f1)
  [ "$md5" = "$want" ] || fail "$type stream $id: the host read $md5, the tool $want"
done < <(grep '^demux ' "$work/plain.txt")

# The same reading in every other host.
check_same() {
  local name=$1 host=$2
  if ! "$host" "$plugin" "$work/fixture.avi" >"$work/$name.txt" 2>"$work/$name.err"; then
    fail "the $name host failed: $(cat "$work/$name.err")"
  elif ! diff -u "$work/plain.txt" "$work/$name.txt" >&2; then
    fail "the $name host read otherwise than the plain host"
  fi
}
check_same clash "$clash"
if [ -n "$a52" ]; then
  check_same a52 "$a52"
else
  echo "skipped: the liba52 host (no liba52 of this word size; scripts/test installs the 64-bit liba52-0.7.4-dev)"
fi

# The functions the plug-in defines, and what the dynamic linker bound the
# plug-in's references to. A binding from the plug-in to another object for
# one of its own functions is a call that left it.
nm -D --defined-only --format=posix "$plugin" | awk '$2 ~ /^[TWi]$/ {print $1}' | sort -u >"$work/own.txt"
name=$(basename "$plugin")
for host in "$plain" "$clash" $a52; do
  rm -f "$work"/bindings.*
  LD_DEBUG=bindings LD_DEBUG_OUTPUT="$work/bindings" "$host" "$plugin" "$work/fixture.avi" >/dev/null 2>&1
  cat "$work"/bindings.* >"$work/all-bindings.txt" 2>/dev/null
  # PID: binding file /path/libaviplug.so [0] to /path/other [0]: normal symbol `NAME' [VERSION]
  awk -v me="/$name" '$2 == "binding" && substr($4, length($4) - length(me) + 1) == me &&
      substr($7, length($7) - length(me) + 1) != me {
        s = $0; sub(/.*symbol `/, "", s); sub(/\047.*/, "", s); print s
      }' "$work/all-bindings.txt" | sort -u >"$work/outside.txt"
  [ -s "$work/outside.txt" ] ||
    fail "$(basename "$host"): no binding of the plug-in was recorded: the check saw nothing"
  left=$(comm -12 "$work/own.txt" "$work/outside.txt")
  [ -z "$left" ] || fail "$(basename "$host"): calls of the plug-in bound outside it: $(echo $left)"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "embedding: plain, clash${a52:+ and liba52} hosts agree; no call of the plug-in left it"

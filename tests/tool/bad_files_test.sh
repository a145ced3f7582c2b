#!/usr/bin/env bash
# Every command of the tool over the corpus of bad files (every size lie, a
# spread of cuts of every kind, the hostile patterns): each run ends with exit
# status 0 or 1 (read, or refused with a message), never 2 (these are all
# well-formed commands), a signal, or a sanitizer's report.
#
#   bad_files_test.sh TOOL BAD_FILES_WRITER
set -euo pipefail

tool=$1
writer=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
"$writer" "$work/files" >/dev/null

# A sanitizer's report ends the run with a status of its own, so that it
# cannot pass for the tool's own failure (1).
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86
export UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=86:print_stacktrace=1

# run_all FILE: every command on FILE; prints one line per run that went
# wrong, and nothing when all went well.
run_all() {
  local file=$1
  local out
  out=$(mktemp -d "$work/out.XXXXXX")
  local commands=(
    "probe" "probe --json" "probe --tree" "check" "check --json" "layout --all" "layout --json"
    "map -o $out/map.svg" "scan" "scan --json"
    "packets --stream 0" "packets --stream 1 --json" "extract --stream 0 -o $out/x"
    "extract --stream 1 -o $out/x" "seek --stream 0 --to 0.1" "seek --stream 1 --to 0.1 --json"
    "frames" "frames --key --json" "frame --at 0 -o $out/f" "frame --at 3 --exact -o $out/f"
    "audio --from 0 -o $out/a" "audio --from 0.05 --seconds 0.1 -o $out/a"
  )
  local c status
  for c in "${commands[@]}"; do
    # shellcheck disable=SC2086 # each command is a list of words
    "$tool" $c "$file" >/dev/null 2>"$out/err" && status=0 || status=$?
    if [ "$status" -gt 1 ] || grep -q -E 'Sanitizer|runtime error:' "$out/err"; then
      echo "$(basename "$file"): aviplug $c: exit $status: $(head -c 300 "$out/err" | tr '\n' ' ')"
    fi
  done
  rm -rf "$out"
}
export -f run_all
export tool work

jobs=${AVIPLUG_JOBS:-$(nproc 2>/dev/null || echo 2)}
find "$work/files" -name '*.avi' -print0 |
  xargs -0 -n 8 -P "$jobs" bash -c 'for f; do run_all "$f"; done' _ >"$work/faults"
files=$(find "$work/files" -name '*.avi' | wc -l)
if [ -s "$work/faults" ]; then
  echo "$(wc -l <"$work/faults") runs of the tool over $files bad files went wrong:"
  head -40 "$work/faults"
  exit 1
fi
echo "every command over $files bad files: 0 or 1, no signal, no sanitizer report"

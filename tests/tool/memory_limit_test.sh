#!/usr/bin/env bash
# Every command on a file of a few million index entries, under an address
# space limit too small to hold its tables: each either works (0) or fails
# with one message (1); an abort (134) or any other signal is a failure.
# Usage: memory_limit_test.sh TOOL MAKE_BIG_INDEX SANITIZED
set -u
tool=$1
make_big_index=$2
sanitized=$3
# ASan reserves terabytes of address space at start: no limit can be set.
case $sanitized in 1 | ON | TRUE | true)
  echo "skipped: the sanitizer build cannot run under ulimit -v"
  exit 77 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

file=$work/big.avi
"$make_big_index" 3000000 "$file" || { echo "FAIL: could not write the file"; exit 1; }
# The limit under which the tool aborted on this file before its failures
# were made clean (packets and check: std::bad_alloc, "terminate called").
limit_kib=$((96 * 1024))

# limited NAME COMMAND...: the command under the limit, its status checked.
limited() {
  local name=$1
  shift
  local err status
  err=$( (ulimit -v "$limit_kib"; "$@") 2>&1 >"$work/out")
  status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
    fail "$name exited $status under ulimit -v $limit_kib: $(printf '%s' "$err" | head -3)"
  elif [ "$status" -eq 1 ] && [ -z "$err" ] && ! grep -q '"error"' "$work/out"; then
    fail "$name failed without saying why"
  fi
  printf '%-14s %s %s\n' "$name" "$status" "$(printf '%s' "$err" | head -1)"
}

limited probe "$tool" probe "$file"
limited probe--json "$tool" probe --json "$file"
limited probe--tree "$tool" probe --tree "$file"
limited check "$tool" check "$file"
limited layout "$tool" layout "$file"
limited map "$tool" map "$file" -o "$work/map.svg"
limited scan "$tool" scan "$file"
limited packets "$tool" packets "$file" --stream 0
limited extract "$tool" extract "$file" --stream 0 -o "$work/video.raw"
limited seek "$tool" seek "$file" --stream 0 --to 1000
limited frames "$tool" frames "$file"
limited frame "$tool" frame "$file" --at 1000 -o "$work/frame.bmp"
limited audio "$tool" audio "$file" --from 100 --seconds 1 -o "$work/sound.raw"

if [ "$failures" -ne 0 ]; then
  echo "$failures commands aborted or failed silently under the memory limit"
  exit 1
fi
echo "every command worked or failed with a message under the memory limit"

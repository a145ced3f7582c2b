#!/usr/bin/env bash
# Every command on a file of 4 M index entries within 64 MiB of address
# space, too little to hold a copy of its tables: each either works (0) or
# fails with one message (1); an abort (134) or any other signal is a
# failure. The commands that walk the file or list its blocks read the index
# entries and print as they go, so they hold little more than the plug-in's
# own tables and the chunk tree (12 bytes a chunk), and must work; their
# last lines are checked too.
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

# The file alternates a 4-byte video frame (00db) and a 2-byte sound chunk
# (01wb), 22 bytes a pair from offset 326, at 1000 frames a second.
entries=4000000
frames=$((entries / 2))
file=$work/big.avi
"$make_big_index" "$entries" "$file" || { echo "FAIL: could not write the file"; exit 1; }
limit_kib=$((64 * 1024))

# limited COMMAND...: the command under the limit; works or says why it failed.
limited() {
  local err status
  err=$( (ulimit -v "$limit_kib"; "$tool" "$@") 2>&1 >"$work/out")
  status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
    fail "aviplug $* exited $status under ulimit -v $limit_kib: $(printf '%s' "$err" | head -3)"
  elif [ "$status" -eq 1 ] && [ -z "$err" ] && ! grep -q '"error"' "$work/out"; then
    fail "aviplug $* failed without saying why"
  fi
  return "$status"
}

# bounded EXPECTED COMMAND...: the command works under the limit and its last
# line of output ends with EXPECTED.
bounded() {
  local expected=$1
  shift
  limited "$@" || { fail "aviplug $* did not work within $((limit_kib / 1024)) MiB"; return; }
  local last
  last=$(tail -n 1 "$work/out" | tail -c 160)
  [[ $last == *"$expected" ]] || fail "aviplug $* ended with: $last"
}

last_frame=$((frames - 1))
last_pts=$((last_frame * 10000))
last_pos=$((334 + last_frame * 22))
idx1_at=$((326 + frames * 22))
bounded "ok (0 errors, 0 warnings, 1 note; index: idx1)" check "$file"
bounded "idx1  @$idx1_at, $((entries * 16)) bytes  [idx1 index, $entries entries (stream 0: $frames, stream 1: $frames)]" \
  layout "$file"
bounded '"index":{"kind":"idx1","entries":'"$entries"'}}]}]}' layout "$file" --all --json
bounded "$last_pts 4 $last_pos K 10000" packets "$file" --stream 0
bounded '{"pts_100ns":'"$last_pts"',"duration_100ns":10000,"size":4,"pos":'"$last_pos"',"key":true}]}' \
  packets "$file" --stream 0 --json
[ "$(wc -l <"$work/out")" -eq 1 ] || fail "packets --json wrote more than one line"

for command in "probe" "probe --json" "probe --tree" "map -o $work/map.svg" "scan" \
  "extract --stream 0 -o $work/video.raw" "seek --stream 0 --to 1000" "frames" \
  "frame --at 1000 -o $work/frame.bmp" "audio --from 100 --seconds 1 -o $work/sound.raw"; do
  # shellcheck disable=SC2086 # each command is a list of words
  limited $command "$file"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures commands aborted, failed silently or fell short under the memory limit"
  exit 1
fi
echo "every command worked or failed with a message within $((limit_kib / 1024)) MiB; check, layout and packets worked"

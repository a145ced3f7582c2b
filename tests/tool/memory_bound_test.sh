#!/usr/bin/env bash
# The tool on a file of 4 M idx1 entries within 64 MiB of address space: the
# commands that walk the file or list its blocks read the index entries as
# they go and print as they go, so what they hold beyond the plug-in's own
# tables is a little more than the chunk tree (12 bytes a chunk). One that
# held the entries, or its output, aborts here. Each output is checked too.
# Usage: memory_bound_test.sh TOOL MAKE_BIG_INDEX
set -u
tool=$1
maker=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
entries=4000000
limit_kib=65536
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

"$maker" "$work/big.avi" "$entries" || { echo "FAIL: the file of $entries entries could not be written" >&2; exit 1; }

# bounded EXPECTED COMMAND...: the command succeeds under the limit and its
# last line of output is EXPECTED.
bounded() {
  local expected=$1
  shift
  (ulimit -v "$limit_kib" && "$tool" "$@" >"$work/out" 2>"$work/err")
  local status=$?
  if [ "$status" -ne 0 ]; then
    fail "aviplug $* exited $status within $((limit_kib / 1024)) MiB: $(head -c 300 "$work/err")"
    return
  fi
  local last
  last=$(tail -n 1 "$work/out" | tail -c 120)
  [[ $last == *"$expected" ]] || fail "aviplug $* ended with: $last"
}

f=$work/big.avi
last_pts=$(((entries - 1) * 400000))
last_pos=$((232 + (entries - 1) * 12))
bounded "ok (0 errors, 0 warnings, 1 note; index: idx1)" check "$f"
bounded "idx1  @$((224 + entries * 12)), $((entries * 16)) bytes  [idx1 index, $entries entries (stream 0: $entries)]" \
  layout "$f"
bounded '"index":{"kind":"idx1","entries":'"$entries"'}}]}]}' layout "$f" --all --json
bounded "$last_pts 4 $last_pos K 400000" packets "$f" --stream 0
bounded '{"pts_100ns":'"$last_pts"',"duration_100ns":400000,"size":4,"pos":'"$last_pos"',"key":true}]}' \
  packets "$f" --stream 0 --json
[ "$(wc -l <"$work/out")" -eq 1 ] || fail "packets --json wrote more than one line"
[[ $(head -c 200 "$work/out") == '{"file":"'*'","type":"video","id":0,"packets":[{"pts_100ns":0,"duration_100ns":400000,'* ]] ||
  fail "packets --json begins: $(head -c 200 "$work/out")"

if [ "$failures" -ne 0 ]; then
  echo "memory bound: $failures failures" >&2
  exit 1
fi
echo "memory bound: check, layout and packets read $entries entries within $((limit_kib / 1024)) MiB"

#!/usr/bin/env bash
# The tool as a user runs it: its commands on the bundled sample, their JSON,
# and one clear error line with a non-zero status for each kind of mistake.
# Usage: tool_test.sh TOOL SAMPLE
set -u
tool=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_status STATUS STDERR-PATTERN COMMAND...
expect_error() {
  local status=$1 pattern=$2
  shift 2
  local err
  err=$("$@" 2>&1 >/dev/null)
  local got=$?
  [ "$got" -eq "$status" ] || fail "$* exited $got, not $status"
  [[ $err == aviplug:* ]] || fail "$* did not report its error on one 'aviplug:' line: $err"
  [[ $err == *$pattern* ]] || fail "$* said '$err', not '$pattern'"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "$* printed more than one error line"
}

json_ok() {
  if command -v python3 >/dev/null 2>&1; then
    python3 -c 'import json,sys; json.load(sys.stdin)' || fail "invalid JSON from $1"
  fi
}

# info
out=$("$tool" info) || fail "info failed"
[[ $out == *"version   4,3,1,6"* && $out == *'"AVI File Demuxer"'* && $out == *"extension .avi"* ]] ||
  fail "info printed: $out"
"$tool" info --json | json_ok "info --json"
[[ $("$tool" info --json) == *'"functions":["Create","GetMaxBlockSize","GetBlock","Seek","Destroy","GetExtraData"]'* ]] ||
  fail "info --json does not list the six demultiplexer slots"
expect_error 1 "cannot load the plug-in" "$tool" info --plugin /nonexistent/libaviplug.so

# packets: 100 frames of 57 600 bytes at 25 fps
out=$("$tool" packets "$sample" --stream 0) || fail "packets failed"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 100 ] || fail "packets printed $(printf '%s\n' "$out" | wc -l) lines"
[ "$(printf '%s\n' "$out" | sed -n 2p)" = "400000 57600" ] || fail "second video block: $(printf '%s\n' "$out" | sed -n 2p)"
"$tool" packets "$sample" --stream 1 --json | json_ok "packets --json"
[[ $("$tool" packets "$sample" --stream 1 --json) == '[{"pts":0,"size":7056},{"pts":400000,"size":7056},'* ]] ||
  fail "packets --json of the audio"

# extract, raw and as WAV
"$tool" extract "$sample" --stream 1 -o "$work/tone.raw" || fail "extract failed"
[ "$(stat -c %s "$work/tone.raw")" -eq 705600 ] || fail "extracted $(stat -c %s "$work/tone.raw") bytes"
"$tool" extract "$sample" --stream 1 --wav -o "$work/tone.wav" || fail "extract --wav failed"
[ "$(stat -c %s "$work/tone.wav")" -eq 705644 ] || fail "the WAV file has $(stat -c %s "$work/tone.wav") bytes"
[ "$(head -c 4 "$work/tone.wav")" = "RIFF" ] || fail "no RIFF header"
[ "$(od -An -tu4 -j40 -N4 "$work/tone.wav" | tr -d ' ')" = "705600" ] || fail "wrong data size in the WAV header"
[ "$(od -An -tu2 -j34 -N2 "$work/tone.wav" | tr -d ' ')" = "16" ] || fail "wrong sample size in the WAV header"
cmp -s <(tail -c +45 "$work/tone.wav") "$work/tone.raw" || fail "the WAV data is not the stream"
[ "$("$tool" extract "$sample" --stream 0 -o - | wc -c)" -eq 5760000 ] || fail "extract to standard output"

# seek: 1.5 s is frame 37.5, which rounds to 38 (every frame is a key frame)
out=$("$tool" seek "$sample" --stream 0 --to 1.5) || fail "seek failed"
[[ $out == *"resumes at 15200000"* ]] || fail "seek printed: $out"
[[ $("$tool" seek "$sample" --stream 1 --to 2 --json) == '{"requested":20000000,"resumes":20000000,"block":{"pts":20000000,"size":7056}}' ]] ||
  fail "seek --json of the audio: $("$tool" seek "$sample" --stream 1 --to 2 --json)"
[[ $("$tool" seek "$sample" --stream 1 --to 100 --json) == *'"block":"end"'* ]] || fail "seek past the end"

# scan
out=$("$tool" scan "$sample") || fail "scan failed"
[[ $out == *"video  0:      100 blocks      5760000 bytes"* && $out == *"audio  1:      100 blocks       705600 bytes"* ]] ||
  fail "scan printed: $out"
"$tool" scan "$sample" --json | json_ok "scan --json"

# probe: flat, as a tree, and over a directory
out=$("$tool" probe "$sample") || fail "probe failed"
[[ $out == *"video 0 'BGR ' BGR24 Video (BGR24 Video Stream): 4.000 s"* && $out == *"44100 Hz, 2 channels"* ]] ||
  fail "probe printed: $out"
"$tool" probe --json "$sample" | json_ok "probe --json"
flat=$("$tool" probe --json "$sample")
tree=$("$tool" probe --json --tree "$sample")
[[ $flat == '[{"file":"'*'","length":4,"bitrate":12931000,"streams":[{"type":"video","id":0,"fourcc":"BGR ","name":"BGR24 Video",'* ]] ||
  fail "probe --json: $flat"
# The component interfaces carry no block alignment; everything else is the same.
[ "${flat//,\"block_align\":4/}" = "$tree" ] || fail "the tree differs from the flat description: $tree"
mkdir -p "$work/dir/sub"
cp "$sample" "$work/dir/b.avi"
cp "$sample" "$work/dir/sub/a.AVI"
printf 'not an avi' >"$work/dir/c.avi"
printf 'ignored' >"$work/dir/notes.txt"
out=$("$tool" probe -r --jobs 3 --json "$work/dir" 2>/dev/null)
[ $? -eq 1 ] || fail "a directory with an unreadable file must exit 1"
printf '%s' "$out" | json_ok "probe -r --json"
[[ $out == '[{"file":"'"$work"'/dir/b.avi",'*'{"file":"'"$work"'/dir/c.avi","error":'*'{"file":"'"$work"'/dir/sub/a.AVI",'* ]] ||
  fail "probe -r lists the files in a stable order, the bad one as an error: $out"
expect_error 1 "is a directory" "$tool" probe "$work/dir"
expect_error 2 "--jobs takes a whole number from 1 to 1000" "$tool" probe -r --jobs 0 "$work/dir"

# the frame reader: frames, one frame as a picture, audio from a time on
out=$("$tool" frames "$sample") || fail "frames failed"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 100 ] || fail "frames listed $(printf '%s\n' "$out" | wc -l) frames"
[ "$(printf '%s\n' "$out" | sed -n 26p)" = "25 57600 key 1.000000" ] || fail "frame 25: $(printf '%s\n' "$out" | sed -n 26p)"
"$tool" frames "$sample" --key --json | json_ok "frames --json"
[[ $("$tool" frames "$sample" --key --json) == '[{"frame":0,"size":57600,"key":true,"time":0},'* ]] || fail "frames --key --json"
"$tool" frame "$sample" --at 10 -o "$work/f.bmp" 2>/dev/null || fail "frame failed"
[ "$(head -c 2 "$work/f.bmp")" = "BM" ] || fail "no BMP picture"
[ "$(stat -c %s "$work/f.bmp")" -eq $((54 + 57600)) ] || fail "the BMP has $(stat -c %s "$work/f.bmp") bytes"
"$tool" audio "$sample" --from 1 --seconds 0.5 --wav -o "$work/half.wav" || fail "audio failed"
[ "$(stat -c %s "$work/half.wav")" -eq $((44 + 88200)) ] || fail "half a second of audio is $(stat -c %s "$work/half.wav") bytes"
cmp -s <(tail -c +45 "$work/half.wav") <(tail -c +$((176400 + 1)) "$work/tone.raw" | head -c 88200) ||
  fail "the audio from 1 s is not the stream's bytes from 1 s"
expect_error 2 "needs --at" "$tool" frame "$sample" -o "$work/x.bmp"
expect_error 1 "is beyond the stream" "$tool" frame "$sample" --at 5000 --exact -o "$work/x.bmp"
expect_error 1 "has no video stream 1" "$tool" frames "$sample" --stream 1
expect_error 1 "has no audio stream 0" "$tool" audio "$sample" --stream 0 --from 0 -o "$work/x.raw"
expect_error 2 "needs --from" "$tool" audio "$sample" -o "$work/x.raw"

# errors
printf 'RIFF\4\0\0\0WAVE' >"$work/not.avi"
expect_error 1 "cannot read" "$tool" packets "$work/missing.avi" --stream 0
expect_error 1 "is not an AVI file" "$tool" packets "$work/not.avi" --stream 0
expect_error 1 "has no video stream 9" "$tool" packets "$sample" --stream 9 --type video
expect_error 1 "has no audio stream 9" "$tool" packets "$sample" --stream 9
expect_error 1 "cannot write" "$tool" extract "$sample" --stream 1 -o "$work/no/such/dir/out.raw"
expect_error 2 "needs a PCM audio stream" "$tool" extract "$sample" --stream 0 --wav -o "$work/x.wav"
expect_error 2 "needs --stream" "$tool" packets "$sample"
expect_error 2 "--stream takes a whole number from 0 to 99" "$tool" packets "$sample" --stream one
expect_error 2 "takes video or audio" "$tool" packets "$sample" --stream 0 --type subtitle
expect_error 2 "unknown option" "$tool" packets "$sample" --stream 0 --colour
expect_error 2 "needs --to" "$tool" seek "$sample" --stream 0
expect_error 2 "--to takes a number from 0 to 1000000000" "$tool" seek "$sample" --stream 0 --to soon
expect_error 2 "unknown command" "$tool" play "$sample"

if [ "$failures" -ne 0 ]; then
  echo "$failures tool checks failed"
  exit 1
fi
echo "all tool checks passed"

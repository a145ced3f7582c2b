#!/usr/bin/env bash
# The tool as a user runs it: its commands on the bundled sample, their JSON,
# and one clear error line with a non-zero status for each kind of mistake.
# Usage: tool_test.sh TOOL SAMPLE CORPUS_MAKER
set -u
tool=$1
sample=$2
maker=$3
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

command -v python3 >/dev/null 2>&1 || { echo "FAIL: python3 is needed to check the JSON"; exit 1; }

# Valid JSON whose every number is written in its shortest round-trip form.
json_ok() {
  python3 -c '
import json, sys
def shortest(text):
    if repr(float(text)) != text and str(int(float(text))) != text:
        raise ValueError("number " + text + " is not in its shortest form")
    return float(text)
for line in (sys.stdin if len(sys.argv) > 1 else [sys.stdin.read()]):
    json.loads(line, parse_float=shortest)
' ${2:+lines} || fail "invalid JSON from $1"
}

# info
out=$("$tool" info) || fail "info failed"
[[ $out == *"version   4,3,1,6"* && $out == *'"AVI File Demuxer"'* && $out == *"extension .avi"* ]] ||
  fail "info printed: $out"
"$tool" info --json | json_ok "info --json"
[[ $("$tool" info --json) == *'"functions":["Create","GetMaxBlockSize","GetBlock","Seek","Destroy","GetExtraData"]'* ]] ||
  fail "info --json does not list the six demultiplexer slots"
expect_error 2 "cannot load the plug-in /nonexistent/libaviplug.so: No such file or directory" \
  "$tool" info --plugin /nonexistent/libaviplug.so

# A plug-in AVIPLUG_PLUGIN names is the one asked for: when it is not there or
# not the plug-in, every command that loads the plug-in says which and why,
# with status 2, rather than taking the one beside the tool.
head -c 1000 "$sample" >"$work/not-a-library.so"
# A FIFO would have the loader wait for a writer for ever: it is refused
# before it is opened (the timeout turns a hang into a failure).
mkfifo "$work/fifo.so"
host_library=$(ls "$(dirname "$tool")"/libaviplug-host.so* 2>/dev/null | head -n 1)
while IFS='|' read -r named why; do
  [ -n "$named" ] || continue
  for command in "info" "probe $sample" "check $sample" "map $sample -o $work/map.svg" "packets $sample --stream 0"; do
    # shellcheck disable=SC2086 # the command's words
    expect_error 2 "cannot load the plug-in $named named by AVIPLUG_PLUGIN: *$why" \
      timeout 10 env AVIPLUG_PLUGIN="$named" "$tool" $command
  done
done <<EOF
$work/none.so|No such file or directory
$work/not-a-library.so|invalid ELF header
$work/fifo.so|it is a FIFO, not a regular file
$work|Is a directory
${host_library:+$host_library|it is not the plug-in (it has no entry point GetDemuxInfoArray)}
EOF
[[ $(env AVIPLUG_PLUGIN="$(dirname "$tool")/libaviplug.so" "$tool" info) == "plug-in   $(dirname "$tool")/libaviplug.so"* ]] ||
  fail "info did not load the plug-in AVIPLUG_PLUGIN names"

# packets: 100 frames of 57 600 bytes at 25 fps
# (time stamp, size, file position, key, duration)
out=$("$tool" packets "$sample" --stream 0) || fail "packets failed"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 100 ] || fail "packets printed $(printf '%s\n' "$out" | wc -l) lines"
read -r pts size pos key duration <<<"$(printf '%s\n' "$out" | sed -n 2p)"
[ "$pts $size $key $duration" = "400000 57600 K 400000" ] || fail "second video block: $pts $size $key $duration"
# The position is where the block's bytes are in the file.
cmp -s <(tail -c +$((pos + 1)) "$sample" | head -c "$size") <("$tool" extract "$sample" --stream 0 -o - | tail -c +$((size + 1)) | head -c "$size") ||
  fail "the second video block is not at $pos"
"$tool" packets "$sample" --stream 1 --json | json_ok "packets --json"
[[ $("$tool" packets "$sample" --stream 1 --json) == '{"file":"'*'","type":"audio","id":1,"packets":[{"pts_100ns":0,"duration_100ns":400000,"size":7056,"pos":'*',"key":true},'* ]] ||
  fail "packets --json of the audio: $("$tool" packets "$sample" --stream 1 --json | head -c 300)"
# A video header of 2^31 - 1 frames at one frame in 2^32 - 1 seconds: the
# stream's end lies past 64 bits of 100 ns, so the last block lasts to the
# largest time a count holds.
python3 - "$sample" "$work/far_end.avi" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
strh = data.find(b"strh") + 8  # the sample's first stream header, its video's
assert data[strh:strh + 4] == b"vids"
struct.pack_into("<III", data, strh + 20, 0xFFFFFFFF, 1, 0)  # dwScale, dwRate, dwStart
struct.pack_into("<I", data, strh + 32, 0x7FFFFFFF)  # dwLength
open(sys.argv[2], "wb").write(data)
PY
read -r pts size pos key duration <<<"$("$tool" packets "$work/far_end.avi" --stream 0 | tail -n 1)"
python3 -c 'import sys; sys.exit(int(sys.argv[1]) + int(sys.argv[2]) != 2**63 - 1)' "$pts" "$duration" ||
  fail "the last block of a stream ending past 64 bits: $pts + $duration"

# A delayed stream (its header's dwStart: 0.5 s of the audio's 44100 units)
# ends at its start plus its length: its last block lasts to there.
python3 - "$sample" "$work/delayed.avi" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
strh = data.find(b"strh") + 8
while data[strh:strh + 4] != b"auds":  # the audio stream's header
    strh = data.find(b"strh", strh) + 8
    assert strh > 8
scale, rate = struct.unpack_from("<II", data, strh + 20)
struct.pack_into("<I", data, strh + 28, rate // scale // 2)  # dwStart: half a second
open(sys.argv[2], "wb").write(data)
PY
read -r pts size pos key duration <<<"$("$tool" packets "$work/delayed.avi" --stream 1 | tail -n 1)"
read -r first _ <<<"$("$tool" packets "$work/delayed.avi" --stream 1 | head -n 1)"
[ "$first" -eq 5000000 ] || fail "a delayed stream's first block at $first"
[ "$duration" -gt 0 ] || fail "the last block of a delayed stream lasts $duration"

# A file that runs on past its RIFF part (a writer's preallocated space, here
# 1 GiB of zeros): describing it and listing its packets read its headers and
# index, not the space after them.
cp "$sample" "$work/preallocated.avi" && truncate -s 1G "$work/preallocated.avi"
for args in "probe" "probe --json" "packets --stream 0"; do
  read -r _ read_bytes < <(sh -c '"$0" $1 "$2" >/dev/null; grep "^rchar" /proc/$$/io' "$tool" "$args" "$work/preallocated.avi")
  [ "$read_bytes" -lt $((64 << 20)) ] || fail "$args of a file with 1 GiB after its RIFF part read $read_bytes bytes"
done
# The file's bit rate is its size x 8 over its length (as ffprobe's and
# MediaInfo's are), 1 GiB over 4 s here; the rest of the description is the sample's.
no_file_rate='s/"bitrate_bps":[0-9]*,"record_length_s"/"record_length_s"/'
preallocated=$("$tool" probe --json "$work/preallocated.avi")
[[ $preallocated == *'"length_s":4,"bitrate_bps":2147483648,'* ]] || fail "the preallocated file's bit rate: $preallocated"
[ "$(sed "$no_file_rate" <<<"$preallocated")" = "$("$tool" probe --json "$sample" | sed "s|$sample|$work/preallocated.avi|; $no_file_rate")" ] ||
  fail "the space after the RIFF part changed the description"

# A 32-bit tool cannot hold a block of 3 GiB: the file's one video chunk
# claims that much, and the file (sparse) holds it. A clear failure, not an
# abort (std::length_error). (A 64-bit tool holds it, and the test would fill 3 GiB of memory.)
if [ "$(od -An -tx1 -j4 -N1 "$tool" | tr -d ' ')" = 01 ]; then
  python3 - "$sample" "$work/huge_frame.avi" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
movi = data.find(b"movi") - 8  # the sample's data list, replaced by one of a single chunk
headers = bytearray(data[:movi])
size = 3 << 30
movi_list = b"LIST" + struct.pack("<I", 4 + 8 + size) + b"movi" + b"00dc" + struct.pack("<I", size)
struct.pack_into("<I", headers, 4, len(headers) - 8 + len(movi_list) + size)
with open(sys.argv[2], "wb") as out:
    out.write(headers + movi_list)
    out.truncate(len(headers) + len(movi_list) + size)
PY
  expect_error 1 "does not fit in memory" "$tool" packets "$work/huge_frame.avi" --stream 0
  # The frame reader's sample buffer: more than a 32-bit container holds.
  expect_error 1 "out of memory" "$tool" frame "$work/huge_frame.avi" --at 0 -o "$work/huge_frame.bmp"
fi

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

# extract of compressed sound in files ffmpeg writes now: --wav keeps the
# stream's own wave format and adds the "fact" chunk ffmpeg's own WAV of the
# stream has; AAC goes out as ADTS, as ffmpeg copies it (the bare frames with
# --raw). Each decodes to the PCM ffmpeg decodes from the AVI's stream.
if ! command -v ffmpeg >/dev/null 2>&1 || ! command -v ffprobe >/dev/null 2>&1; then
  echo "ffmpeg is not installed: extract of compressed sound is not compared with it"
else
  pcm() { ffmpeg -v error -i "$1" -map 0:a:0 -f s16le - | md5sum; }
  fact() { python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); i = d.find(b"fact", 12, d.find(b"data")); print(int.from_bytes(d[i + 8:i + 12], "little") if i > 0 else "none")' "$1"; }
  codec() { ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$1"; }
  # (The rows come on descriptor 3: ffmpeg reads standard input.)
  while read -r name codec rate channels <&3; do
    avi="$work/$name.avi"
    ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=1 -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=1.3" \
      -c:v mpeg4 -c:a "$codec" -ac "$channels" "$avi" || { fail "ffmpeg could not write $name"; continue; }
    want=$(pcm "$avi")
    if [ "$codec" = aac ]; then
      "$tool" extract "$avi" --stream 1 -o "$work/$name.aac" || fail "extract of $name failed"
      [ "$(codec "$work/$name.aac")" = "aac,$rate,$channels" ] || fail "the ADTS of $name reads as $(codec "$work/$name.aac")"
      [ "$(pcm "$work/$name.aac")" = "$want" ] || fail "the ADTS of $name does not decode to the stream's sound"
      ffmpeg -v error -y -i "$avi" -map 0:a -c copy "$work/${name}_ffmpeg.aac"
      cmp -s "$work/$name.aac" "$work/${name}_ffmpeg.aac" || fail "the ADTS of $name is not the frames ffmpeg copies out"
      "$tool" extract "$avi" --stream 1 --raw -o "$work/$name.raw" || fail "extract --raw of $name failed"
      cmp -s "$work/$name.raw" <(ffmpeg -v error -i "$avi" -map 0:a -c copy -f data -) || fail "extract --raw of $name is not the bare frames"
      expect_error 2 "holds raw AAC, whose frames carry no length" "$tool" extract "$avi" --stream 1 --wav -o "$work/$name.wav"
    else
      "$tool" extract "$avi" --stream 1 --wav -o "$work/$name.wav" || fail "extract --wav of $name failed"
      [ "$(codec "$work/$name.wav")" = "$(codec "$avi")" ] || fail "the WAV of $name reads as $(codec "$work/$name.wav"), not $(codec "$avi")"
      [ "$(pcm "$work/$name.wav")" = "$want" ] || fail "the WAV of $name does not decode to the stream's sound"
      ffmpeg -v error -y -i "$avi" -map 0:a -c copy "$work/${name}_ffmpeg.wav"
      [ "$(fact "$work/$name.wav")" = "$(fact "$work/${name}_ffmpeg.wav")" ] ||
        fail "the WAV of $name counts $(fact "$work/$name.wav") samples, ffmpeg's $(fact "$work/${name}_ffmpeg.wav")"
    fi
  done 3<<'SOUNDS'
mp3 libmp3lame 44100 1
mp2 mp2 48000 2
ima adpcm_ima_wav 22050 2
ms_adpcm adpcm_ms 22050 1
ac3 ac3 48000 2
aac_mono_44100 aac 44100 1
aac_stereo_48000 aac 48000 2
aac_stereo_22050 aac 22050 2
SOUNDS
  # ADPCM whose last chunk ends inside a block: the short block's samples
  # counted as ffmpeg decodes them.
  for name in ima ms_adpcm; do
    python3 - "$work/$name.avi" "$work/${name}_short.avi" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
last = data.rfind(b"01wb", 0, data.find(b"idx1"))  # the stream's last chunk, made 300 bytes shorter
size = struct.unpack_from("<I", data, last + 4)[0] - 300
struct.pack_into("<I", data, last + 4, size)
struct.pack_into("<I", data, data.rfind(b"01wb") + 12, size)  # and its idx1 entry
open(sys.argv[2], "wb").write(data)
PY
    "$tool" extract "$work/${name}_short.avi" --stream 1 --wav -o "$work/${name}_short.wav" ||
      { fail "extract --wav of ${name}_short failed"; continue; }
    channels=$(ffprobe -v error -show_entries stream=channels -of csv=p=0 "$work/${name}_short.wav")
    decoded=$(($(ffmpeg -v quiet -i "$work/${name}_short.wav" -f s16le - | wc -c) / 2 / channels))
    [ "$(fact "$work/${name}_short.wav")" = "$decoded" ] ||
      fail "the WAV of ${name}_short counts $(fact "$work/${name}_short.wav") samples; ffmpeg decodes $decoded"
  done
  # A wave format whose extra bytes are odd in number (the MP3 one's cbSize
  # made 11): its "fmt " chunk takes a filler byte, and the chunks after it
  # are still found.
  python3 - "$work/mp3.avi" "$work/mp3_odd.avi" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
strf = data.find(b"strf", data.find(b"auds")) + 8
assert struct.unpack_from("<H", data, strf + 16)[0] == 12  # cbSize
struct.pack_into("<H", data, strf + 16, 11)
open(sys.argv[2], "wb").write(data)
PY
  "$tool" extract "$work/mp3_odd.avi" --stream 1 --wav -o "$work/mp3_odd.wav" || fail "extract --wav of mp3_odd failed"
  [ "$(od -An -tu4 -j16 -N4 "$work/mp3_odd.wav" | tr -d ' ')" = 29 ] || fail "the odd format's fmt chunk is not 29 bytes"
  [ "$(fact "$work/mp3_odd.wav")" = "$(fact "$work/mp3.wav")" ] && [ "$(pcm "$work/mp3_odd.wav")" = "$(pcm "$work/mp3.avi")" ] ||
    fail "the WAV of an odd wave format does not read as its sound"
  expect_error 2 "extract takes --wav or --raw, not both" "$tool" extract "$work/mp3.avi" --stream 1 --wav --raw -o "$work/x.wav"
fi

# seek: 1.5 s is frame 37.5, which rounds to 38 (every frame is a key frame)
out=$("$tool" seek "$sample" --stream 0 --to 1.5) || fail "seek failed"
[[ $out == *"resumes at 15200000"* ]] || fail "seek printed: $out"
[[ $("$tool" seek "$sample" --stream 1 --to 2 --json) == *'"type":"audio","id":1,"requested_100ns":20000000,"resumes_100ns":20000000,"block":{"pts_100ns":20000000,"size":7056}}' ]] ||
  fail "seek --json of the audio: $("$tool" seek "$sample" --stream 1 --to 2 --json)"
[[ $("$tool" seek "$sample" --stream 1 --to 4 --json) == *'"requested_100ns":40000000,"resumes_100ns":40000000,"block":null}' ]] ||
  fail "seek to the end: $("$tool" seek "$sample" --stream 1 --to 4 --json)"
out=$("$tool" seek "$sample" --stream 0 --to 4) || fail "seek to the end of the video failed"
[[ $out == $'resumes at 40000000 (4.000000 s)\nend of stream: no block after it' ]] || fail "seek to the end printed: $out"

# seek --to as seconds or on a clock (M:SS, H:MM:SS), each form the time it
# names; the far-ending file reaches past an hour. Any other form is refused.
while read -r to ticks; do
  got=$("$tool" seek "$work/far_end.avi" --stream 0 --to "$to" --json)
  [[ $got == *'"requested_100ns":'"$ticks"',"resumes_100ns":'* ]] || fail "seek --to $to is not $ticks: $got"
done <<'TIMES'
90 900000000
1:30 900000000
1:02.5 625000000
01:02.5 625000000
0:5 50000000
100:00 60000000000
1:02:03.5 37235000000
0:00:00 0
TIMES
for to in 1:60 1:00:60 1:60:00 : 1: :5 -1 0:-5 0:+5 1:2:3:4 1.5:00 0:05. 0:5e1 0:123 soon; do
  expect_error 2 "--to takes a time from 0 to 1000000000 s, as seconds (90, 1.5) or as M:SS or H:MM:SS (1:30, 1:02.5, 1:02:03.5; minutes and seconds below 60), not '$to'" \
    "$tool" seek "$sample" --stream 0 --to "$to"
done
[[ $("$tool" seek "$sample" --stream 0 --to 0:01.5) == "$("$tool" seek "$sample" --stream 0 --to 1.5)" ]] ||
  fail "seek --to 0:01.5 is not --to 1.5"
expect_error 1 "--to 1:00 is beyond the end of video stream 0 (0.000000 to 4.000000 s)" "$tool" seek "$sample" --stream 0 --to 1:00

# scan
out=$("$tool" scan "$sample") || fail "scan failed"
[[ $out == *"video  0:      100 blocks      5760000 bytes"* && $out == *"audio  1:      100 blocks       705600 bytes"* ]] ||
  fail "scan printed: $out"
"$tool" scan "$sample" --json | json_ok "scan --json"

# layout: the tree, a run for the interleaved data, the index summarised
out=$("$tool" layout "$sample") || fail "layout failed"
[[ $out == *"  LIST 'movi'  @350, 6467204 bytes"*"    00db ×100, 01wb ×100  @362..6467562, 6465600 bytes"*"  idx1  @6467562, 3200 bytes  [idx1 index, 200 entries (stream 0: 100, stream 1: 100)]"* ]] ||
  fail "layout printed: $out"
[ "$("$tool" layout "$sample" --depth 0 | wc -l)" -eq 2 ] || fail "layout --depth 0 shows more than the top"
[ "$("$tool" layout "$sample" --all | grep -c '^    0[01][dw]b  @')" -eq 200 ] || fail "layout --all does not show every chunk"
"$tool" layout --json "$sample" | json_ok "layout --json"
[[ $("$tool" layout --json "$sample") == *'{"run":["00db","01wb"],"counts":{"00db":100,"01wb":100},"count":200,"offset":362,"end":6467562,"bytes":6465600}'* ]] ||
  fail "layout --json has no run of the data"

# probe: flat, as a tree, and over a directory
out=$("$tool" probe "$sample") || fail "probe failed"
[[ $out == *"video 0 'BGR ' BGR24 Video (BGR24 Video Stream): 4.000 s"* && $out == *"44100 Hz, 2 channels"* ]] ||
  fail "probe printed: $out"
# The figures: the file's over every stream and its size, each stream's
# exact bit rate, start and bytes, the records' whole kbit/s beside them.
for line in "length 4.000 s, bit rate 12941540 bit/s (record: 4.000 s, 12931 kbit/s)" \
  "audio 1 0x0001 PCM Audio (PCM Stream): 4.000 s, 1411200 bit/s" \
  "start 0.000 s, 5760000 bytes (record: 11520 kbit/s)" \
  "start 0.000 s, 705600 bytes, constant bit rate (record: 1411 kbit/s, 176400 bytes/s; stored: 176400 bytes/s)"; do
  [[ $out == *"$line"* ]] || fail "probe printed no '$line': $out"
done
"$tool" probe --json "$sample" | json_ok "probe --json"
flat=$("$tool" probe --json "$sample")
tree=$("$tool" probe --json --tree "$sample")
[[ $flat == '[{"file":"'*'","length_s":4,"bitrate_bps":12941540,"record_length_s":4,"record_bitrate_kbps":12931,"streams":[{"type":"video","id":0,"described":true,"fourcc":"BGR ","name":"BGR24 Video",'* ]] ||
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
[ "$(printf '%s\n' "$out" | head -n 1)" = "frame size key time_s" ] || fail "frames names its columns: $(printf '%s\n' "$out" | head -n 1)"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 101 ] || fail "frames listed $(printf '%s\n' "$out" | wc -l) lines"
[ "$(printf '%s\n' "$out" | sed -n 27p)" = "25 57600 key 1.000000" ] || fail "frame 25: $(printf '%s\n' "$out" | sed -n 27p)"
"$tool" frames "$sample" --key --json | json_ok "frames --json"
[[ $("$tool" frames "$sample" --key --json) == '{"file":"'*'","id":0,"frames":[{"frame":0,"size":57600,"key":true,"time_s":0},'* ]] || fail "frames --key --json"
"$tool" frame "$sample" --at 10 -o "$work/f.bmp" 2>/dev/null || fail "frame failed"
[ "$(head -c 2 "$work/f.bmp")" = "BM" ] || fail "no BMP picture"
[ "$(stat -c %s "$work/f.bmp")" -eq $((54 + 57600)) ] || fail "the BMP has $(stat -c %s "$work/f.bmp") bytes"
"$tool" audio "$sample" --from 1 --seconds 0.5 --wav -o "$work/half.wav" || fail "audio failed"
[ "$(stat -c %s "$work/half.wav")" -eq $((44 + 88200)) ] || fail "half a second of audio is $(stat -c %s "$work/half.wav") bytes"
cmp -s <(tail -c +45 "$work/half.wav") <(tail -c +$((176400 + 1)) "$work/tone.raw" | head -c 88200) ||
  fail "the audio from 1 s is not the stream's bytes from 1 s"
expect_error 2 "needs --at" "$tool" frame "$sample" -o "$work/x.bmp"
expect_error 1 "frame 5000 is beyond the stream's 100 frames (0 to 99)" "$tool" frame "$sample" --at 5000 -o "$work/x.bmp"
expect_error 1 "--from 100 is beyond the end of audio stream 1 (0 to 4.000 s)" "$tool" audio "$sample" --from 100 -o "$work/x.raw"
expect_error 1 "--to 99 is beyond the end of audio stream 1 (0.000000 to 4.000000 s)" "$tool" seek "$sample" --stream 1 --to 99
expect_error 1 "--to 4.0000001 is beyond the end of video stream 0 (0.000000 to 4.000000 s)" "$tool" seek "$sample" --stream 0 --to 4.0000001
expect_error 1 "has no video stream 1" "$tool" frames "$sample" --stream 1
expect_error 1 "has no audio stream 0" "$tool" audio "$sample" --stream 0 --from 0 -o "$work/x.raw"
expect_error 2 "needs --from" "$tool" audio "$sample" -o "$work/x.raw"

# A small AVI of one video stream: tiny_avi OUT WIDTH HEIGHT BITS COMPRESSION
# FRAME-SIZE... (a colour table of 256 entries after an 8-bit header; each
# frame's bytes count up from its number, a size of 0 is a dropped frame).
tiny_avi() {
  python3 - "$@" <<'PY'
import struct, sys
out, width, height, bits, compression = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
sizes = [int(n) for n in sys.argv[6:]]
def chunk(name, data):
    return name + struct.pack("<I", len(data)) + data + b"\0" * (len(data) % 2)
def lst(kind, data):
    return chunk(b"LIST", kind + data)
fourcc = struct.unpack("<I", compression.encode())[0] if len(compression) == 4 else int(compression)
colours = bytes(i & 0xFF for i in range(1024)) if bits <= 8 else b""
strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, fourcc, 0, 0, 0, len(colours) // 4, 0) + colours
avih = struct.pack("<14I", 40000, 0, 0, 0x10, len(sizes), 0, 1, max(sizes + [1]), width & 0xFFFFFFFF, height & 0xFFFFFFFF, 0, 0, 0, 0)
strh = b"vids" + struct.pack("<I", fourcc) + struct.pack("<IHHIIIIIIII", 0, 0, 0, 0, 1, 25, 0, len(sizes), max(sizes + [1]), 0, 0) + struct.pack("<4h", 0, 0, 0, 0)
frames = [bytes((n + i) & 0xFF for i in range(size)) for n, size in enumerate(sizes)]
movi, idx1, pos = b"", b"", 4
for data in frames:
    idx1 += b"00dc" + struct.pack("<III", 0x10, pos, len(data))
    piece = chunk(b"00dc", data)
    movi += piece
    pos += len(piece)
body = b"AVI " + lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
body += lst(b"movi", movi) + chunk(b"idx1", idx1)
open(out, "wb").write(chunk(b"RIFF", body))
PY
}

# A header that claims a picture far larger than any frame: a clear failure
# before anything is allocated or written, in bounded memory. 64 x 2^26 + 1
# 8-bit rows wrap a 32-bit size to 64 and 192 bytes.
memory_limit=()
(ulimit -v 1000000; "$tool" --version >/dev/null 2>&1) && memory_limit=(ulimit -v 1000000\;)  # not under ASan
for picture in "8 1920234248 8 0" "64 67108865 8 0" "70000 2 24 0" "2 -70000 16 0" "65535 65535 32 3" "0 8 24 0"; do
  read -r width height bits compression <<<"$picture"
  tiny_avi "$work/huge.avi" "$width" "$height" "$bits" "$compression" 64 64
  rm -f "$work/huge.bmp"
  err=$(bash -c "${memory_limit[*]} exec \"\$0\" frame \"\$1\" --at 1 -o \"\$2\"" "$tool" "$work/huge.avi" "$work/huge.bmp" 2>&1)
  status=$?
  [ "$status" -eq 1 ] || fail "frame of a $width x $height picture of $bits bits exited $status: $err"
  [[ $err == "aviplug: cannot show a frame of $work/huge.avi: the picture is $width x $height pixels, "* ]] ||
    fail "frame of a $width x $height picture said: $err"
  [ ! -e "$work/huge.bmp" ] || fail "frame of a $width x $height picture wrote $work/huge.bmp"
done

# A 0-byte chunk is a dropped frame: it shows the last frame before it that
# holds bytes, at every depth, as a picture or as the stored sample; with
# none before it, there is nothing to show.
for format in "8 0 64" "24 0 192" "16 3 128" "24 XVID 50"; do
  read -r bits compression bytes <<<"$format"
  tiny_avi "$work/dropped.avi" 8 8 "$bits" "$compression" 0 0 "$bytes" 0 0
  "$tool" frame "$work/dropped.avi" --at 2 --exact -o "$work/held.out" 2>/dev/null || fail "frame 2 ($bits bits, $compression)"
  err=$("$tool" frame "$work/dropped.avi" --at 4 --exact -o "$work/dropped.out" 2>&1) || fail "frame 4 ($bits bits, $compression): $err"
  [[ $err == "frame 4 (key) is empty (dropped): the picture of frame 2, "* ]] || fail "frame 4 ($bits bits, $compression) said: $err"
  cmp -s "$work/held.out" "$work/dropped.out" || fail "frame 4 ($bits bits, $compression) is not the picture of frame 2"
  if [ "$compression" = XVID ]; then
    cmp -s "$work/dropped.out" <(python3 -c 'import sys; sys.stdout.buffer.write(bytes((2 + i) & 255 for i in range(50)))') ||
      fail "frame 4 of a compressed stream is not frame 2's stored sample"
  else
    [ "$(stat -c %s "$work/dropped.out")" -eq $((54 + 192)) ] || fail "frame 4 ($bits bits) is $(stat -c %s "$work/dropped.out") bytes"
  fi
  rm -f "$work/none.out"
  expect_error 1 "frame 1 and every frame before it are empty (dropped): there is no picture to show" \
    "$tool" frame "$work/dropped.avi" --at 1 --exact -o "$work/none.out"
  [ ! -e "$work/none.out" ] || fail "frame 1 ($bits bits, $compression) of no picture wrote a file"
done

# A palette change between frames 0 and 1 (make_check_corpus.cpp) is no
# frame: three frames, each block the frame's own bytes, and each picture in
# the colours in force at its frame, entry 2 changed from frame 1 on, whether
# gone to first or after a later one.
"$maker" "$work" palette_changes_idx1 palette_changes_scan || fail "the corpus maker failed"
for index in idx1 scan; do
  file="$work/palette_changes_$index.avi"
  [ "$("$tool" frames "$file" | awk 'NR > 1 { print $1, $2 }' | paste -sd,)" = "0 4,1 4,2 4" ] ||
    fail "frames of $index: $("$tool" frames "$file" | paste -sd,)"
  k=0
  while read -r pts size pos rest; do
    [ "$pts $size" = "$((k * 400000)) 4" ] || fail "packet $k of $index: $pts $size"
    [ "$(od -An -tu1 -j "$pos" -N 4 "$file" | xargs)" = "1 2 3 $((4 + k))" ] || fail "packet $k of $index is not frame $k's bytes"
    k=$((k + 1))
  done < <("$tool" packets "$file" --stream 0)
  [ "$k" -eq 3 ] || fail "$index has $k packets"
  for at in 2 0 1; do
    "$tool" frame "$file" --at "$at" --exact -o "$work/palette.bmp" 2>/dev/null || fail "frame $at of $index"
    second=$([ "$at" -eq 0 ] && echo "02 fd 40" || echo "c3 c2 c1")
    want="01 fe 40 $second 03 fc 40 $(printf '%02x %02x 40' $((4 + at)) $((251 - at)))"
    [ "$(od -An -tx1 -j 54 "$work/palette.bmp" | xargs)" = "$want" ] ||
      fail "frame $at of $index: $(od -An -tx1 -j 54 "$work/palette.bmp" | xargs), not $want"
  done
done

# errors
printf 'RIFF\4\0\0\0WAVE' >"$work/not.avi"
expect_error 1 "cannot read" "$tool" packets "$work/missing.avi" --stream 0
expect_error 1 "is not an AVI file" "$tool" packets "$work/not.avi" --stream 0
expect_error 1 "has no video stream 9" "$tool" packets "$sample" --stream 9 --type video
expect_error 1 "has no audio stream 9" "$tool" packets "$sample" --stream 9
expect_error 1 "cannot write" "$tool" extract "$sample" --stream 1 -o "$work/no/such/dir/out.raw"
expect_error 2 "--wav needs an audio stream" "$tool" extract "$sample" --stream 0 --wav -o "$work/x.wav"
expect_error 2 "needs --stream" "$tool" packets "$sample"
expect_error 2 "--stream takes a whole number from 0 to 99" "$tool" packets "$sample" --stream one
expect_error 2 "takes video or audio" "$tool" packets "$sample" --stream 0 --type subtitle
expect_error 2 "unknown option" "$tool" packets "$sample" --stream 0 --colour
expect_error 2 "needs --to" "$tool" seek "$sample" --stream 0
expect_error 2 "unknown command" "$tool" play "$sample"

# The conventions every command keeps, each shown once.
# --version; help CMD and CMD --help alike, with options and an example; the
# manual page from the same text.
[[ $("$tool" --version) == "aviplug "[0-9]* ]] || fail "--version printed: $("$tool" --version)"
man=$("$tool" help --man)
[[ $man == .TH\ AVIPLUG\ 1* ]] || fail "help --man is no manual page"
for command in $("$tool" help | sed -n '/^commands:/,/^$/p' | awk 'NF > 1 { print $1 }'); do
  help=$("$tool" help "$command")
  [ "$help" = "$("$tool" "$command" --help)" ] || fail "help $command and $command --help differ"
  [[ $help == *"options:"* && $help == *"example:"*"aviplug $command"* ]] || fail "help $command: $help"
  [[ $man == *".SS $command"* ]] || fail "the manual page has no section for $command"
done
# --opt=value and -oVALUE as --opt value and -o VALUE.
[ "$("$tool" packets "$sample" --stream=1 | md5sum)" = "$("$tool" packets "$sample" --stream 1 | md5sum)" ] ||
  fail "--stream=1 is not --stream 1"
"$tool" extract "$sample" --stream 1 -o"$work/o.raw" && cmp -s "$work/o.raw" "$work/tone.raw" || fail "-oOUT is not -o OUT"
expect_error 2 "option --json takes no value" "$tool" probe --json=yes "$sample"
expect_error 2 "option --stream needs a value (ID)" "$tool" packets "$sample" --stream
# - reads standard input.
[ "$("$tool" probe - <"$sample" | tail -n +2)" = "$("$tool" probe "$sample" | tail -n +2)" ] ||
  fail "probe - does not read standard input"
# One place for each error: standard error in text, the record in JSON.
[ -z "$("$tool" probe "$work/missing.avi" 2>/dev/null)" ] || fail "probe printed a failed file's error on standard output"
out=$("$tool" probe --json "$work/missing.avi" 2>"$work/err")
[[ $out == '[{"file":"'*'/missing.avi","error":"cannot read '* && ! -s "$work/err" ]] ||
  fail "probe --json: '$out', stderr '$(cat "$work/err")'"
out=$("$tool" scan --json "$sample" "$work/not.avi" 2>/dev/null)
[[ $out == *'"file":"'"$work"'/not.avi","error":'* ]] || fail "scan --json drops a failed file: $out"
# The same failure, the same status, in every command that reads a file.
ln -s "$work/nowhere.avi" "$work/dir/dangling.avi"
mkfifo "$work/fifo.avi"
for command in probe check scan layout "packets --stream 0" "frames"; do
  expect_error 1 "is a directory" "$tool" $command "$work/dir"
  expect_error 1 "cannot read" "$tool" $command "$work/missing.avi"
  expect_error 1 "dangling link to $work/nowhere.avi" "$tool" $command "$work/dir/dangling.avi"
  # A FIFO is never opened, so nothing waits for a writer.
  expect_error 1 "is a FIFO, not a regular file" timeout 5 "$tool" $command "$work/fifo.avi"
  expect_error 2 "unknown option --colour" "$tool" $command "$sample" --colour
done
mv "$work/fifo.avi" "$work/dir/fifo.avi"
out=$(timeout 5 "$tool" probe -r --jsonl "$work/dir" 2>/dev/null)
[ $? -eq 1 ] || fail "probe -r over skipped files must exit 1"
printf '%s\n' "$out" | json_ok "probe -r --jsonl" lines
[[ $out == *'"file":"'"$work"'/dir/dangling.avi","error":"'*'dangling link'* && $out == *'/dir/fifo.avi","error":"'*'is a FIFO'* && $out == *'"seq":0,'* ]] ||
  fail "probe -r --jsonl does not report what it skips: $out"
# Names that are not UTF-8 (a stray byte, an overlong form, a surrogate, a
# cut sequence): valid JSON, U+FFFD in "file", the bytes in "file_bytes".
for name in 'bad\377' 'overlong\300\257' 'surrogate\355\240\200' 'cut\342\202'; do
  cp "$sample" "$(printf '%s/%b.avi' "$work" "$name")"
done
"$tool" probe --jsonl "$work"/bad* "$work"/overlong* "$work"/surrogate* "$work"/cut?*.avi | python3 -c '
import json, os, sys
records = [json.loads(line) for line in sys.stdin]
assert len(records) == 4, records
for r in records:
    raw = bytes.fromhex(r["file_bytes"])
    assert os.path.exists(raw), raw
    assert "\ufffd" in r["file"] and r["file"].encode("utf-8"), r["file"]
    assert r["streams"], r' || fail "probe --jsonl of names that are not UTF-8"

# No output destroys an input, by any name; a failed write leaves the old file.
cp "$sample" "$work/in.avi"
ln -s "$work/in.avi" "$work/link.avi"
for out in "$work/in.avi" "$work/link.avi"; do
  expect_error 1 "is the input file" "$tool" extract "$work/in.avi" --stream 1 -o "$out"
  expect_error 1 "is the input file" "$tool" audio "$work/in.avi" --from 0 -o "$out"
done
expect_error 1 "standard output is the input file" sh -c '"$0" extract "$1" --stream 1 -o - >>"$1"' "$tool" "$work/in.avi"
cmp -s "$work/in.avi" "$sample" || fail "an output destroyed the input"
printf 'old' >"$work/kept.raw"
(ulimit -f 100; trap '' XFSZ; "$tool" extract "$sample" --stream 0 -o "$work/kept.raw" 2>/dev/null) && fail "a write past the size limit succeeded"
[ "$(cat "$work/kept.raw")" = "old" ] || fail "a failed write changed the old file"
[ -z "$(find "$work" -maxdepth 1 -name '.kept.raw.*')" ] || fail "a failed write left its temporary file"

# A link given as the output is written through, also when its file does not
# exist yet: the file is created where the link points and the link stays.
mkdir -p "$work/links/sub"
ln -s "$work/links/absolute.raw" "$work/links/to_absolute.raw"
ln -s sub/relative.raw "$work/links/to_relative.raw"
ln -s to_relative.raw "$work/links/chain.raw"
for case in "to_absolute.raw absolute.raw" "chain.raw sub/relative.raw"; do
  read -r link file <<<"$case"
  "$tool" extract "$sample" --stream 1 -o "$work/links/$link" || fail "extract -o the dangling link $link failed"
  [ -L "$work/links/$link" ] || fail "extract -o $link replaced the link"
  cmp -s "$work/links/$file" "$work/tone.raw" || fail "extract -o $link did not write the stream to $file"
done
ln -s loop_b "$work/links/loop_a" && ln -s loop_a "$work/links/loop_b"
expect_error 1 "cannot write $work/links/loop_a: Too many levels of symbolic links" \
  "$tool" extract "$sample" --stream 1 -o "$work/links/loop_a"

# Output that could not be written is a failure, whatever the command: one
# line on standard error and status 1, checked once as the tool ends.
for command in info "info --json" help "help probe" "help --man" --version; do
  expect_error 1 "cannot write standard output: No space left on device" sh -c 'exec "$@" >/dev/full' sh "$tool" $command
done
for command in probe "probe --json" "probe --jsonl" check "check --json" "packets --stream 0" "packets --stream 1 --json" \
  frames "frames --json" layout "layout --json" scan "scan --json" "seek --stream 0 --to 1" "seek --stream 0 --to 1 --json" \
  "extract --stream 1 -o -" "audio --from 0 -o -" "frame --at 1 -o -" "map -o -"; do
  expect_error 1 "cannot write standard output: No space left on device" \
    sh -c 'exec "$@" >/dev/full' sh "$tool" $command "$sample"
done
# A reader that stops early still ends the tool by SIGPIPE, as for any filter.
"$tool" extract "$sample" --stream 0 -o - | head -c 1 >/dev/null
[ "${PIPESTATUS[0]}" -eq 141 ] || fail "extract into a closed pipe did not end by SIGPIPE: ${PIPESTATUS[0]}"

# A signal that ends the tool takes its temporary files with it, and the tool
# still ends by that signal. The input, sparse, holds 320 MiB of audio in
# 1 MiB chunks: writing it takes long enough to stop the tool while its
# temporary file is there.
python3 - "$sample" "$work/long.avi" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
movi = data.find(b"movi") - 8  # the sample's data list, replaced by the long one
headers = bytearray(data[:movi])
count, size = 320, 1 << 20
movi_size = 4 + count * (8 + size)
struct.pack_into("<I", headers, 4, len(headers) - 8 + 8 + movi_size)
with open(sys.argv[2], "wb") as out:
    out.write(headers + b"LIST" + struct.pack("<I", movi_size) + b"movi")
    for _ in range(count):
        out.write(b"01wb" + struct.pack("<I", size))
        out.seek(size, 1)
    out.truncate()
PY
mkdir -p "$work/signalled"
ulimit -c 0  # SIGABRT and SIGXFSZ dump no core here
# signal_ends SIGNAL TEMPORARY-GLOB COMMAND...: runs the command in the
# background (its signals as a foreground command has them: a background job
# ignores SIGINT), stops it once the temporary file is there, sends the signal
# and checks what is left.
signal_ends() {
  local signal=$1 pattern=$2
  shift 2
  env --default-signal "$@" 2>/dev/null &
  local pid=$!
  until compgen -G "$pattern" >/dev/null || ! kill -0 "$pid" 2>/dev/null; do :; done
  kill -STOP "$pid" 2>/dev/null
  if ! compgen -G "$pattern" >/dev/null; then
    fail "$* ended before its temporary file could be seen"
    wait "$pid" 2>/dev/null
    return
  fi
  kill -"$signal" "$pid" && kill -CONT "$pid"
  wait "$pid" 2>/dev/null  # not the shell's word on how the job ended
  local status=$?
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "$* ended with status $status after SIG$signal"
  ! compgen -G "$pattern" >/dev/null || fail "SIG$signal left $(compgen -G "$pattern") behind"
  rm -rf "$work/signalled" && mkdir "$work/signalled"
}
for signal in TERM INT HUP ABRT; do
  signal_ends "$signal" "$work/signalled/.out.raw.*" "$tool" extract "$work/long.avi" --stream 1 -o "$work/signalled/out.raw"
done
signal_ends TERM "$work/signalled/.out.raw.*" "$tool" audio "$work/long.avi" --from 0 -o "$work/signalled/out.raw"
# Standard input is kept in a temporary file while it is read; here a pipe
# whose writer never writes.
mkfifo "$work/stdin.fifo"
exec 3<>"$work/stdin.fifo"
signal_ends TERM "$work/signalled/aviplug-stdin.*" \
  TMPDIR="$work/signalled" sh -c 'exec "$0" probe - <"$1"' "$tool" "$work/stdin.fifo"
exec 3>&-
# A write past the file size limit: SIGXFSZ ends the tool in the middle of its
# temporary file.
{ (ulimit -f 1000; "$tool" extract "$sample" --stream 0 -o "$work/signalled/out.raw"); } 2>/dev/null
[ $? -eq $((128 + $(kill -l XFSZ))) ] || fail "a write past the size limit did not end by SIGXFSZ"
[ -z "$(find "$work/signalled" -name '.out.raw.*')" ] || fail "SIGXFSZ left the temporary file behind"

# A file that is no AVI file: every command that reads one refuses it with
# exit 1 and probe's words, those that walk the file (check, layout, map)
# with the reason after them.
mkdir -p "$work/notavi"
: >"$work/notavi/empty.avi"
echo "a text file, not a picture" >"$work/notavi/text.avi"
for name in empty text; do
  file=$work/notavi/$name.avi
  for command in probe "probe --tree" check scan layout "map -o $work/notavi/out.svg" "packets --stream 0" \
    "extract --stream 0 -o $work/notavi/out.raw" "seek --stream 0 --to 1" frames \
    "frame --at 0 -o $work/notavi/out.png" "audio --from 0 -o $work/notavi/out.wav"; do
    expect_error 1 "$file is not an AVI file the plug-in can read" "$tool" $command "$file"
  done
  # check --json keeps its record of such a file: an error, and the finding
  # that says what it is.
  out=$("$tool" check --json "$file")
  [ $? -eq 1 ] || fail "check --json $name.avi must exit 1"
  python3 -c '
import json, sys
r = json.loads(sys.argv[1])[0]
assert r["status"] == "error" and [f["code"] for f in r["findings"]] == ["not-avi"], r
assert r["findings"][0]["message"].startswith("not an AVI file the plug-in can read: "), r
' "$out" || fail "check --json $name.avi: $out"
done
[ -z "$(ls "$work/notavi" | grep out)" ] || fail "a command wrote an output for a file that is no AVI"

if [ "$failures" -ne 0 ]; then
  echo "$failures tool checks failed"
  exit 1
fi
echo "all tool checks passed"

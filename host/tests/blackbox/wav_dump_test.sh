#!/usr/bin/env bash
# WAV dumps in the Downloads folder: the three commands make a file sox reads with the right
# length, existing files and planted links are never written through, and VEMORA_MIC_WAV_DUMP=1
# writes the two microphone dumps.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
start_pulse
downloads="$HOME/Downloads"
mkdir -p "$downloads"
play_tone vemora_test_sink 0.5
export VEMORA_MIC_WAV_DUMP=1
start_runner

# One second at 16 kHz, sent in two bodies that split a sample.
samples=$(head -c 32000 /dev/urandom | base64 -w0)
send 'wav_dump_start {"streamId":"s1","fileName":"talk.wav","sampleRate":16000}'
wait_reply 1
[ "$(reply 1)" = "{\"ok\":true,\"value\":\"$downloads/talk.wav\"}" ] || fail "start: $(reply 1)"
# Async calls answer in any order, so each waits for the one before. Header names match in any
# case, as on the page's path.
send "wav_dump_write {\"\$bytes\":\"${samples:0:21332}\",\"\$headers\":{\"stream-id\":\"s1\"}}"
wait_reply 2
send "wav_dump_write {\"\$bytes\":\"${samples:21332}\",\"\$headers\":{\"Stream-ID\":\"s1\"}}"
wait_reply 3
send 'wav_dump_stop {"streamId":"s1"}'
wait_reply 4
for n in 2 3 4; do [ "$(reply $n)" = '{"ok":true,"value":null}' ] || fail "reply $n: $(reply $n)"; done
[ "$(sox --i -s "$downloads/talk.wav")" = 16000 ] || fail "samples: $(sox --i "$downloads/talk.wav")"
[ "$(sox --i -r "$downloads/talk.wav")" = 16000 ] || fail "rate"
[ "$(sox --i -c "$downloads/talk.wav")" = 1 ] || fail "channels"
[ "$(stat -c %s "$downloads/talk.wav")" = 32044 ] || fail "size"

# Nothing is replaced or followed, and names stay inside the folder.
echo keep >"$downloads/taken.wav"
ln -s "$WORK/outside.wav" "$downloads/link.wav"
n=4
expect() {  # sends $1 and checks that its reply is $2
  send "$1"
  n=$((n + 1))
  wait_reply $n
  [ "$(reply $n)" = "$2" ] || fail "$1: $(reply $n)"
}
expect 'wav_dump_start {"streamId":"s2","fileName":"taken.wav","sampleRate":16000}' \
  "{\"ok\":false,\"error\":\"create $downloads/taken.wav: File exists\"}"
expect 'wav_dump_start {"streamId":"s3","fileName":"link.wav","sampleRate":16000}' \
  "{\"ok\":false,\"error\":\"create $downloads/link.wav: File exists\"}"
expect 'wav_dump_start {"streamId":"s4","fileName":"..","sampleRate":16000}' \
  '{"ok":false,"error":"invalid wav dump file name: .."}'
expect 'wav_dump_write {"streamId":"s1"}' '{"ok":false,"error":"wav_dump_write expects a raw body"}'
expect 'wav_dump_write {"$bytes":"AAAA"}' '{"ok":false,"error":"missing stream-id header"}'
[ "$(cat "$downloads/taken.wav")" = keep ] || fail "an existing file was changed"
[ ! -e "$WORK/outside.wav" ] || fail "a link was followed"

# The microphone dumps: before and after level control, one pair per attempt.
send 'start_audio_capture {"mode":"mic"}'
send 'start_audio_capture {"mode":"loopback"}'
wait_reply 11
wait_chunks mic 25
send 'stop_audio_capture {}'
wait_reply 12
original=$(ls "$downloads"/vemora-cap-*-original.wav)
processed=$(ls "$downloads"/vemora-cap-*-processed.wav)
[ "$(ls "$downloads" | grep -c '^vemora-cap-')" = 2 ] || fail "two dumps, none for computer sound: $(ls "$downloads")"
grep -q "^\[MicDSP\] dumping original WAV → $original$" "$WORK/err" || fail "dump line: $(cat "$WORK/err")"
grep -q "^\[MicDSP\] dumping processed WAV → $processed$" "$WORK/err" || fail "dump line: $(cat "$WORK/err")"
chunks=$(chunk_count mic)
for f in "$original" "$processed"; do
  [ "$(sox --i -s "$f")" = $((chunks * 960)) ] || fail "$f holds $(sox --i -s "$f") samples for $chunks chunks"
  [ "$(sox --i -r "$f")" = 48000 ] || fail "$f rate"
done
pass "wav dumps"

# Helpers of the program tests that record against the stand-ins (source after lib.sh).

# The default microphone hears a sink of its own; `speak` plays one sentence into it: 1.5 s of
# sound, one stretch of speech for the media-server stand-in. The interpreter voice plays on the
# default sink, which the microphone does not hear.
speaking_microphone() {
  pactl load-module module-null-sink sink_name=vemora_voice_sink >/dev/null
  pactl load-module module-remap-source source_name=vemora_voice_mic master=vemora_voice_sink.monitor \
    source_properties=device.description=VoiceMic >/dev/null
  pactl set-default-source vemora_voice_mic
  sox -n -r 48000 -c 1 -b 16 "$WORK/sentence.wav" synth 1.5 sine 300 vol 0.5
}
speak() { paplay -d vemora_voice_sink "$WORK/sentence.wav" || fail "paplay did not play the sentence"; }

# The stand-ins' TCP ports and all UDP on the loopback dropped, in the test's own network
# namespace only, until `restore_standin_network`.
cut_standin_network() {
  command -v nft >/dev/null || fail "nft (Debian package nftables) is not installed"
  local env_file=$TESTS/../../web/e2e/standins/program.env ports="" name url
  for name in NEXT_PUBLIC_ORVEL_API_BASE_URL NEXT_PUBLIC_WRTC_DEFAULT_URL NEXT_PUBLIC_SUPABASE_URL; do
    url=$(sed -n "s/^$name=//p" "$env_file")
    ports+="${ports:+, }${url##*:}"
  done
  nft -f - <<RULES || fail "the nftables rules were not taken"
table inet vemora_cut {
  chain input {
    type filter hook input priority 0; policy accept;
    iif "lo" tcp dport { $ports } drop
    iif "lo" tcp sport { $ports } drop
    iif "lo" meta l4proto udp drop
  }
}
RULES
}
restore_standin_network() { nft delete table inet vemora_cut || fail "the nftables rules were not removed"; }

# The backend sessions that the media-server stand-in at $1 holds alive, sorted, one line each.
live_backend_sessions() {
  curl -sf "$1/__control/sessions" | node -e '
    const sessions = JSON.parse(require("fs").readFileSync(0, "utf8"));
    console.log(Object.keys(sessions).filter((id) => sessions[id].alive).sort().join("\n"));'
}
# Each release request the stand-in at $1 received, by the cleanup or by its beacon: the backend
# session it named, one line each, in the order received.
released_sessions() {
  curl -sf "$1/__control/requests" | node -e '
    const log = JSON.parse(require("fs").readFileSync(0, "utf8"));
    for (const r of log) {
      if (r.preflight || (r.route !== "cleanup" && r.route !== "cleanup-beacon")) continue;
      console.log(r.route === "cleanup" ? r.json?.backendSessionId : String(r.body).trim());
    }'
}
# Whether the stand-in at $1 was asked to release each session of $2... exactly once, and no
# session twice.
each_released_once() {
  local media=$1 all id
  shift
  all=$(released_sessions "$media") || return 1
  for id; do [ "$(grep -cxF "$id" <<<"$all")" -eq 1 ] || return 1; done
  [ -z "$(sort <<<"$all" | uniq -d)" ]
}
# What `each_released_once` saw, for a failure's message: each request's session in order.
releases_seen() { released_sessions "$1" | paste -sd' '; }

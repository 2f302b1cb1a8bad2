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

# The first caption of a recording into document $1: the original $2 of content index 0, sent
# on its microphone session's subscribed channel (the media-server stand-in at $MEDIA_STANDIN)
# until the page shows it. The stand-in's side of that negotiated channel opens as it answers
# the page's pull, before the page has made its own side from the answer, and what arrives
# before is lost; the page shows nothing of its side but what comes on it. A final original
# sent again only writes the same text, so the events that follow go once, in order behind it.
first_caption_shown() {
  local body want deadline=$((SECONDS + 50))
  body=$(jq -cn --arg doc "$1" --arg text "$2" \
    '{channel: "subscribed", docNum: $doc, texts: [{type: "response.user_transcript.done", chat_history: [{contentIndex: 0, content: [{text: $text}]}]} | tojson]}')
  want=$(jq -cn --arg text "$2" '{value: $text}')
  while ((SECONDS < deadline)); do
    [ "$(curl -sf -X POST "$MEDIA_STANDIN/__control/send" -H 'Content-Type: application/json' -d "$body")" = '{"sent":1}' ] ||
      fail "the stand-in did not send the caption: $(curl -s "$MEDIA_STANDIN/__control/peers")"
    [ "$(page_eval "(async () => {
        const shown = () => document.querySelector('[data-caption-index=\"0\"] [data-transcript]')?.textContent ?? null;
        for (let i = 0; i < 20 && shown() !== $(jq -n --arg t "$2" '$t'); i++) await new Promise((r) => setTimeout(r, 100));
        return shown();
      })()")" = "$want" ] && return 0
  done
  return 1
}

# Whether $1 (default 2) sessions at the media-server stand-in ($MEDIA_STANDIN) have their
# subscribed channel open. The page asks for that channel only once the subscribe's answer gave
# it the session's backend id, which its calls on the session (the talk key, settings, the
# release) need; the Stop button shows as the first channel opens, which may come before.
sessions_known() {
  [ "$(curl -sf "$MEDIA_STANDIN/__control/peers" | grep -o '"openChannels":\[[^]]*"subscribed"' | wc -l)" -ge "${1:-2}" ]
}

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

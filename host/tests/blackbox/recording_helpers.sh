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

# The update storage stand-in, an installation of the program at ROOT (current -> versions/0.7.0)
# and a minisign key pair made here, whose public key the stand-in build reads beside its
# executable. Sourced by the tests of the program's self-update after lib.sh.
STORAGE=$(sed -n 's/^VEMORA_UPDATE_STORAGE_URL=//p' "$TESTS/../../web/e2e/standins/program.env")
PROGRAM=$VEMORA_STANDINS_BUILD/vemora
TARGET="linux-$(uname -m)"
UPDATES="/storage/v1/object/public/updates/vemora/$TARGET"
FEED_PATH="$UPDATES/latest.json"

minisign -G -W -p "$WORK/key.pub" -s "$WORK/key.sec" >/dev/null || fail "minisign made no key pair"
PUBKEY=$(base64 -w0 "$WORK/key.pub")

# A folder of the program at version $2, for the installation or the package.
program_folder() {
  mkdir -p "$1"
  cp "$PROGRAM" "$1/vemora"
  jq -n --arg v "$2" --arg k "$PUBKEY" '{version: $v, updaterPubkey: $k}' >"$1/standin-settings.json"
}
ROOT=$WORK/install
program_folder "$ROOT/versions/0.7.0" 0.7.0
ln -s versions/0.7.0 "$ROOT/current"

# sign FILE COMMENT: FILE.minisig, with COMMENT as its trusted comment.
sign() { minisign -S -s "$WORK/key.sec" -m "$1" -x "$1.minisig" -t "$2" >/dev/null || fail "minisign did not sign $1"; }

# put PATH FILE [CURL OPTIONS]: the storage stand-in serves FILE at PATH.
put() { curl -sf -X PUT --data-binary "@$2" "${@:3}" "$STORAGE/__control/object$1" || fail "the storage stand-in took no $1"; }

# publish VERSION PACKAGE_PATH SIGNATURE_FILE: the feed announces VERSION with that package.
publish() {
  jq -n --rawfile sig "$3" --arg url "$STORAGE$2" --arg target "$TARGET" --arg v "$1" \
    '{version: $v, notes: "Faster captions", pub_date: "2026-12-01T09:00:00Z",
      platforms: {($target): {url: $url, signature: $sig}}}' >"$WORK/latest.json"
  put "$FEED_PATH" "$WORK/latest.json"
}

versions() { (cd "$ROOT/versions" && ls -A | tr '\n' ' '); }
# The program's processes leave their parent behind on a restart: each is ours by its home.
track_programs() {
  local pid
  for pid in $(pids_with_env vemora "HOME=$WORK/home"); do track_pid "$pid"; done
}
trap 'track_programs; _cleanup' EXIT

# Waits until a program answers the version $1 on the DevTools port.
wait_for_version() {
  local deadline=$((SECONDS + 120)) got=
  while ((SECONDS < deadline)); do
    got=$(page_eval 'window.__VEMORA_HOST__ ? window.__VEMORA_HOST__.invoke("plugin:app|version") : null' 5 2>/dev/null || true)
    [ "$got" = "{\"value\":\"$1\"}" ] && return 0
    sleep 0.5
  done
  echo "no program answered version $1 (last: $got); its log:" >&2
  tail -n 30 "$WORK/vemora.log" >&2
  return 1
}

# updater_call NAME OPERATION ARGS_JSON: starts an operation of the update service in the page;
# its answer is kept under NAME for updater_answer.
updater_call() {
  page_eval "(window.__updates = window.__updates || {}, window.__updates['$1'] = null,
    window.__VEMORA_HOST__.invoke('plugin:updater|$2', $3).then(
      (v) => (window.__updates['$1'] = { value: v }),
      (e) => (window.__updates['$1'] = { error: typeof e === 'string' ? e : String((e && e.message) || e) })), true)" 10 \
    >/dev/null || fail "the page did not start $2"
}
# updater_answer NAME SECONDS: the kept answer once it has come, as {"value":...} or {"error":"..."}.
updater_answer() {
  local deadline=$((SECONDS + $2)) got=null
  while ((SECONDS < deadline)); do
    got=$(page_eval "JSON.stringify(window.__updates['$1'])" 5 2>/dev/null | jq -r '.value // "null"')
    [ "$got" != null ] && break
    sleep 0.5
  done
  echo "$got"
}
# updater_error NAME SECONDS: the error text of the answer, or what came instead.
updater_error() {
  local got
  got=$(updater_answer "$1" "$2")
  jq -r '.error // "no error but \(.)"' <<<"$got" 2>/dev/null || echo "no answer in $2 s"
}
# checked_rid: the release id of a fresh check of the feed.
checked_rid() {
  updater_call check check '{}'
  updater_answer check 90 | jq -r '.value.rid // empty'
}

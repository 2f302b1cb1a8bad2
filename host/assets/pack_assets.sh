#!/usr/bin/env bash
# Packs the embedded web interface.
#   pack_assets.sh web <web folder> <snapshot> <packer> <output folder> <lock file> [<settings file>]
#   pack_assets.sh export <ready export> <snapshot> <packer> <output folder>
# It builds the static export first. Build folders share web/ (its node_modules, .next and
# out), so the web build and the copy of its export run under a lock. The packer reads the copy
# (<snapshot>), which the black-box tests compare with what the program serves. A settings file
# holds NEXT_PUBLIC_* lines that the web build reads instead of the shipped defaults.
set -euo pipefail
mode=$1 source=$2 snapshot=$3 packer=$4 output=$5

copy_snapshot() {
  rm -rf "$snapshot.new"
  cp -R "$1" "$snapshot.new"
  rm -rf "$snapshot"
  mv "$snapshot.new" "$snapshot"
}

case "$mode" in
  web)
    lock=$6 settings=${7:-}
    exec 9>"$lock"
    flock 9
    cd "$source"
    if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
      npm ci --no-audit --no-fund
    fi
    rm -rf out
    # The shipped export only: never the end-to-end suite's test routes.
    unset VEMORA_E2E_ROUTES
    if [ -n "$settings" ]; then
      set -a
      # shellcheck disable=SC1090
      source "$settings"
      set +a
    fi
    NEXT_TELEMETRY_DISABLED=1 npm run build
    [ -d out ] || { echo "the web build left no static export in $source/out" >&2; exit 1; }
    copy_snapshot "$source/out"
    # web/out is the shipped export for every other reader (the browser tests among them): never
    # leave one built with other settings there.
    [ -z "$settings" ] || rm -rf "$source/out"
    exec 9>&-
    ;;
  export)
    # Another build folder's packed export, so that its web build is not done twice.
    [ -f "$source/index.html" ] || { echo "no static export at $source (build it first)" >&2; exit 1; }
    copy_snapshot "$source"
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
"$packer" "$snapshot" "$output"

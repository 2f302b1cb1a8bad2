#!/usr/bin/env bash
# The display capture at 1920 x 1080 on the display stand-in's monitor while its whole screen
# changes at 60 Hz: one frame's cost (grab, convert, encode) and the capture loop's frames per
# second and CPU per frame, beside ffmpeg's x11grab encoding MJPEG (4:4:4) of the same monitor for
# the same time with the same quantisation tables (quality 60; ffmpeg keeps its own DC step).
# $1: seconds of each run.
source "$(dirname "$0")/../tests/blackbox/lib.sh"
seconds=${1:-10}
export XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"; chmod 700 "$XDG_RUNTIME_DIR"
folder="$XDG_RUNTIME_DIR/vemora-vdisplay"
stand_ins() { pids_with_env vemora-vdisplay "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; }
trap 'for pid in $(stand_ins); do kill "$pid"; done; _cleanup' EXIT

printf '%s\n' virtual_display_install 'virtual_display_plug_in {"connectorIndex":0,"edid":0}' |
  "$BUILD/vemora-cmd" >"$WORK/setup.out" 2>&1
[ "$(grep -c '"ok":true' "$WORK/setup.out")" = 2 ] || fail "setting up the monitor: $(cat "$WORK/setup.out")"
display=$(awk '$1 == 0 {print $2}' "$folder/monitors")
export XAUTHORITY="$folder/xauth-0"
DISPLAY="$display" "$BUILD/vemora-screen-changer" >"$WORK/changer.log" 2>&1 &
track_pid $!
sleep 2

"$BUILD/vemora_capture_bench" "$folder" "$seconds" >"$WORK/ours.json" || fail "the capture bench failed"

# The tables of IJG quality 60 (the standard tables at 80 %) for ffmpeg, in natural order; its
# quantiser 8 applies them as they are.
tables=$(python3 - <<'PY'
luma = [16,11,10,16,24,40,51,61,12,12,14,19,26,58,60,55,14,13,16,24,40,57,69,56,14,17,22,29,51,87,80,62,
        18,22,37,56,68,109,103,77,24,35,55,64,81,104,113,92,49,64,78,87,103,121,120,101,72,92,95,98,112,100,103,99]
chroma = [17,18,24,47,99,99,99,99,18,21,26,66,99,99,99,99,24,26,56,99,99,99,99,99,47,66,99,99,99,99,99,99] + [99] * 32
scaled = lambda t: ",".join(str(min(255, max(1, (e * 80 + 50) // 100))) for e in t)
print(scaled(luma), scaled(chroma))
PY
)
read -r luma chroma <<<"$tables"
q=8

python3 - "$display" "$seconds" "$q" "$luma" "$chroma" >"$WORK/ffmpeg.json" <<'PY' || fail "ffmpeg failed"
import json, os, re, subprocess, sys, time
display, seconds, q, luma, chroma = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
start = time.monotonic()
p = subprocess.Popen(["ffmpeg", "-hide_banner", "-nostats", "-loglevel", "info", "-f", "x11grab", "-framerate", "60",
                      "-video_size", "1920x1080", "-i", display, "-t", str(seconds), "-c:v", "mjpeg",
                      "-pix_fmt", "yuvj444p", "-qmin", q, "-qmax", q, "-q:v", q, "-intra_matrix", luma,
                      "-chroma_intra_matrix", chroma, "-f", "mjpeg", "-y", os.devnull],
                     stderr=subprocess.PIPE, text=True)
_, status, usage = os.wait4(p.pid, 0)
wall = time.monotonic() - start
err = p.stderr.read()
frames = [int(m) for m in re.findall(r"frame=\s*(\d+)", err)]
n = frames[-1] if frames else 0
size = re.findall(r"video:(\d+)(?:KiB|kB)", err)
cpu_ms = (usage.ru_utime + usage.ru_stime) * 1000
print(json.dumps({"frames": n, "seconds": wall, "fps": n / wall if wall else 0, "cpu_ms_per_frame": cpu_ms / n if n else 0,
                  "frame_bytes": int(size[-1]) * 1024 // n if size and n else 0, "q": int(q), "status": status}))
PY

python3 - "$WORK/ours.json" "$WORK/ffmpeg.json" <<'PY'
import json, sys
ours, ff = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
one = ours["grab_ms"] + ours["convert_ms"] + ours["encode_ms"]
print(f"display capture {ours['width']}x{ours['height']}: one frame {one:.2f} ms CPU "
      f"(grab {ours['grab_ms']:.2f}, convert {ours['convert_ms']:.2f}, encode {ours['encode_ms']:.2f}), "
      f"{ours['frame_bytes'] // 1024} KiB")
fps_goal = "met" if ours["loop_fps"] >= 30 else "MISSED"
print(f"{'display capture loop, changing screen':48} {ours['loop_fps']:7.1f} fps  {ours['loop_cpu_ms_per_frame']:7.2f} ms CPU/frame"
      f"  ({ours['loop_frame_bytes'] // 1024} KiB/frame)   ≥ 30 fps {fps_goal}")
print(f"{'ffmpeg -f x11grab, MJPEG 4:4:4, same tables':48} {ff['fps']:7.1f} fps  {ff['cpu_ms_per_frame']:7.2f} ms CPU/frame"
      f"  ({ff['frame_bytes'] // 1024} KiB/frame)")
ratio = ours["loop_cpu_ms_per_frame"] / ff["cpu_ms_per_frame"] if ff["cpu_ms_per_frame"] else float("inf")
print(f"{'CPU per frame, capture / ffmpeg':48} {ratio:7.2f}x{'':28}≤ 1.0x {'met' if ratio <= 1.0 else 'MISSED'}")
PY

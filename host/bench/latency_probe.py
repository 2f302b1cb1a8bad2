#!/usr/bin/env python3
"""Latency of the voice and capture paths on a private sound server, beside the server's own loopback.

Runs inside host/bench/latency_probe.sh, which starts the server, the virtual microphone stand-in
and the loopback. Every 40 ms one block of 1,920 samples goes both ways at once: to vemora-cmd
as `virtual_mic_write`, and to a pacat client playing into the test sink. Every tenth block
starts with a 1 ms impulse. Three listeners note when the impulse reaches them:
  voice     parec recording the virtual microphone
  capture   the "audio-chunk" of vemora-cmd's microphone capture of the test sink
  loopback  parec recording the sink that module-loopback feeds from the test sink
Each is measured from the moment its block was handed over. The writer's lead (write_pos minus
read_pos of the ring, read just before each write) and the restarts of the lead (a write whose
samples did not land right after the previous ones: a pull-back, or a restart after the reader
had read past the writer) say how the ring behaves.
The run is repeated at the page's measured timing (writes late by 0 to 22 ms in the saw-tooth of
a 36.5 ms timer: most writes 36-37 ms apart, p99 about 57 ms), where the lead must never restart,
and with the writes delayed by up to `--jitter-ms` each, as a busy page sends them.
"""
import argparse
import array
import base64
import json
import mmap
import os
import random
import statistics
import subprocess
import sys
import threading
import time

RATE = 48000
BLOCK = 1920
IMPULSE_EVERY = 10
THRESHOLD = 0.1
QUIET = RATE // 10  # an onset needs 100 ms of quiet before it


def make_block(impulse):
    samples = array.array("f", [0.0]) * BLOCK
    if impulse:
        for i in range(48):
            samples[i] = 0.8
    return samples.tobytes()


class Onsets:
    """Arrival times of impulses in a stream of float samples (the time its bytes were read)."""

    def __init__(self, channels):
        self.channels = channels
        self.quiet = QUIET
        self.times = []
        self.lock = threading.Lock()
        self.partial = b""

    def feed(self, data, at):
        data = self.partial + data
        whole = len(data) // (4 * self.channels) * 4 * self.channels
        self.partial = data[whole:]
        samples = array.array("f", data[:whole])
        for i in range(0, len(samples), self.channels):
            loud = any(abs(samples[i + c]) > THRESHOLD for c in range(self.channels))
            if loud:
                if self.quiet >= QUIET:
                    with self.lock:
                        self.times.append(at)
                self.quiet = 0
            else:
                self.quiet += 1


def record(device, onsets):
    proc = subprocess.Popen(["parec", "-d", device, "--latency-msec=20", "--format=float32le", "--rate=48000",
                             "--channels=1", "--raw"], stdout=subprocess.PIPE, bufsize=0)

    def pump():
        while True:
            data = os.read(proc.stdout.fileno(), 65536)
            if not data:
                return
            onsets.feed(data, time.monotonic())

    threading.Thread(target=pump, daemon=True).start()
    return proc


class Ring:
    def __init__(self, name):
        fd = os.open("/dev/shm/" + name.lstrip("/"), os.O_RDONLY)
        self.view = mmap.mmap(fd, 40, prot=mmap.PROT_READ)
        os.close(fd)

    def positions(self):
        w = int.from_bytes(self.view[24:32], "little")
        r = int.from_bytes(self.view[32:40], "little")
        return w, r


class Runner:
    """vemora-cmd on pipes: calls in, replies counted, microphone chunks looked at."""

    def __init__(self, build, capture_onsets):
        self.proc = subprocess.Popen([build + "/vemora-cmd"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=0)
        self.sent = 0
        self.answered = 0
        self.cond = threading.Condition()
        self.capture = capture_onsets
        self.chunks = 0
        threading.Thread(target=self.pump, daemon=True).start()

    def pump(self):
        for line in self.proc.stdout:
            at = time.monotonic()
            if line.startswith(b'{"id":'):
                with self.cond:
                    self.answered += 1
                    self.cond.notify_all()
            elif line.startswith(b'{"event":"audio-chunk"'):
                payload = json.loads(line)["payload"]
                if payload["source"] == "probe":
                    self.chunks += 1
                    self.capture.feed(base64.b64decode(payload["samples_b64"]), at)

    def send(self, line):
        self.proc.stdin.write(line.encode() + b"\n")
        self.sent += 1

    def wait_answers(self, timeout):
        with self.cond:
            return self.cond.wait_for(lambda: self.answered >= self.sent, timeout)


def latencies(sent, onsets):
    with onsets.lock:
        seen = list(onsets.times)
    out = []
    for t in sent:
        later = [s - t for s in seen if 0 <= s - t < 0.35]
        if later:
            out.append(later[0] * 1000)
    return out


def describe(values):
    if not values:
        return None
    values = sorted(values)
    return {"median": statistics.median(values), "p90": values[int(0.9 * (len(values) - 1))], "max": values[-1],
            "n": len(values)}


def page_lateness(i, rng):
    """The page mixer's lateness of write `i`, in seconds."""
    return (20.0 - (i * 3.5) % 20.0 + rng.uniform(0.0, 2.0)) / 1000.0


def run(args, runner, ring, pacat, listeners, seconds, jitter_ms, seed, lateness=None):
    rng = random.Random(seed)
    quiet, loud = make_block(False), make_block(True)
    quiet_line = 'virtual_mic_write {"samplesB64":"%s"}' % base64.b64encode(quiet).decode()
    loud_line = 'virtual_mic_write {"samplesB64":"%s"}' % base64.b64encode(loud).decode()
    sent = []
    leads = []
    restarts = 0
    blocks = int(seconds * 1000 / 40)
    start = time.monotonic() + 0.1
    last = start
    for i in range(blocks):
        late = lateness(i, rng) if lateness else rng.uniform(0, jitter_ms / 1000.0)
        target = max(last, start + i * 0.040 + late)
        pause = target - time.monotonic()
        if pause > 0:
            time.sleep(pause)
        impulse = i % IMPULSE_EVERY == IMPULSE_EVERY // 2
        w, r = ring.positions()
        at = time.monotonic()
        runner.send(loud_line if impulse else quiet_line)
        pacat.stdin.write(loud if impulse else quiet)
        last = at
        if impulse:
            sent.append(at)
        runner.wait_answers(0.5)
        w_after, _ = ring.positions()
        if i > 0:
            leads.append((w - r) * 1000.0 / RATE if w >= r else 0.0)
            if w_after != w + BLOCK:
                restarts += 1
    time.sleep(0.4)
    result = {name: describe(latencies(sent, onsets)) for name, onsets in listeners.items()}
    result["lead"] = describe(leads[10:])
    result["restarts"] = restarts
    result["impulses"] = len(sent)
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--ring", required=True)
    parser.add_argument("--seconds", type=float, default=12)
    parser.add_argument("--jitter-ms", type=float, default=60)
    args = parser.parse_args()

    listeners = {"voice": Onsets(1), "capture": Onsets(1), "loopback": Onsets(1)}
    recorders = [record("vemora_vmic", listeners["voice"]), record("probe_out.monitor", listeners["loopback"])]
    pacat = subprocess.Popen(["pacat", "-d", "vemora_test_sink", "--latency-msec=20", "--format=float32le",
                              "--rate=48000", "--channels=1", "--raw"], stdin=subprocess.PIPE, bufsize=0)
    runner = Runner(args.build, listeners["capture"])
    runner.send('start_audio_capture {"mode":"mic","deviceId":"vemora_test_sink","source":"probe"}')
    runner.send("virtual_mic_start")
    if not runner.wait_answers(10):
        sys.exit("vemora-cmd did not answer")
    ring = Ring(args.ring)
    deadline = time.monotonic() + 10
    while runner.chunks < 5 and time.monotonic() < deadline:
        time.sleep(0.05)
    if runner.chunks < 5:
        sys.exit("no microphone chunks")
    time.sleep(1.0)  # the recorders settle

    results = {"steady": run(args, runner, ring, pacat, listeners, args.seconds, 0, 1),
               "page": run(args, runner, ring, pacat, listeners, args.seconds, 0, 3, page_lateness),
               "loaded": run(args, runner, ring, pacat, listeners, args.seconds, args.jitter_ms, 2)}
    for p in [pacat, runner.proc] + recorders:
        p.kill()
    json.dump(results, sys.stdout)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes a continuous signal into the virtual microphone through vemora-cmd, one block of 1,920
samples per call, at the times the page's mixer really sends them: the writes are late by 0 to
22 ms, in the saw-tooth a 36.5 ms timer gives to 40 ms of audio (most writes 36-37 ms apart, every
sixth one about 56 ms after the one before).

Each sample says where it stands: sample n is 0.25 + n / 2^22, exact in 32-bit float, so a
recording shows every sample's running position, and so what was lost, repeated or reordered.

Prints one JSON object: the samples written, whether every call answered null, and for every
block the machine's own timing as the writer saw it: how much later than the page would have
sent it the block landed, and how far the ring's reader had fallen behind real time when it came
(against the least it was behind before). Those two tell a hole the machine caused from one the
product made.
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
import time

RATE = 48000
BLOCK = 1920


def page_lateness(i, rng):
    """The lateness of write `i` in seconds, as the page's mixer sends it."""
    return (20.0 - (i * 3.5) % 20.0 + rng.uniform(0.0, 2.0)) / 1000.0


def counting_block(i):
    start = i * BLOCK
    return array.array("f", (0.25 + (start + n) / 2**22 for n in range(BLOCK))).tobytes()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--seconds", type=float, default=15)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--ring", required=True)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    blocks = int(args.seconds * 1000 / 40)
    lines = ['virtual_mic_write {"samplesB64":"%s"}' % base64.b64encode(counting_block(i)).decode() for i in range(blocks)]

    proc = subprocess.Popen([args.runner], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)

    def call(line):
        proc.stdin.write(line.encode() + b"\n")
        while True:
            reply = proc.stdout.readline()
            if not reply:
                sys.exit("vemora-cmd ended")
            if reply.startswith(b'{"id":'):
                return reply

    ok = b'"ok":true,"value":null' in call("virtual_mic_start")
    fd = os.open("/dev/shm/" + args.ring.lstrip("/"), os.O_RDONLY)
    view = mmap.mmap(fd, 40, prot=mmap.PROT_READ)
    os.close(fd)

    def positions():
        return int.from_bytes(view[24:32], "little"), int.from_bytes(view[32:40], "little")

    time.sleep(0.3)  # the reader runs on silence, so the first write restarts the lead
    start = time.monotonic() + 0.05
    delay, reader_lag, sent = [], [], []
    _, first_read = positions()
    for i, line in enumerate(lines):
        planned = start + i * 0.040 + page_lateness(i, rng)
        pause = planned - time.monotonic()
        if pause > 0:
            time.sleep(pause)
        now = time.monotonic()
        sent.append(now)
        _, r = positions()
        # How many milliseconds of audio the reader owes real time since the first write.
        reader_lag.append((now - start) * 1000 - (r - first_read) / RATE * 1000)
        ok = b'"ok":true,"value":null' in call(line) and ok
        # How much later than the page would have sent it the block landed.
        delay.append((time.monotonic() - planned) * 1000)
    time.sleep(0.3)
    call("virtual_mic_stop")
    proc.stdin.close()
    proc.wait(10)
    gaps = sorted(b - a for a, b in zip(sent, sent[1:]))
    json.dump({"samples": blocks * BLOCK, "block": BLOCK, "all_ok": ok,
               "delay_ms": [round(x, 1) for x in delay],
               "reader_behind_ms": [round(x - min(reader_lag[: k + 1]), 1) for k, x in enumerate(reader_lag)],
               "interval_median_ms": statistics.median(gaps) * 1000,
               "interval_p99_ms": gaps[int(0.99 * (len(gaps) - 1))] * 1000}, sys.stdout)
    print()


if __name__ == "__main__":
    main()

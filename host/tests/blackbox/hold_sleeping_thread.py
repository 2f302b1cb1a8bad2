#!/usr/bin/env python3
"""Holds the one thread of a process that sleeps a given time, while its other threads run.

usage: hold_sleeping_thread.py PID SECONDS NANOSECONDS

Finds the thread of PID that sits in nanosleep or clock_nanosleep with exactly that request,
stops it (ptrace: only the one thread stops), prints "held TID" and keeps it until its own
standard input closes or it gets SIGTERM; then lets it go (a sleep whose time has passed ends at
once). A bounded search: exits 1 when the thread does not appear within 60 s.
"""
import ctypes
import os
import signal
import struct
import sys
import time

PTRACE_DETACH = 17
PTRACE_SEIZE = 0x4206
PTRACE_INTERRUPT = 0x4207
# x86-64 system call numbers.
NANOSLEEP = 35
CLOCK_NANOSLEEP = 230
WALL = 0x40000000

libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
libc.ptrace.restype = ctypes.c_long


def request_address(pid, tid):
    """The address of the sleep request of a thread blocked in a sleep call, else None."""
    try:
        with open(f"/proc/{pid}/task/{tid}/syscall") as f:
            fields = f.read().split()
    except OSError:
        return None
    if not fields or not fields[0].isdigit():
        return None
    number = int(fields[0])
    if number == NANOSLEEP:
        return int(fields[1], 16)
    if number == CLOCK_NANOSLEEP:
        return int(fields[3], 16)
    return None


def sleeps_for(pid, tid, seconds, nanoseconds):
    address = request_address(pid, tid)
    if address is None:
        return False
    try:
        with open(f"/proc/{pid}/mem", "rb") as mem:
            mem.seek(address)
            return struct.unpack("<qq", mem.read(16)) == (seconds, nanoseconds)
    except (OSError, OverflowError, struct.error):
        return False


def find(pid, seconds, nanoseconds):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            return None
        for tid in tids:
            if sleeps_for(pid, tid, seconds, nanoseconds):
                return int(tid)
        time.sleep(0.002)
    return None


class Released(Exception):
    pass


def release(*_):
    raise Released()


def main():
    pid, seconds, nanoseconds = (int(a) for a in sys.argv[1:4])
    tid = find(pid, seconds, nanoseconds)
    if tid is None:
        print("no such sleeping thread", flush=True)
        return 1
    if libc.ptrace(PTRACE_SEIZE, tid, None, None) != 0 or libc.ptrace(PTRACE_INTERRUPT, tid, None, None) != 0:
        print(f"cannot stop thread {tid}: {os.strerror(ctypes.get_errno())}", flush=True)
        return 1
    os.waitpid(tid, WALL)
    signal.signal(signal.SIGTERM, release)
    print(f"held {tid}", flush=True)
    try:
        sys.stdin.read()
    except Released:
        pass
    libc.ptrace(PTRACE_DETACH, tid, None, None)
    return 0


if __name__ == "__main__":
    sys.exit(main())

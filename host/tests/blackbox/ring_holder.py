#!/usr/bin/env python3
"""Serves the virtual microphone's ring NAME as another program's driver would: makes the shared
object (private to the user, of the ring's size, its header set up), holds the write lock on its
first byte that tells a driver serves it, prints "serving" and waits. SIGTERM removes the object.
Nothing reads the ring and no source is made: the program does not take it for its own driver.

    ring_holder.py NAME
"""
import fcntl
import os
import signal
import struct
import sys

RING_BYTES = 384040
SLOTS = 96000


def main():
    path = "/dev/shm" + sys.argv[1]
    fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o600)
    os.ftruncate(fd, RING_BYTES)
    os.pwrite(fd, struct.pack("<I", 1), 0)
    os.pwrite(fd, struct.pack("<I", SLOTS), 16)
    # struct flock: l_type, l_whence, l_start, l_len, l_pid (0 for an open file description's lock).
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0, 1, 0))

    def end(*_):
        os.unlink(path)
        sys.exit(0)

    signal.signal(signal.SIGTERM, end)
    print("serving", flush=True)
    while True:
        signal.pause()


if __name__ == "__main__":
    main()

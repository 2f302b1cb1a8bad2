#!/usr/bin/env python3
"""CPU of a process and all its descendants over a window, in cores, with the busiest threads.

usage: process_tree_usage.py ROOT_PID SECONDS
Prints one JSON object: cores (CPU seconds per wall second, all processes summed), pss_mb (the
tree's proportional set size at the end), processes, and threads (the busiest, by their OS names
summed across processes: [name, cores])."""
import json
import os
import sys
import time

HZ = os.sysconf('SC_CLK_TCK')


def stat_fields(path):
    with open(path) as f:
        text = f.read()
    # The name sits in parentheses and may itself hold spaces or parentheses.
    name = text[text.index('(') + 1:text.rindex(')')]
    return name, text[text.rindex(')') + 2:].split()


def tree(root):
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            _, fields = stat_fields(f'/proc/{entry}/stat')
        except (OSError, ValueError):
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def thread_ticks(pids):
    """{(pid, tid): (process name, thread name, ticks)} of every thread alive now."""
    ticks = {}
    for pid in pids:
        try:
            process, _ = stat_fields(f'/proc/{pid}/stat')
            tids = os.listdir(f'/proc/{pid}/task')
        except (OSError, ValueError):
            continue
        for tid in tids:
            try:
                name, fields = stat_fields(f'/proc/{pid}/task/{tid}/stat')
            except (OSError, ValueError):
                continue
            ticks[(pid, int(tid))] = (process, name, int(fields[11]) + int(fields[12]))
    return ticks


def pss_kb(pids):
    total = 0
    for pid in pids:
        try:
            with open(f'/proc/{pid}/smaps_rollup') as f:
                for line in f:
                    if line.startswith('Pss:'):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def main():
    root, seconds = int(sys.argv[1]), float(sys.argv[2])
    before = thread_ticks(tree(root))
    t0 = time.monotonic()
    time.sleep(seconds)
    pids = tree(root)
    after = thread_ticks(pids)
    wall = time.monotonic() - t0
    # Threads that ended inside the window are lost; those that started count from zero.
    by_name = {}
    total = 0
    for key, (process, name, ticks) in after.items():
        used = ticks - before.get(key, (None, None, 0))[2]
        total += used
        label = f'{process}/{name}'
        by_name[label] = by_name.get(label, 0) + used
    busiest = sorted(by_name.items(), key=lambda item: -item[1])[:8]
    print(json.dumps({
        'cores': total / HZ / wall,
        'pss_mb': pss_kb(pids) / 1024,
        'processes': len(pids),
        'threads': [[label, used / HZ / wall] for label, used in busiest if used > 0],
    }))


main()

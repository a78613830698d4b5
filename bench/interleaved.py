#!/usr/bin/env python3
"""Runs commands in turn, round after round, and prints for each its median
wall time (s), median CPU time (user + system, s, its children included) and
the peak of RssAnon (private memory, KiB, sampled from /proc/PID/status every
millisecond or so) over the rounds; output of the commands goes to /dev/null.
Alternating the commands makes their ratios hold on a noisy machine.

    interleaved.py ROUNDS LABEL COMMAND [LABEL COMMAND ...]

A COMMAND is a shell text; a single command is exec'd by the shell, so its
memory is the command's own. Prints "LABEL WALL CPU RSSANON" a line each.
"""
import os
import statistics
import subprocess
import sys
import time


def rss_anon(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError, ValueError):
        pass
    return 0


def run(command):
    start = time.monotonic()
    child = subprocess.Popen(["/bin/sh", "-c", "exec " + command],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    anon = 0
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            break
        anon = max(anon, rss_anon(child.pid))
        time.sleep(0.001)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {command}")
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime, anon


def main():
    rounds, pairs = int(sys.argv[1]), sys.argv[2:]
    labels, commands = pairs[0::2], pairs[1::2]
    results = {label: [] for label in labels}
    for _ in range(rounds):
        for label, command in zip(labels, commands):
            results[label].append(run(command))
            time.sleep(0.2)
    for label in labels:
        walls, cpus, anons = zip(*results[label])
        print(f"{label} {statistics.median(walls):.3f} {statistics.median(cpus):.3f} {max(anons)}")


main()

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
import statistics
import sys
import time

from peak_memory import watch


def run(command):
    wall, anon, usage, status = watch(["/bin/sh", "-c", "exec " + command])
    if status != 0:
        sys.exit(f"failed: {command}")
    return wall, usage.ru_utime + usage.ru_stime, anon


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

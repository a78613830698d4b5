#!/usr/bin/env python3
"""Runs a command, its output to /dev/null, and prints its wall time (s), the
peak of RssAnon (private memory, KiB) sampled from /proc/PID/status every
millisecond or so, its peak resident set (KiB, from the kernel's account of
the child; it includes mapped file pages) and its exit status.

    peak_memory.py COMMAND [ARG...]
"""
import os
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


def watch(argv):
    """Runs argv, its output to /dev/null, sampling its RssAnon until it
    ends: (wall time, peak RssAnon, the child's resource usage, its exit
    status)."""
    start = time.monotonic()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    anon = 0
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            break
        anon = max(anon, rss_anon(child.pid))
        time.sleep(0.001)
    return time.monotonic() - start, anon, usage, os.waitstatus_to_exitcode(status)


def main():
    wall, anon, usage, status = watch(sys.argv[1:])
    print(f"{wall:.2f} {anon} {usage.ru_maxrss} {status}")


if __name__ == "__main__":
    main()

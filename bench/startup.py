#!/usr/bin/python3
"""Windowed start of the game, from exec to the first presented frame, measured from outside.

    bench/startup.py [--launches N] [--cpus 10,11] BINARY [BINARY ...]

Needs a display (start it under Xvfb: DISPLAY=:N). Each launch gets a fresh data folder and
runs `BINARY --data-dir DIR --frames 1` pinned with taskset; the time is from just before
the exec to the moment the game's "First frame presented" line arrives on its stderr (the
game logs it right after the first swap). One launch of each binary is made first and not
counted, so every counted launch is a second launch (the page cache and Mesa's shader
cache are warm). Several binaries are launched in turn, one launch each round, so that the
load of a shared machine falls on all of them alike. Prints the minimum and the median per
binary, and every launch.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def launch(binary, cpus):
    data = tempfile.mkdtemp(prefix="zk-startup-")
    try:
        start = time.monotonic()
        p = subprocess.Popen(["taskset", "-c", cpus, binary, "--data-dir", data, "--frames", "1"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        shown = None
        for line in p.stderr:
            if shown is None and "First frame presented" in line:
                shown = time.monotonic()
        p.wait()
        if shown is None:
            sys.exit(f"{binary}: no \"First frame presented\" line (exit status {p.returncode})")
        return (shown - start) * 1000
    finally:
        shutil.rmtree(data, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--launches", type=int, default=10)
    ap.add_argument("--cpus", default="10,11")
    ap.add_argument("binaries", nargs="+")
    a = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("no DISPLAY: start Xvfb and set DISPLAY")
    for b in a.binaries:
        launch(b, a.cpus)  # the first launch, not counted
    times = {b: [] for b in a.binaries}
    for _ in range(a.launches):
        for b in a.binaries:
            times[b].append(launch(b, a.cpus))
    for b, t in times.items():
        print(f"{b}: min {min(t):.0f} ms, median {statistics.median(t):.0f} ms over {len(t)} launches "
              f"({' '.join(f'{x:.0f}' for x in t)})")


if __name__ == "__main__":
    main()

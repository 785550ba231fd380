"""tvcmelody's time and memory on damaged and hostile songs, each at two sizes.

For each kind of input it makes the song at size N and at 8N (bench_inputs), runs
tvcmelody on each under GNU time (the best of --runs runs, a run cut at --timeout seconds) and prints
the time of each, their ratio (linear time gives about 8; the goal is at most 10), and
the peak resident memory per input byte at each size, and the memory that the 7N more
bytes added per byte (what the input itself costs, without the program's own start).
It prints figures and fails on none; bench/scaling.sh builds the programs and calls it.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

RATIO_GOAL = 10

# kind of bench_inputs, what it is, N (in the kind's own unit), 8N
INPUTS = [
    ("no-offs", "notes without note-offs", 125_000, 1_000_000),
    ("overlapping", "notes that all overlap", 125_000, 1_000_000),
    ("parts", "one-note parts", 125_000, 1_000_000),
    ("channels", "notes in 1,000 tracks of 16 channels", 125_000, 1_000_000),
    ("tracks", "one-note tracks", 8_192, 65_535),
]


def run_once(program, song, out, timeout):
    """Wall seconds, peak resident KiB and exit status of one run; None past the timeout.

    GNU time starts the program: a child forked from this Python would count Python's
    own memory in its peak."""
    with tempfile.NamedTemporaryFile("r") as peak:
        started = time.monotonic()
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak.name, program, song, out],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 start_new_session=True)
        try:
            status = child.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)  # time and the run it started
            child.wait()
            return None, None, None
        seconds = time.monotonic() - started
        return seconds, int(peak.read().split()[-1]), status


def measure(program, song, out, runs, timeout):
    best, peak, status = None, None, None
    for _ in range(runs):
        seconds, kib, status = run_once(program, song, out, timeout)
        if seconds is None:
            return None, None, None
        best = seconds if best is None else min(best, seconds)
        peak = kib if peak is None else max(peak, kib)
    return best, peak, status


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tvcmelody", required=True)
    parser.add_argument("--inputs", required=True, help="bench_inputs")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--scale", type=float, default=1.0, help="every N times this")
    parser.add_argument("--only", nargs="*", default=None, help="these kinds alone")
    args = parser.parse_args()

    print(f"tvcmelody on damaged and hostile songs: best of {args.runs} runs, N and 8N (goal: 8N within "
          f"{RATIO_GOAL} times N's time)")
    print(f"{'input':<38} {'N':>9} {'bytes':>10} {'time':>8} {'B/B':>6} | {'8N':>9} {'bytes':>10} {'time':>8} "
          f"{'B/B':>6} | ratio | added B/B")
    with tempfile.TemporaryDirectory() as folder:
        for kind, what, small, large in INPUTS:
            if args.only and kind not in args.only:
                continue
            sizes = [max(1, int(small * args.scale)), max(1, int(large * args.scale))]
            if kind == "tracks":
                sizes = [min(s, 65_535) for s in sizes]
            row, peaks, sizes_in_bytes = [], [], []
            for n in sizes:
                song = os.path.join(folder, f"{kind}-{n}.mid")
                subprocess.run([args.inputs, kind, song, str(n)], check=True)
                size = os.path.getsize(song)
                seconds, kib, status = measure(args.tvcmelody, song, os.path.join(folder, "out.mid"), args.runs,
                                               args.timeout)
                os.remove(song)
                if seconds is None:
                    row.append(f"{n:>9} {size:>10} {'>' + str(int(args.timeout)) + ' s':>8} {'-':>6}")
                    row.append(None)
                    peaks.append(None)
                    break
                per_byte = kib * 1024 / size
                note = "" if status == 0 else f" (exit {status})"
                row.append(f"{n:>9} {size:>10} {seconds:>7.2f}s {per_byte:>6.1f}{note}")
                row.append(seconds)
                peaks.append(kib * 1024)
                sizes_in_bytes.append(size)
            texts, times = row[0::2], row[1::2]
            ratio = f"{times[1] / times[0]:.1f}" if len(times) == 2 and None not in times and times[0] > 0 else "-"
            while len(texts) < 2:
                texts.append(f"{'(not run)':>37}")
            added = "-"
            if len(peaks) == 2 and None not in peaks:
                added = f"{(peaks[1] - peaks[0]) / (sizes_in_bytes[1] - sizes_in_bytes[0]):.1f}"
            print(f"{what:<38} {texts[0]} | {texts[1]} | {ratio:>5} | {added}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()

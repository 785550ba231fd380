"""Whole songs the whole way to an emulated TVC, and their figures; bench/songs.sh runs it.

Each song goes through tvcmelody (the labelled part), midi2tvc, tvccas and the BASIC 1.2
ROM of ../shared/tvcemu (the .cas quick-loaded, RUN typed), every note start read from
the sound ports. Printed for each: the source's notes, those the ROM played, those
tvcmelody reported leaving out (chord notes, notes of fast runs) and those left unplayed
without a report; the onset error against the source (RMS, largest, mean and the last
note's: drift); the farthest pair from tvcplay's timeline, in units; and the last note
against the melody file tvcmelody wrote. Figures, not a test: nothing here fails on one.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# (label, file under corpora/, track, channel), the track and channel as labels.tsv counts them.
SONGS = [
    ("pop 003", "pop909-study/003.mid", 2, 1),
    ("pop 006", "pop909-study/006.mid", 2, 1),
    ("pop 009", "pop909-study/009.mid", 2, 1),
    ("pop 012", "pop909-study/012.mid", 2, 1),
    ("band 0074 (short rests)", "band-study/0074.mid", None, None),
    ("band 0096", "band-study/0096.mid", None, None),
    ("band 0006", "band-study/0006.mid", None, None),
    ("hymn 0001", "mixed-study/0001.mid", None, None),
    ("game 0114 (fast runs)", "mixed-study/0114.mid", None, None),
    ("game 0119 (6 min)", "mixed-study/0119.mid", None, None),
]
GAME_SECONDS = 420
TARGETS = "targets: RMS <= 8 ms, no note > 20 ms, none unplayed unreported, tvcplay within 0.6 unit, file's last <= 20 ms"


def label_of(corpora, path):
    folder, name = os.path.split(path)
    for line in open(os.path.join(corpora, folder, "labels.tsv")):
        fields = line.split()
        if fields and fields[0] == name:
            track, channel = fields[1].split(",")
            return int(track), int(channel)
    raise SystemExit(f"songs: {path} has no label")


def number(pattern, text, default=0):
    found = re.search(pattern, text)
    return int(found.group(1)) if found else default


def run_song(args, label, source, track, channel):
    work = tempfile.mkdtemp(prefix="tvcsongs-")
    try:
        tools = args.build
        made = subprocess.run([f"{tools}/tvcmelody/tvcmelody", "--track", str(track), "--channel", str(channel),
                               source, "melody.mid"], cwd=work, capture_output=True, text=True)
        if made.returncode != 0:
            return label, None, "tvcmelody: " + made.stderr.strip()
        transpose = number(r"transposition: ([+-]?\d+)", made.stdout)
        reported = (number(r"(\d+) chord notes dropped", made.stdout) + number(r"(\d+) notes written twice", made.stdout)
                    + number(r"(\d+) notes of fast runs", made.stdout))
        found = re.search(r", (\d+):(\d+\.\d+) on the TVC", made.stdout)
        seconds = int(found.group(1)) * 60 + float(found.group(2)) if found else 600
        subprocess.run([f"{tools}/src/midi2tvc", "melody.mid"], cwd=work, input="\n", capture_output=True, text=True,
                       check=True)
        cas = subprocess.run([f"{tools}/tvccas/tvccas", "tvcsound.txt", "tvcsound.cas"], cwd=work,
                             capture_output=True, text=True)
        if cas.returncode != 0:
            return label, None, "tvccas: " + cas.stderr.strip()
        started = time.monotonic()
        emu = subprocess.run(["sh", f"{args.shared}/tvcemu/run.sh", "tvcsound.cas", "emu", str(int(seconds) + 60)],
                             cwd=work, capture_output=True, text=True)
        emulated = time.monotonic() - started
        if not emu.stdout.startswith("PASS"):
            return label, None, "emulator: " + emu.stdout.strip()
        figures = subprocess.run([f"{tools}/bench/bench_song_figures", source, str(track), str(channel),
                                  str(transpose), "tvcsound.txt", "emu/ports.log", "melody.mid"],
                                 cwd=work, capture_output=True, text=True, check=True).stdout
        f = dict(item.split("=") for item in figures.split())
        f["reported"] = reported
        f["seconds"] = seconds
        f["wall"] = emulated
        return label, f, None
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--shared", required=True)
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    corpora = os.path.join(args.shared, "corpora")
    work = tempfile.mkdtemp(prefix="tvcsongs-game-")
    game = os.path.join(work, "game.mid")
    subprocess.run([f"{args.build}/bench/bench_inputs", "game", game, str(GAME_SECONDS)], check=True)
    jobs = []
    for label, path, track, channel in SONGS:
        if track is None:
            track, channel = label_of(corpora, path)
        jobs.append((label, os.path.join(corpora, path), track, channel))
    jobs.append((f"game-like, {GAME_SECONDS // 60} min of short notes", game, 2, 1))
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda job: run_song(args, *job), jobs))
    shutil.rmtree(work, ignore_errors=True)

    print("song                               min  notes played dropped unrep   RMS  largest   mean   last  "
          "tvcplay  file's")
    print("                                                   reported        ms     ms       ms     ms  "
          "units    last ms")
    for label, f, problem in results:
        if problem:
            print(f"{label:33s}  {problem}")
            continue
        unreported = max(0, int(f["missing"]) - f["reported"])
        print(f"{label:33s} {f['seconds'] / 60:4.1f} {int(f['notes']):6d} {int(f['played']):6d} {f['reported']:8d} "
              f"{unreported:5d} {float(f['rms']):5.1f} {float(f['largest']):8.1f} {float(f['mean']):6.1f} "
              f"{float(f['last']):6.1f} {float(f['timeline']):7.3f} {float(f['file_last']):8.1f}")
    print(TARGETS)
    print(f"{len(jobs)} songs in {time.monotonic() - started:.0f} s with {args.jobs} emulators at a time")


if __name__ == "__main__":
    sys.exit(main())

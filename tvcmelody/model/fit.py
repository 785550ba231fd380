#!/usr/bin/python3
"""Fits the weights of tvcmelody's musical signals on songs whose tune is known.

    tvcmelody/model/fit.py --tvcmelody build-dev/tvcmelody/tvcmelody [--corpora DIR] [--out FILE]

Runs `tvcmelody --features` over every labelled set of the corpora folder (by default
../shared/corpora beside the checkout), once on the files as they are and once on copies
with their track names, instrument names, text and lyric events taken out, fits a
conditional logistic regression over each song's parts (the score the names and lyrics
give is its offset, so the music is weighed for where they say nothing), measures it
cross-validated by song, and writes tvcmelody/part_model.cpp. Deterministic: the same
songs give the same source byte for byte. --check FILE writes nothing and fails when
FILE is not what the fit writes; exit status 77 when the corpora folder is missing.
"""

import argparse
import csv
import io
import multiprocessing
import os
import subprocess
import sys
import tempfile

# One thread for the linear algebra: the same sums in the same order on every machine.
for _threads in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_threads, "1")

import mido  # noqa: E402
import numpy as np  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DEFAULT_CORPORA = os.path.join(os.path.dirname(ROOT), "shared", "corpora")
DEFAULT_OUT = os.path.join(ROOT, "tvcmelody", "part_model.cpp")

L2 = 1.0        # the pull of every weight towards 0, against a fit to the study songs' quirks
FOLDS = 5       # cross-validation by song
SEED = 19       # of the songs' split into folds
VARIANTS = ("names", "blanked")
BLANKED_META = {"track_name", "instrument_name", "text", "lyrics"}


# ---- the labelled songs -----------------------------------------------------------

def labelled_sets(corpora):
    """[(set, path, (track, channel or None))]: every labelled song, sorted."""
    songs = []
    for name in sorted(os.listdir(corpora)):
        folder = os.path.join(corpora, name)
        labels = os.path.join(folder, "labels.tsv")
        if os.path.isfile(labels):
            with open(labels, encoding="utf-8") as f:
                for line in f:
                    if line.startswith("#") or not line.strip():
                        continue
                    file, part = line.rstrip("\n").split("\t")[:2]
                    track, channel = (int(v) for v in part.split(","))
                    songs.append((name, os.path.join(folder, file), (track, channel)))
        elif name.startswith("pop909"):  # every file: track 2, MELODY, is the tune
            for file in sorted(os.listdir(folder)):
                if file.endswith(".mid"):
                    songs.append((name, os.path.join(folder, file), (2, None)))
    return sorted(songs)


def blank(source, target):
    """A copy of the song without the words that name its parts or sing them."""
    song = mido.MidiFile(source, clip=True)
    for track in song.tracks:
        kept, carried = [], 0
        for message in track:
            if message.is_meta and message.type in BLANKED_META:
                carried += message.time
                continue
            kept.append(message.copy(time=message.time + carried))
            carried = 0
        track[:] = kept
    song.save(target)


def features_of(job):
    program, path = job
    run = subprocess.run([program, "--features", path], capture_output=True, text=True)
    if run.returncode != 0:
        return path, None
    rows = list(csv.DictReader(io.StringIO(run.stdout)))
    return path, rows


class Song:
    def __init__(self, set_name, file, variant, label, rows, names):
        self.set, self.file, self.variant, self.label = set_name, file, variant, label
        parts = [r for r in rows if r["drums"] == "0"]
        self.parts = [(int(r["track"]), int(r["channel"])) for r in parts]
        self.offset = np.array([float(r["fixed"]) for r in parts])
        self.x = np.array([[float(r[n]) for n in names] for r in parts]).reshape(len(parts), len(names))
        self.shipped = np.array([float(r["score"]) for r in parts])
        track, channel = label
        self.answer = next((i for i, (t, c) in enumerate(self.parts)
                            if t == track and (channel is None or c == channel)), None)


def signal_names(program, path):
    header = subprocess.run([program, "--features", path], capture_output=True, text=True, check=True).stdout
    columns = header.splitlines()[0].split(",")
    return columns[columns.index("fixed") + 1:columns.index("score")]


def load_songs(program, corpora, jobs, say=print):
    """Every labelled song with names and blanked, as tvcmelody's signals."""
    labelled = labelled_sets(corpora)
    names = signal_names(program, labelled[0][1])
    with tempfile.TemporaryDirectory(prefix="tvcmelody-fit-") as temp:
        jobs_list, where = [], {}
        for set_name, path, label in labelled:
            blanked = os.path.join(temp, set_name, os.path.basename(path))
            os.makedirs(os.path.dirname(blanked), exist_ok=True)
            try:
                blank(path, blanked)
            except Exception as e:  # a file mido cannot read is left out of the blanked set
                say(f"fit: {path}: not blanked ({e})")
                blanked = None
            for variant, file in (("names", path), ("blanked", blanked)):
                if file:
                    jobs_list.append((program, file))
                    where[file] = (set_name, path, variant, label)
        with multiprocessing.Pool(jobs) as pool:
            results = dict(pool.imap(features_of, jobs_list, chunksize=8))
    songs = []
    for _, file in jobs_list:
        set_name, path, variant, label = where[file]
        rows = results[file]
        song = Song(set_name, os.path.basename(path), variant, label, rows or [], names) if rows else None
        if song is None or song.answer is None:
            say(f"fit: {set_name}/{os.path.basename(path)} ({variant}): the tune's part is not among tvcmelody's parts")
            continue
        songs.append(song)
    return names, songs


# ---- the model --------------------------------------------------------------------

def fit(songs, dims, l2=L2, rounds=100):
    """The weights that make each song's tune the likeliest of its parts (Newton's method)."""
    w = np.zeros(dims)
    for _ in range(rounds):
        gradient, hessian = -l2 * w, l2 * np.eye(dims)
        for s in songs:
            z = s.offset + s.x @ w
            p = np.exp(z - z.max())
            p /= p.sum()
            mean = p @ s.x
            gradient += s.x[s.answer] - mean
            hessian += (s.x * p[:, None]).T @ s.x - np.outer(mean, mean)
        step = np.linalg.solve(hessian, gradient)
        w += step
        if np.abs(step).max() < 1e-10:
            break
    return w


def rounded(w):
    """The weights as the source writes them, so that the figures are those tvcmelody gets."""
    return np.array([float(f"{v:.4f}") for v in w])


def choice(song, w):
    """The part tvcmelody takes: the best score, the first of equals."""
    return int(np.argmax(song.offset + song.x @ w))


def folds_of(songs):
    """Each song's fold: by set and file, so that a song's two variants are held out together."""
    keys = sorted({(s.set, s.file) for s in songs})
    order = np.random.RandomState(SEED).permutation(len(keys))
    return {key: int(order[i]) % FOLDS for i, key in enumerate(keys)}


def cross_validate(songs, dims):
    """Each song's choice by the weights fitted on the other folds."""
    fold = folds_of(songs)
    taken = {}
    for f in range(FOLDS):
        w = rounded(fit([s for s in songs if fold[(s.set, s.file)] != f], dims))
        for s in songs:
            if fold[(s.set, s.file)] == f:
                taken[id(s)] = choice(s, w)
    return taken


def shares(songs, taken):
    """{(set, variant): (right, count)}."""
    out = {}
    for s in songs:
        right, count = out.get((s.set, s.variant), (0, 0))
        out[(s.set, s.variant)] = (right + (taken[id(s)] == s.answer), count + 1)
    return out


def percent(right, count):
    return f"{100.0 * right / count:.1f}%" if count else "-"


def source_text(names, w, songs, cv):
    sets = sorted({s.set for s in songs})
    counts = {name: len({s.file for s in songs if s.set == name}) for name in sets}
    lines = [
        "// Written by tvcmelody/model/fit.py; do not edit: run it again (docs/tvcmelody.md).",
        "// The weights of the musical signals that tell a part's tune, a conditional logistic",
        f"// regression (L2 {L2}) over each song's parts, the score of their names and lyrics its",
        "// offset, fitted on the labelled songs of ../shared/corpora, each as it is and with its",
        "// names, text and lyrics taken out:",
    ]
    lines += [f"//   {name}: {counts[name]} songs" for name in sets]
    lines.append(f"// The tune taken, cross-validated by song ({FOLDS} folds), names kept / blanked:")
    for name in sets:
        kept, blanked = cv.get((name, "names"), (0, 0)), cv.get((name, "blanked"), (0, 0))
        lines.append(f"//   {name}: {percent(*kept)} / {percent(*blanked)}")
    lines += ["", '#include "part_model.h"', "", "namespace tvcmelody {", "",
              "const std::array<std::string_view, kSignalCount> kModelSignals = {"]
    lines += [f'    "{n}",' for n in names]
    lines += ["};", "", "const std::array<double, kSignalCount> kModelWeights = {"]
    lines += [f"    {v:.4f},  // {n}" for n, v in zip(names, w)]
    lines += ["};", "", "}  // namespace tvcmelody", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tvcmelody", required=True, help="the tvcmelody program whose signals are fitted")
    parser.add_argument("--corpora", default=DEFAULT_CORPORA)
    parser.add_argument("--out", default=DEFAULT_OUT)
    parser.add_argument("--check", metavar="FILE", help="fail unless FILE is what the fit writes")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    if not os.path.isdir(args.corpora):
        print(f"fit: no labelled songs at {args.corpora}", file=sys.stderr)
        return 77  # the test's "skipped"
    names, songs = load_songs(os.path.abspath(args.tvcmelody), args.corpora, args.jobs,
                              say=lambda text: print(text, file=sys.stderr))
    cv = shares(songs, cross_validate(songs, len(names)))
    text = source_text(names, rounded(fit(songs, len(names))), songs, cv)
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            if f.read() != text:
                print(f"fit: {args.check} is not what the fit writes: run tvcmelody/model/fit.py", file=sys.stderr)
                return 1
        print(f"fit: {args.check} is what the fit writes")
        return 0
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    for (name, variant), (right, count) in sorted(cv.items()):
        print(f"{name:16} {variant:8} {percent(right, count):>6} of {count} (cross-validated)")
    print(f"wrote {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

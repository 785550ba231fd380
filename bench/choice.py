#!/usr/bin/python3
"""How often tvcmelody takes the tune: every labelled set, names kept and blanked.

    bench/choice.py --tvcmelody build-dev/tvcmelody/tvcmelody [--corpora DIR] [--misses]

Prints, for each set of the corpora folder (by default ../shared/corpora beside the
checkout) with its names kept and with them blanked, the share of songs whose default part
is the tune: cross-validated by song (the model fitted by tvcmelody/model/fit.py on the
other folds, measured on the songs held out), and with the shipped model (tvcmelody's own
choice, fitted on all of them). With --misses, each cross-validated miss and what was taken
instead. It never fails on a figure.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tvcmelody", "model"))
import fit  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tvcmelody", required=True)
    parser.add_argument("--corpora", default=fit.DEFAULT_CORPORA)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--misses", action="store_true", help="list each cross-validated miss")
    args = parser.parse_args()
    names, songs = fit.load_songs(os.path.abspath(args.tvcmelody), args.corpora, args.jobs,
                                  say=lambda text: print(text, file=sys.stderr))
    taken = fit.cross_validate(songs, len(names))
    cv = fit.shares(songs, taken)
    shipped = fit.shares(songs, {id(s): int(s.shipped.argmax()) for s in songs})
    print(f"{'set':16} {'names':8} {'songs':>5}  {'cross-validated':>15}  {'shipped model':>13}")
    for key in sorted(cv):
        right, count = cv[key]
        print(f"{key[0]:16} {key[1]:8} {count:5}  {fit.percent(right, count):>15}  {fit.percent(*shipped[key]):>13}")
    if args.misses:
        print("\nmisses (cross-validated): set, file, names, the tune's part, the part taken")
        for s in songs:
            t = taken[id(s)]
            if t != s.answer:
                tune, other = s.parts[s.answer], s.parts[t]
                print(f"  {s.set} {s.file} {s.variant}: tune track {tune[0]} channel {tune[1]}, "
                      f"took track {other[0]} channel {other[1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

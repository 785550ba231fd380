"""Runs midi2tvc's benchmark and prints its figures; bench/run.sh calls it.

For each input: the median wall time of midi2tvc and of the floor program
(bench_floor: the same system calls with no work between them), run alternately;
their ratio; system calls per input byte (strace -c -f); peak resident memory
(getrusage of each timed run); heap blocks (valgrind's DHAT, split into those the
program's own code asked for and those of the C runtime). The targets are shown as
met or not met: these are figures, nothing here fails on a time.

And tvcmelody on a song of about 3 MB: its median time choosing the part itself and
with --track given, and, with --tvcmelody-before, the same of an earlier tvcmelody,
so that the cost of choosing the melody shows against reading the file.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

STARTED = time.monotonic()
MIB = 1024 * 1024
RSS_TARGET_KIB = 2048
RATIO_TARGET = 1.10
SEARCH_CALLS_TARGET = 3.0
# strace costs tens of microseconds per call here, so the search file's calls are
# counted on two small files of the same make: their difference is the search's own
# cost per byte, free of the start-up calls.
COUNT_SIZES = (16 * 1024, 48 * 1024)
SONG_BYTES = 3_000_000
SONG_RATIO_TARGET = 1.2  # the part model may cost at most a fifth more


def read_or_none(path):
    return open(path, "rb").read() if path and os.path.exists(path) else None


def memory_of(pid):
    """VmHWM in KiB, and resident KiB by mapped file (or [stack], [heap], anon)."""
    try:
        status = open(f"/proc/{pid}/status").read()
        smaps = open(f"/proc/{pid}/smaps").read().splitlines()
    except OSError:
        return None, {}
    found = re.search(r"^VmHWM:\s+(\d+)", status, re.M)
    if not found:  # it has ended already
        return None, {}
    hwm = int(found.group(1))
    by_mapping, name = {}, "anon"
    for line in smaps:
        head = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
        if head:
            name = os.path.basename(head.group(1)) or "anon"
        elif line.startswith("Rss:"):
            by_mapping[name] = by_mapping.get(name, 0) + int(line.split()[1])
    return hwm, by_mapping


def note(text):
    print(text, file=sys.stderr, flush=True)


@dataclass
class Input:
    key: str
    label: str
    path: str
    count_path: str  # the file the counters run on
    search: bool = False
    smaller_path: str = ""  # a search file smaller than count_path, for the slope
    listing_bytes: int = 0
    listing_copy: str = ""  # midi2tvc's listing of this input
    console: bytes = b""
    tool_times: list = field(default_factory=list)
    floor_times: list = field(default_factory=list)
    tool_rss: int = 0
    tool_mappings: dict = field(default_factory=dict)  # resident KiB by mapping
    floor_rss: int = 0
    tool_calls: dict = field(default_factory=dict)
    floor_calls: dict = field(default_factory=dict)
    search_slope: float = None
    heap: dict = field(default_factory=dict)
    floor_heap: dict = field(default_factory=dict)
    wine: dict = field(default_factory=dict)

    @property
    def bytes(self):
        return os.path.getsize(self.path)

    @property
    def count_bytes(self):
        return os.path.getsize(self.count_path)


class Bench:
    def __init__(self, args):
        for name in ("build", "src", "examples", "wine_exe", "wine_prefix"):
            if getattr(args, name):
                setattr(args, name, os.path.abspath(getattr(args, name)))
        self.args = args
        self.work = tempfile.mkdtemp(prefix="midi2tvc-bench-")
        self.tool = os.path.join(args.build, "src", "midi2tvc")
        self.floor = os.path.join(args.build, "bench", "bench_floor")
        self.inputs_tool = os.path.join(args.build, "bench", "bench_inputs")
        self.own_sources = {f for f in os.listdir(args.src)}

    # ---- Running programs ----------------------------------------------------

    def rundir(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def spawn(self, argv, cwd, env=None, stdout="/dev/null", stderr=None):
        """One run with standard input empty: wall seconds and exit status."""
        actions = [
            (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
            (os.POSIX_SPAWN_OPEN, 1, stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
        ]
        if stderr:
            actions.append((os.POSIX_SPAWN_OPEN, 2, stderr, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
        here = os.getcwd()
        os.chdir(cwd)
        try:
            start = time.perf_counter()
            pid = os.posix_spawnp(argv[0], argv, env or os.environ, file_actions=actions)
            _, status = os.waitpid(pid, 0)
            wall = time.perf_counter() - start
        finally:
            os.chdir(here)
        return wall, os.waitstatus_to_exitcode(status)

    def sampled(self, argv, cwd):
        """One run that is looked at while it waits for Enter at its end, with its own
        memory image only: wall seconds, console output, peak RSS (VmHWM) in KiB, and
        resident KiB by mapping. A getrusage figure would also count the memory of the
        process that started it, which it shares until exec."""
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        console = b""
        while b"End.\r\n" not in console:
            chunk = proc.stdout.read1(4096)
            if not chunk:
                break
            console += chunk
        hwm, by_mapping = memory_of(proc.pid)
        proc.stdin.close()
        console += proc.stdout.read()
        status = proc.wait()
        return time.perf_counter() - start, console, hwm, by_mapping, status

    def tool_argv(self, inp, path=None):
        return [self.tool, os.path.relpath(path or inp.path, self.rundir("tool"))]

    def floor_argv(self, inp, path=None):
        return [self.floor, os.path.relpath(path or inp.path, self.rundir("floor")),
                str(inp.listing_bytes)]

    # ---- Inputs --------------------------------------------------------------

    def make(self, kind, name, count):
        path = os.path.join(self.work, name)
        subprocess.run([self.inputs_tool, kind, path, str(count)], check=True)
        return path

    def inputs(self):
        a = self.make("search", "search.mid", self.args.search_mib * MIB)
        small = [self.make("search", f"search-{n}.mid", n) for n in COUNT_SIZES]
        found = [Input("a", f"(a) {self.args.search_mib} MiB, no 0x90", a, small[1], search=True,
                       smaller_path=small[0])]
        b = self.make("melody", "melody.mid", self.args.groups)
        found.append(Input("b", f"(b) {self.args.groups} groups, rests", b, b))
        examples = sorted(f for f in os.listdir(self.args.examples) if f.lower().endswith(".mid")) \
            if os.path.isdir(self.args.examples) else []
        if examples:
            for k, name in enumerate(examples):
                path = os.path.join(self.work, name)
                shutil.copyfile(os.path.join(self.args.examples, name), path)
                key = "c" if len(examples) == 1 else f"c{k + 1}"
                found.append(Input(key, f"({key}) examples/{name}", path, path))
        else:
            c = self.make("melody", "small.mid", 48)
            found.append(Input("c", "(c) 48 groups (no example yet)", c, c))
        return found

    # ---- Measurements --------------------------------------------------------

    def check(self, inp):
        """A first run of each program, looked at while it waits: the listing's size
        for the floor, the console output, the memory figures."""
        tool_dir, floor_dir = self.rundir("tool"), self.rundir("floor")
        listing = os.path.join(tool_dir, "tvcsound.txt")
        if os.path.exists(listing):
            os.remove(listing)
        _, inp.console, inp.tool_rss, inp.tool_mappings, status = \
            self.sampled(self.tool_argv(inp, inp.count_path), tool_dir)
        inp.listing_bytes = os.path.getsize(listing) if os.path.exists(listing) else 0
        if inp.listing_bytes:
            inp.listing_copy = os.path.join(self.work, f"listing-{inp.key}.txt")
            shutil.copyfile(listing, inp.listing_copy)
        _, floor_console, inp.floor_rss, _, _ = self.sampled(self.floor_argv(inp, inp.count_path), floor_dir)
        if status != 0:
            note(f"  note: midi2tvc ended with status {status} on {inp.label}")
        if floor_console != inp.console:
            note(f"  note: the floor's console output differs from midi2tvc's on {inp.label}")
        if not inp.search and inp.listing_bytes == 0:
            note(f"  note: midi2tvc wrote no listing for {inp.label}")

    def time_pairs(self, inp, runs):
        """Alternately. The long runs of the search file are looked at as they wait
        too (it adds well under a millisecond), so its peak RSS is the 16 MiB run's."""
        for _ in range(runs):
            for argv, cwd, times, rss in ((self.tool_argv(inp), self.rundir("tool"), inp.tool_times, "tool_rss"),
                                          (self.floor_argv(inp), self.rundir("floor"), inp.floor_times, "floor_rss")):
                if inp.search:
                    wall, console, hwm, _, _ = self.sampled(argv, cwd)
                    setattr(inp, rss, max(getattr(inp, rss), hwm or 0))
                    if b"TRACK NOT FOUND!" not in console:
                        note(f"  note: {argv[0]} did not say TRACK NOT FOUND! on {inp.label}")
                else:
                    wall, _ = self.spawn(argv, cwd)
                times.append(wall)

    def strace(self, argv, cwd, env=None):
        """System calls by name, and 'total', from strace -c -f."""
        out = os.path.join(self.work, "strace.txt")
        self.spawn(["strace", "-c", "-f", "-o", out, "--"] + argv, cwd, env=env,
                   stderr=os.path.join(self.work, "strace-stderr.txt"))
        calls = {}
        for line in open(out):
            fields = line.split()
            if len(fields) >= 5 and re.fullmatch(r"[\d.]+", fields[0]):
                calls[fields[-1]] = int(fields[3])
        return calls

    def count_calls(self, inp):
        inp.tool_calls = self.strace(self.tool_argv(inp, inp.count_path), self.rundir("tool"))
        inp.floor_calls = self.strace(self.floor_argv(inp, inp.count_path), self.rundir("floor"))
        if inp.search:
            smaller = self.strace(self.tool_argv(inp, inp.smaller_path), self.rundir("tool"))
            extra = inp.count_bytes - os.path.getsize(inp.smaller_path)
            inp.search_slope = (inp.tool_calls["total"] - smaller["total"]) / extra

    def own_frame(self, frame):
        where = re.search(r"\(([^()]*)\)\s*$", frame)
        if not where:
            return False
        place = where.group(1)
        if place.startswith("in "):
            return os.path.realpath(place[3:]) == os.path.realpath(self.tool)
        return place.split(":")[0] in self.own_sources

    def dhat(self, argv, cwd):
        """Heap blocks: all of them, those with the program's own code on the stack."""
        out = os.path.join(self.work, "dhat.json")
        log = os.path.join(self.work, "valgrind.txt")
        self.spawn(["valgrind", "--tool=dhat", f"--dhat-out-file={out}", "--"] + argv, cwd,
                   stdout=log, stderr=log)
        profile = json.load(open(out))
        frames = profile["ftbl"]
        total = own = 0
        sites = []
        for pp in profile["pps"]:
            total += pp["tbk"]
            stack = [frames[k] for k in pp["fs"]]
            if any(self.own_frame(f) for f in stack):
                own += pp["tbk"]
                sites.append(stack)
        return {"total": total, "own": own, "sites": sites, "stacks": [
            [frames[k] for k in pp["fs"]] for pp in profile["pps"]]}

    def count_heap(self, inp):
        inp.heap = self.dhat(self.tool_argv(inp, inp.count_path), self.rundir("tool"))
        inp.floor_heap = self.dhat(self.floor_argv(inp, inp.count_path), self.rundir("floor"))

    # ---- Wine ----------------------------------------------------------------

    def wine_env(self):
        env = dict(os.environ)
        env.update(WINEPREFIX=self.args.wine_prefix, WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        return env

    def wine(self, inputs, runs):
        exe = self.args.wine_exe
        env = self.wine_env()
        cwd = self.rundir("wine")
        note("wine: starting its server (the first run makes the prefix, which takes a while)")
        subprocess.run(["wineserver", "-p"], env=env, check=False)
        try:
            for inp in inputs:
                if inp.key == "a":
                    continue
                argv = ["wine", exe, os.path.relpath(inp.path, cwd)]
                listing = os.path.join(cwd, "tvcsound.txt")
                if os.path.exists(listing):
                    os.remove(listing)
                out = os.path.join(self.work, "wine-console.txt")
                log = os.path.join(self.work, "wine-stderr.txt")
                self.spawn(argv, cwd, env=env, stdout=out, stderr=log)  # warm-up, and the check
                times = [self.spawn(argv, cwd, env=env, stderr=log)[0] for _ in range(runs)]
                calls = self.strace(argv, cwd, env=env)
                inp.wine = {"median": statistics.median(times), "calls": calls,
                            "same": read_or_none(listing) == read_or_none(inp.listing_copy),
                            "console": read_or_none(out) == inp.console}
        finally:
            subprocess.run(["wineserver", "-k"], env=env, check=False)


# ---- tvcmelody ---------------------------------------------------------------

def tvcmelody_figures(bench, args):
    """Median seconds by (program, options) on the song, the programs run alternately."""
    song = os.path.join(bench.work, "song.mid")
    subprocess.run([bench.inputs_tool, "song", song, str(SONG_BYTES)], check=True)
    programs = {"now": os.path.join(args.build, "tvcmelody", "tvcmelody")}
    if args.tvcmelody_before:
        programs["before"] = args.tvcmelody_before
    cwd = bench.rundir("tvcmelody")
    options = {"its own choice": [], "--track 2 (the tune)": ["--track", "2"]}
    times = {(p, o): [] for p in programs for o in options}
    chosen = {}
    for label, program in programs.items():
        out = os.path.join(bench.work, "tvcmelody-console.txt")
        bench.spawn([program, song, "melody.mid"], cwd, stdout=out, stderr="/dev/null")
        chosen[label] = open(out, errors="replace").readline().strip()
    note(f"tvcmelody on {os.path.getsize(song)} bytes: {args.runs} timed runs of each program and options")
    for _ in range(args.runs):
        for (label, option), found in times.items():
            argv = [programs[label], song, "melody.mid"] + options[option]
            found.append(bench.spawn(argv, cwd, stderr="/dev/null")[0])
    return os.path.getsize(song), {k: statistics.median(v) for k, v in times.items()}, chosen


def print_tvcmelody(figures, args):
    size, medians, chosen = figures
    print(f"tvcmelody on a song of {size} bytes (tune, block chords, bass, drums), median of {args.runs} runs:")
    before = "before" in chosen
    print(f"  {'options':24} {'now s':>8}" + (f" {'before s':>9} {'now/before':>10}" if before else ""))
    for option in ("its own choice", "--track 2 (the tune)"):
        now = medians[("now", option)]
        line = f"  {option:24} {now:>8.3f}"
        if before:
            then = medians[("before", option)]
            line += f" {then:>9.3f} {now / then:>10.2f}"
        print(line)
    for label, text in chosen.items():
        print(f"  {label}: {text}")
    if before:
        worst = max(medians[("now", o)] / medians[("before", o)] for o in ("its own choice", "--track 2 (the tune)"))
        print(f"  target: within {SONG_RATIO_TARGET} times the time before ({args.tvcmelody_before_rev}): "
              + verdict(worst <= SONG_RATIO_TARGET, f"at most {worst:.2f} times"))
    else:
        print("  before: not timed (BENCH_TVCMELODY_BEFORE=REV times tvcmelody of that revision too)")
    print()


# ---- Printing ---------------------------------------------------------------

def most_frequent(calls, count):
    named = sorted(((n, c) for n, c in calls.items() if n != "total"), key=lambda kv: -kv[1])
    return named[:count]


def verdict(ok, text):
    return f"{'met' if ok else 'NOT MET'} ({text})"


def print_figures(bench, inputs, args):
    print(f"midi2tvc benchmark: {args.build_type} build, median of {args.runs} runs "
          f"({args.search_runs} for (a)), midi2tvc and the floor run alternately")
    print(f"machine: {os.uname().sysname} {os.uname().release}, {os.cpu_count()} cores, "
          f"load {os.getloadavg()[0]:.2f} at the end")
    print()
    head = f"{'input':34} {'bytes':>9} {'midi2tvc s':>10} {'floor s':>9} {'ratio':>6} " \
           f"{'calls/byte':>16} {'peak RSS KiB':>13} {'heap blocks':>16}"
    print(head)
    print(f"{'':34} {'':>9} {'median':>10} {'median':>9} {'':>6} "
          f"{'midi2tvc floor':>16} {'midi2tvc floor':>13} {'total own floor':>16}")
    for inp in inputs:
        tm, fm = statistics.median(inp.tool_times), statistics.median(inp.floor_times)
        inp.ratio = statistics.median(t / f for t, f in zip(inp.tool_times, inp.floor_times))
        per = inp.tool_calls["total"] / inp.count_bytes
        fper = inp.floor_calls["total"] / inp.count_bytes
        print(f"{inp.label:34} {inp.bytes:>9} {tm:>10.3f} {fm:>9.3f} {inp.ratio:>6.3f} "
              f"{per:>8.3f} {fper:>7.3f} {inp.tool_rss:>6} {inp.floor_rss:>6} "
              f"{inp.heap['total']:>5} {inp.heap['own']:>4} {inp.floor_heap['total']:>5}")
    a = inputs[0]
    print()
    print(f"ratio: median of the run-by-run ratios midi2tvc / floor. calls/byte: strace -c -f, "
          f"all calls of a run over the input's bytes;")
    print(f"  (a) counted on a {a.count_bytes // 1024} KiB file of the same make (strace is slow "
          f"here), heap blocks too.")
    print("peak RSS: VmHWM of the program's own image, read while it waits for Enter at its end "
          "((a): its 16 MiB runs).")
    print()
    print("calls of one run (strace -c -f):")
    names = ["read", "newfstatat", "lseek", "write"]
    for inp in inputs:
        t, f = inp.tool_calls, inp.floor_calls
        parts = "  ".join(f"{n} {t.get(n, 0)}/{f.get(n, 0)}" for n in names)
        rest_t = t["total"] - sum(t.get(n, 0) for n in names)
        rest_f = f["total"] - sum(f.get(n, 0) for n in names)
        print(f"  {inp.key:3} midi2tvc/floor: {parts}  other {rest_t}/{rest_f}  "
              f"(on {inp.count_bytes} bytes)")
    print()
    print("midi2tvc resident KiB by mapping, at its end:")
    for inp in inputs:
        parts = sorted(inp.tool_mappings.items(), key=lambda kv: -kv[1])
        print(f"  {inp.key:3} " + ", ".join(f"{name} {kib}" for name, kib in parts if kib))
    print()
    print("targets:")
    print(f"  system calls per byte of the track search <= 3: "
          + verdict(a.search_slope <= SEARCH_CALLS_TARGET,
                    f"{a.search_slope:.3f} per byte between a {COUNT_SIZES[0] // 1024} and a "
                    f"{COUNT_SIZES[1] // 1024} KiB search"))
    for inp in inputs:
        print(f"  {inp.key:3} time ratio <= {RATIO_TARGET:.2f}: "
              + verdict(inp.ratio <= RATIO_TARGET, f"{inp.ratio:.3f}"))
    for inp in inputs:
        print(f"  {inp.key:3} peak RSS < 2 MiB: "
              + verdict(inp.tool_rss < RSS_TARGET_KIB, f"{inp.tool_rss} KiB"))
    for inp in inputs:
        h = inp.heap
        if h["total"] == 0:
            text = verdict(True, "no heap block at all")
        elif h["own"] == 0:
            text = verdict(True, f"none in its own logic; {h['total']} from the C runtime")
        else:
            text = verdict(False, f"{h['own']} blocks from its own code")
        print(f"  {inp.key:3} no heap allocation: {text}")
        for stack in h["stacks"]:
            print("        at " + " <- ".join(s.split(": ", 1)[-1] for s in stack[:4]))
    print()
    if args.wine_exe:
        print(f"Windows program under Wine ({args.wine_version}), {args.runs} runs each, figures only:")
        print(f"  {'input':34} {'median s':>9} {'x midi2tvc':>10} {'x floor':>8} {'calls/byte':>10}"
              f"  listing as on Linux, most frequent calls")
        for inp in inputs:
            if inp.wine:
                w = inp.wine
                print(f"  {inp.label:34} {w['median']:>9.3f} "
                      f"{w['median'] / statistics.median(inp.tool_times):>10.2f} "
                      f"{w['median'] / statistics.median(inp.floor_times):>8.2f} "
                      f"{w['calls']['total'] / inp.bytes:>10.3f}  "
                      f"{'same bytes' if w['same'] else 'DIFFERENT'}"
                      f"{'' if w['console'] else ', console differs'}; "
                      + ", ".join(f"{name} {n}" for name, n in most_frequent(w["calls"], 4)))
    else:
        print(f"Windows program under Wine: skipped ({args.wine_skip}).")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--build-type", default="RelWithDebInfo")
    parser.add_argument("--src", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--search-runs", type=int, default=3)
    parser.add_argument("--search-mib", type=int, default=16)
    parser.add_argument("--groups", type=int, default=60000)
    parser.add_argument("--wine-exe", default="")
    parser.add_argument("--wine-skip", default="")
    parser.add_argument("--wine-prefix", default="")
    parser.add_argument("--wine-version", default="")
    parser.add_argument("--tvcmelody-before", default="")
    parser.add_argument("--tvcmelody-before-rev", default="")
    parser.add_argument("--tvcmelody-only", action="store_true")
    args = parser.parse_args()
    sys.stdout.reconfigure(line_buffering=True)

    bench = Bench(args)
    try:
        melody_figures = tvcmelody_figures(bench, args)
        if args.tvcmelody_only:
            print_tvcmelody(melody_figures, args)
            return
        inputs = bench.inputs()
        for inp in inputs:
            runs = args.search_runs if inp.search else args.runs
            note(f"{inp.label}: check run, {runs} timed pairs, strace, valgrind")
            bench.check(inp)
            bench.time_pairs(inp, runs)
            bench.count_calls(inp)
            bench.count_heap(inp)
        if args.wine_exe:
            bench.wine(inputs, args.runs)
        print_figures(bench, inputs, args)
        print_tvcmelody(melody_figures, args)
        print(f"(all of this took {time.monotonic() - STARTED:.0f} s)")
    finally:
        shutil.rmtree(bench.work, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Comparison benchmark: zentrel-inspect --diff on two large indexes, its time against the rows and its
memory against the two indexes.

    python3 bench/diff_benchmark.py [--entries 100000,1000000] [--rounds 3]

Builds the test preset, writes synthetic caches under build/bench-diff/, and for each size times, with
GNU time (wall clock and peak resident memory):
- the summary of each file alone (zentrel-inspect FILE), which holds that file's index and nothing more:
  their peaks, less the peak of a run on an empty index (the program and its buffers), are what each
  index takes in memory;
- --diff of a cache against its own extraction, whose save removed and shortened the rows inside the grown
  area (--inside 1), as text and as JSON;
- --diff of a cache against itself;
- --diff of two caches whose names are all empty (every row past the first pass);
- --diff of two caches of different seeds (nothing alike: every row added or removed).
Prints a table with the time per million rows and the memory beyond the two indexes. Uses only the
standard library; needs GNU time (apt-get install time).
"""

import argparse
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "test"
WORK = ROOT / "build" / "bench-diff"
TOOL = BUILD / "hdr" / "zentrel-hdr"
INSPECT = BUILD / "inspect" / "zentrel-inspect"
GENERATOR = BUILD / "bench" / "make-synthetic-cache"
MIB = 1 << 20


def measure(arguments, rounds):
    """The median wall time in seconds and the largest peak resident memory in bytes of `rounds` runs."""
    times, peaks = [], []
    for _ in range(rounds):
        result = subprocess.run(["/usr/bin/time", "-f", "%e %M", *map(str, arguments)], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)
        if result.returncode not in (0, 1):
            sys.exit(f"{arguments}: exit status {result.returncode}: {result.stderr}")
        wall, peak = result.stderr.strip().splitlines()[-1].split()
        times.append(float(wall))
        peaks.append(int(peak) * 1024)
    return statistics.median(times), max(peaks)


def make(name, entries, *options):
    path = WORK / name
    if not path.exists():
        subprocess.run([GENERATOR, path, str(entries), *options], check=True, capture_output=True)
    return path


def extract(cache):
    output = cache.with_suffix(".hdr")
    if not output.exists():
        subprocess.run([TOOL, cache, output], check=True, capture_output=True)
    return output


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--entries", default="100000,1000000")
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    subprocess.run(["cmake", "--workflow", "--preset", "test"], cwd=ROOT, check=True, capture_output=True)
    WORK.mkdir(parents=True, exist_ok=True)

    empty = make("empty.zcache", 0)
    _, baseline = measure([INSPECT, empty], options.rounds)
    print(f"program alone (summary of an empty index): {baseline / MIB:.1f} MiB")
    print(f"{'entries':>9}  {'comparison':<34} {'wall':>7} {'s/M rows':>8} {'peak':>9} {'indexes':>9} {'beyond':>8}")
    for entries in map(int, options.entries.split(",")):
        cache = make(f"cache-{entries}.zcache", entries, "--extents", str(entries // 10), "--inside", "1")
        saved = extract(cache)
        other = make(f"other-{entries}.zcache", entries, "--extents", str(entries // 10), "--seed", "7")
        nameless = make(f"nameless-{entries}.zcache", entries, "--name-units", "1-1", "--inside", "1")
        nameless_saved = extract(nameless)
        index_bytes = {}
        for path in (cache, saved, other, nameless, nameless_saved):
            _, peak = measure([INSPECT, path], options.rounds)
            index_bytes[path] = peak - baseline
        cases = [
            ("cache and its extraction, text", [cache, saved], []),
            ("cache and its extraction, JSON", [cache, saved], ["--json"]),
            ("cache and itself", [cache, cache], []),
            ("nameless cache and its extraction", [nameless, nameless_saved], []),
            ("two caches of other seeds", [cache, other], []),
        ]
        for what, files, extra in cases:
            wall, peak = measure([INSPECT, "--diff", *extra, *files], options.rounds)
            indexes = sum(index_bytes[path] for path in files)
            rows = 2 * entries
            print(f"{entries:>9,}  {what:<34} {wall:>6.2f}s {wall / rows * 1e6:>8.2f} {peak / MIB:>7.1f}Mi "
                  f"{indexes / MIB:>7.1f}Mi {(peak - indexes) / MIB:>6.1f}Mi")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Page benchmark: zentrel-inspect --html on a cache of a million entries, against --csv, and in a browser.

    python3 bench/page_benchmark.py [--entries 1000000] [--rounds 5]

Builds the test preset's tree (which has the synthetic-cache generator) and writes a synthetic cache of
ENTRIES entries to build/bench/page/. Then, in alternating runs (each round swapping who goes first, the
first round only warming up), times

  - zentrel-inspect --csv, its table written to a file, and
  - zentrel-inspect --html, its page written to a file,

and compares the sizes of what they wrote. Then loads the page from file:// in headless Chromium
(bench/page_load.mjs, with the puppeteer-core that .ci/run installs in build/browser) and reports when
the map and the first rows were drawn, counted from the start of the navigation, and how long the filter
takes to answer over every name for a few patterns, from the input to the rows drawn again.

Targets: the page at most the size of the CSV; written within 1.5 x the CSV's time; drawn within 2 s of
loading; a filter answered within 0.5 s. Prints the figures and the verdicts; exits 1 when one is missed.
Needs chromium (apt-get install chromium) and node. Uses only the standard library.
"""

import argparse
import json
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "test"
WORK = ROOT / "build" / "bench" / "page"
INSPECT = BUILD / "inspect" / "zentrel-inspect"
GENERATOR = BUILD / "bench" / "make-synthetic-cache"
MODULES = ROOT / "build" / "browser" / "node_modules"
PATTERNS = ["*.jpg", "a*b*c", "[a-c]?x*", "*/?????", "*a?b*[0-9]*"]

SIZE_RATIO_LIMIT = 1.0
TIME_RATIO_LIMIT = 1.5
DRAWN_LIMIT_MS = 2000
FILTER_LIMIT_MS = 500


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def timed(command, output):
    """Wall seconds of one run of `command`, standard output to `output` when it is given."""
    start = time.perf_counter()
    if output is None:
        run(command, stdout=subprocess.DEVNULL)
    else:
        with open(output, "wb") as sink:
            run(command, stdout=sink)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--entries", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=5)
    arguments = parser.parse_args()

    run(["cmake", "--preset", "test"], cwd=ROOT, stdout=subprocess.DEVNULL)
    run(["cmake", "--build", "--preset", "test"], cwd=ROOT, stdout=subprocess.DEVNULL)
    WORK.mkdir(parents=True, exist_ok=True)
    cache = WORK / "cache.zcache"
    csv = WORK / "cache.csv"
    page = WORK / "cache.html"
    run([str(GENERATOR), str(cache), str(arguments.entries)], stdout=subprocess.DEVNULL)

    commands = {
        "csv": ([str(INSPECT), "--csv", str(cache)], csv),
        "html": ([str(INSPECT), "--html", str(page), str(cache)], None),
    }
    times = {name: [] for name in commands}
    for round_number in range(arguments.rounds + 1):
        order = ["csv", "html"] if round_number % 2 else ["html", "csv"]
        for name in order:
            if name == "html":
                page.unlink(missing_ok=True)
            wall = timed(*commands[name])
            if round_number > 0:
                times[name].append(wall)
    csv_time = statistics.median(times["csv"])
    html_time = statistics.median(times["html"])
    csv_bytes = csv.stat().st_size
    page_bytes = page.stat().st_size

    loaded = json.loads(
        run(["node", str(ROOT / "bench" / "page_load.mjs"), str(MODULES), str(page), *PATTERNS],
            capture_output=True, text=True).stdout)

    verdicts = []

    def verdict(label, value, limit, shown):
        met = value <= limit
        verdicts.append(met)
        print(f"  {label:<38} {shown:<28} {'met' if met else 'MISSED'}")

    print(f"zentrel-inspect --html, {arguments.entries:,} entries, median of {arguments.rounds} rounds")
    print(f"  {'--csv':<38} {csv_bytes:,} bytes in {csv_time:.2f} s")
    print(f"  {'--html':<38} {page_bytes:,} bytes in {html_time:.2f} s")
    verdict("page size / CSV size (<= 1.0)", page_bytes / csv_bytes, SIZE_RATIO_LIMIT, f"{page_bytes / csv_bytes:.2f}")
    verdict("page time / CSV time (<= 1.5)", html_time / csv_time, TIME_RATIO_LIMIT, f"{html_time / csv_time:.2f}")
    verdict("map and first rows drawn (<= 2000 ms)", loaded["drawnMs"], DRAWN_LIMIT_MS, f"{loaded['drawnMs']:.0f} ms")
    print(f"  {'every row read, the filter ready':<38} {loaded['readyMs']:.0f} ms")
    for filtered in loaded["filters"]:
        verdict(f"filter {filtered['pattern']!r} (<= 500 ms)", filtered["ms"], FILTER_LIMIT_MS,
                f"{filtered['ms']:.0f} ms, {filtered['shown']}")
    return 0 if all(verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())

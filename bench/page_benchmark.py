#!/usr/bin/env python3
"""Page benchmark: zentrel-inspect --html, --tree and --diff --html on a million entries, against --csv and the extraction, and in a browser.

    python3 bench/page_benchmark.py [--entries 1000000] [--rounds 5] [--only page|diff]

Builds the test preset's tree (which has the synthetic-cache generator) and writes a synthetic cache of
ENTRIES entries to build/bench/page/. Then, in alternating runs (each round swapping who goes first, the
first round only warming up), times

  - zentrel-inspect --csv, its table written to a file, and
  - zentrel-inspect --html, its page written to a file,

and compares the sizes of what they wrote. Then loads the page from file:// in headless Chromium
(bench/page_load.mjs, with the puppeteer-core that .ci/run installs in build/browser) and reports when
the map and the first rows were drawn, when a pattern typed as soon as they were was answered (on the rows
that had arrived by then), and when every row was read, counted from the start of the navigation, and how
long the filter
takes to answer over every name for a few patterns, from the input to the rows drawn again.

Then the folders: zentrel-inspect --tree and --tree --json against --csv, in alternating rounds as well.
Then the findings case: the same cache with a mebibyte of data after its index, so that every row is
checked against the file's end and most are past it (about 1.3 findings an entry); its page against the
first one's, which has few findings, in size (the findings' rows counted from the page's data) and in the
time to load.

Then the page of a comparison (--only diff runs this part alone): a cache whose save removes and shortens
the rows inside its grown area (--inside 1) against its extraction, and the same cache against one with
every entry moved (make-synthetic-cache --shift), each zentrel-inspect --diff --html in alternating rounds
with zentrel-hdr extracting the cache to a new output, with GNU time: wall, CPU (user and system) and peak
memory, against the two indexes (each the peak of a summary of that file less that of an empty index);
and the page of the moved entries in the browser.

Targets: the page at most the size of the CSV; written within 1.5 x the CSV's time; drawn within 2 s of
loading; a filter answered within 0.5 s; the page with its findings within 1.2 x the size of the page
without them plus the findings' rows, and loaded within 1.5 x its time. Prints the figures and the
verdicts; exits 1 when one is missed.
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
FINDINGS_SIZE_LIMIT = 1.2
FINDINGS_LOAD_LIMIT = 1.5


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


def alternating(commands, rounds):
    """Medians of the wall times of `commands` (name: (command, output)), run in alternating order."""
    names = list(commands)
    times = {name: [] for name in names}
    for round_number in range(rounds + 1):
        order = names[round_number % len(names):] + names[:round_number % len(names)]
        for name in order:
            wall = timed(*commands[name])
            if round_number > 0:
                times[name].append(wall)
    return {name: statistics.median(values) for name, values in times.items()}


DIFF_WALL_LIMIT = 1.5
DIFF_CPU_LIMIT = 2.5
DIFF_MEMORY_SLACK = 16 << 20
TOOL = BUILD / "hdr" / "zentrel-hdr"


def gnu_timed(command):
    """Wall seconds, CPU seconds (user and system) and peak resident bytes of one run, through GNU time."""
    result = subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M", *map(str, command)], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode not in (0, 1):
        sys.exit(f"{command}: exit status {result.returncode}: {result.stderr}")
    wall, user, system, peak = result.stderr.strip().splitlines()[-1].split()
    return float(wall), float(user) + float(system), int(peak) * 1024


def load_average():
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


def diff_page_case(entries, rounds, verdict):
    """The page of a comparison at `entries` rows against the extraction, in alternating rounds."""
    cache = WORK / "diff-cache.zcache"
    moved = WORK / "diff-moved.zcache"
    extraction = WORK / "diff-cache.hdr"
    empty = WORK / "diff-empty.zcache"
    run([str(GENERATOR), str(cache), str(entries), "--extents", str(entries // 10), "--inside", "1"],
        stdout=subprocess.DEVNULL)
    run([str(GENERATOR), str(moved), str(entries), "--extents", str(entries // 10), "--inside", "1", "--shift", "64"],
        stdout=subprocess.DEVNULL)
    run([str(GENERATOR), str(empty), "0"], stdout=subprocess.DEVNULL)
    extraction.unlink(missing_ok=True)
    run([str(TOOL), str(cache), str(extraction)], stdout=subprocess.DEVNULL)
    baseline = gnu_timed([INSPECT, empty])[2]
    index_bytes = {path: gnu_timed([INSPECT, path])[2] - baseline for path in (cache, moved, extraction)}
    fresh = WORK / "diff-fresh.hdr"
    commands = {
        "extraction": [TOOL, cache, fresh],
        "against its extraction": [INSPECT, "--diff", "--html", WORK / "diff-extraction.html", cache, extraction],
        "every entry moved": [INSPECT, "--diff", "--html", WORK / "diff-moved.html", cache, moved],
    }
    figures = {name: [] for name in commands}
    load_before = load_average()
    for round_number in range(rounds + 1):
        names = list(commands)
        order = names[round_number % len(names):] + names[:round_number % len(names)]
        for name in order:
            fresh.unlink(missing_ok=True)
            measured = gnu_timed(commands[name])
            if round_number > 0:
                figures[name].append(measured)
    load_after = load_average()
    median = {name: (statistics.median(f[0] for f in values), statistics.median(f[1] for f in values),
                     max(f[2] for f in values)) for name, values in figures.items()}
    wall, cpu, _ = median["extraction"]
    print(f"zentrel-inspect --diff --html, {entries:,} entries, median of {rounds} rounds "
          f"(load {load_before} before, {load_after} after)")
    print(f"  {'extraction (zentrel-hdr, new output)':<38} {wall:.2f} s wall, {cpu:.2f} s CPU")
    for name, other in (("against its extraction", extraction), ("every entry moved", moved)):
        page_wall, page_cpu, peak = median[name]
        indexes = index_bytes[cache] + index_bytes[other]
        page = commands[name][3]
        print(f"  {name:<38} {page_wall:.2f} s wall, {page_cpu:.2f} s CPU, peak {peak / (1 << 20):.1f} MiB "
              f"(indexes {indexes / (1 << 20):.1f} MiB), page {page.stat().st_size:,} bytes")
        verdict(f"  wall / extraction's (<= {DIFF_WALL_LIMIT})", page_wall / wall, DIFF_WALL_LIMIT,
                f"{page_wall / wall:.2f}")
        verdict(f"  CPU / extraction's (<= {DIFF_CPU_LIMIT})", page_cpu / cpu, DIFF_CPU_LIMIT, f"{page_cpu / cpu:.2f}")
        verdict("  peak - indexes (<= 16 MiB)", peak - indexes, DIFF_MEMORY_SLACK,
                f"{(peak - indexes) / (1 << 20):.1f} MiB")
    loaded = load(commands["every entry moved"][3])
    print(f"  {'every entry moved, in the browser':<38} map and summary drawn {loaded['drawnMs']:.0f} ms, "
          f"first response {loaded['firstResponseMs']:.0f} ms, every row read {loaded['readyMs']:.0f} ms")
    for filtered in loaded["filters"]:
        verdict(f"  filter {filtered['pattern']!r} (<= 500 ms)", filtered["ms"], FILTER_LIMIT_MS,
                f"{filtered['ms']:.0f} ms, {filtered['shown']}")
    fresh.unlink(missing_ok=True)


def findings_bytes(page):
    """The bytes of the findings' data in a page and how many findings it holds."""
    text = page.read_text(encoding="utf-8")
    start = text.index('id="zentrel-rows"')
    rows = json.loads(text[text.index(">", start) + 1:text.index("</script>", start)])
    findings = rows["findings"]
    return len(json.dumps(findings, separators=(",", ":"), ensure_ascii=False).encode()), sum(
        group["count"] for group in findings["groups"])


def load(page):
    return json.loads(run(["node", str(ROOT / "bench" / "page_load.mjs"), str(MODULES), str(page), *PATTERNS],
                          capture_output=True, text=True).stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--entries", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", choices=["page", "diff"], help="the page of one cache alone, or of a comparison")
    arguments = parser.parse_args()

    run(["cmake", "--preset", "test"], cwd=ROOT, stdout=subprocess.DEVNULL)
    run(["cmake", "--build", "--preset", "test"], cwd=ROOT, stdout=subprocess.DEVNULL)
    WORK.mkdir(parents=True, exist_ok=True)
    verdicts = []

    def verdict(label, value, limit, shown):
        met = value <= limit
        verdicts.append(met)
        print(f"  {label:<38} {shown:<28} {'met' if met else 'MISSED'}")

    if arguments.only != "page":
        diff_page_case(arguments.entries, arguments.rounds, verdict)
        if arguments.only == "diff":
            return 0 if all(verdicts) else 1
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

    loaded = load(page)

    tree_times = alternating({
        "csv": ([str(INSPECT), "--csv", str(cache)], csv),
        "tree": ([str(INSPECT), "--tree", str(cache)], WORK / "cache.tree"),
        "tree --json": ([str(INSPECT), "--tree", "--json", str(cache)], WORK / "cache.tree.json"),
    }, arguments.rounds)

    with_findings = WORK / "findings.zcache"
    findings_page = WORK / "findings.html"
    run([str(GENERATOR), str(with_findings), str(arguments.entries), "--trailing", str(1 << 20)],
        stdout=subprocess.DEVNULL)
    run([str(INSPECT), "--html", str(findings_page), str(with_findings)])
    findings_loaded = load(findings_page)
    rows_bytes, finding_count = findings_bytes(findings_page)
    base_rows_bytes, base_count = findings_bytes(page)
    findings_page_bytes = findings_page.stat().st_size
    without_findings = page_bytes - base_rows_bytes

    print(f"zentrel-inspect --html, {arguments.entries:,} entries, median of {arguments.rounds} rounds")
    print(f"  {'--csv':<38} {csv_bytes:,} bytes in {csv_time:.2f} s")
    print(f"  {'--html':<38} {page_bytes:,} bytes in {html_time:.2f} s")
    verdict("page size / CSV size (<= 1.0)", page_bytes / csv_bytes, SIZE_RATIO_LIMIT, f"{page_bytes / csv_bytes:.2f}")
    verdict("page time / CSV time (<= 1.5)", html_time / csv_time, TIME_RATIO_LIMIT, f"{html_time / csv_time:.2f}")
    verdict("map and first rows drawn (<= 2000 ms)", loaded["drawnMs"], DRAWN_LIMIT_MS, f"{loaded['drawnMs']:.0f} ms")
    print(f"  {'first response (a filter typed at once)':<38} {loaded['firstResponseMs']:.0f} ms")
    print(f"  {'every row read, the filter ready':<38} {loaded['readyMs']:.0f} ms")
    print(f"  {'the folders drawn':<38} {loaded['foldersMs']:.0f} ms")
    for filtered in loaded["filters"]:
        verdict(f"filter {filtered['pattern']!r} (<= 500 ms)", filtered["ms"], FILTER_LIMIT_MS,
                f"{filtered['ms']:.0f} ms, {filtered['shown']}")

    print(f"zentrel-inspect --tree, {arguments.entries:,} entries, median of {arguments.rounds} rounds")
    print(f"  {'--csv':<38} {tree_times['csv']:.2f} s")
    for name in ("tree", "tree --json"):
        print(f"  {'--' + name:<38} {tree_times[name]:.2f} s, {tree_times[name] / tree_times['csv']:.2f} x --csv")

    print(f"the findings case: {finding_count:,} findings (the first page {base_count:,})")
    size_ratio = findings_page_bytes / (without_findings + rows_bytes)
    print(f"  {'page with the findings':<38} {findings_page_bytes:,} bytes, the findings' rows {rows_bytes:,}")
    print(f"  {'page without them':<38} {without_findings:,} bytes")
    verdict("size / (without + rows) (<= 1.2)", size_ratio, FINDINGS_SIZE_LIMIT, f"{size_ratio:.2f}")
    load_ratio = findings_loaded["readyMs"] / loaded["readyMs"]
    verdict("ready / ready without (<= 1.5)", load_ratio, FINDINGS_LOAD_LIMIT,
            f"{findings_loaded['readyMs']:.0f} ms, {load_ratio:.2f} x")
    return 0 if all(verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())

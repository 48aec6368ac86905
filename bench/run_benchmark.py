#!/usr/bin/env python3
"""Extraction benchmark: zentrel-hdr against copying the same bytes with dd.

    python3 bench/run_benchmark.py [--entries 10000,100000,1000000,3000000] [--rounds 11]

Builds the test preset, writes synthetic caches under build/bench/, and for each size measures
extraction against `dd bs=512K` copying as many bytes from the same cache to the same directory, in
alternating runs; the tool's peak resident memory against the index size; and a save whose growth trims
every entry. Also replays the tool's own file calls with nothing between them (file-call-floor), the
least any extraction making those calls can cost. Prints a table and the targets' verdicts, and writes build/bench/results.csv and
build/bench/results.png. Needs hyperfine, GNU time and gnuplot (apt-get install hyperfine time
gnuplot-nox). Uses only the standard library.
"""

import argparse
import csv
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "test"
WORK = ROOT / "build" / "bench"
TOOL = BUILD / "tool" / "zentrel-hdr"
GENERATOR = BUILD / "bench" / "make-synthetic-cache"
FLOOR = BUILD / "bench" / "file-call-floor"

NAME_UNITS = "20-120"
TRAILING_BYTES = 1 << 20
MIB = 1 << 20

# The targets: extraction within 1.5 x dd (from 1,000,000 entries on), peak memory within 1.5 x the index
# plus 8 MiB, and the largest case within 3.5 x the 1,000,000 case.
TIME_RATIO_LIMIT = 1.5
TIME_RATIO_FROM_ENTRIES = 1_000_000
MEMORY_FACTOR = 1.5
MEMORY_ALLOWANCE = 8 * MIB
LINEAR_BASE, LINEAR_TOP, LINEAR_LIMIT = 1_000_000, 3_000_000, 3.5


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def require_tools():
    missing = [tool for tool in ("hyperfine", "dd", "gnuplot") if shutil.which(tool) is None]
    if not Path("/usr/bin/time").exists():
        missing.append("/usr/bin/time")
    if missing:
        sys.exit(f"missing {', '.join(missing)}: apt-get install hyperfine time gnuplot-nox")


def generate(path, entries, inside_percent):
    output = run([str(GENERATOR), str(path), str(entries), "--extents", str(entries // 10),
                  "--name-units", NAME_UNITS, "--inside", str(inside_percent),
                  "--trailing", str(TRAILING_BYTES)], capture_output=True, text=True).stdout
    run(["sync"])  # so that writing the cache back does not overlap the measurements
    figures = dict(line.split() for line in output.splitlines())
    return int(figures["index_bytes"])


def hyperfine(commands, runs, prepare):
    """Each command's runs as (wall, cpu) seconds; with one run each, cpu is that run's user + system."""
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        # Its warnings about outliers are noise here: the medians are what count.
        run(["hyperfine", "--shell=none", "--style", "none", "--runs", str(runs), "--prepare", prepare,
             "--export-json", report.name, *commands], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        results = json.load(open(report.name))["results"]
    return [(result["times"], result["user"] + result["system"]) for result in results]


def alternating(tool, copy, floor, rounds, prepare):
    """Medians of wall and CPU time of the tool and of dd, run in turn, each round swapping who goes first;
    and of the tool's file calls replayed alone (`floor`, which times itself), once a round."""
    figures = {tool: ([], []), copy: ([], []), floor: ([], [])}
    for round_number in range(rounds + 1):
        order = [tool, copy] if round_number % 2 else [copy, tool]
        measured = list(zip(order, hyperfine(order, 1, prepare)))
        replay = dict(line.split() for line in run(floor.split(), capture_output=True, text=True).stdout.splitlines())
        measured.append((floor, ([float(replay["wall_s"])], float(replay["cpu_s"]))))
        if round_number == 0:
            continue  # warms the page cache and the binaries
        for command, (times, cpu) in measured:
            figures[command][0].append(times[0])
            figures[command][1].append(cpu)
    return {command: (statistics.median(wall), statistics.median(cpu)) for command, (wall, cpu) in figures.items()}


def same_tables(cache, output, index_bytes):
    """Whether the output holds the cache's tables byte for byte (its header is refreshed by the save)."""
    piece = 16 * MIB
    with open(cache, "rb") as a, open(output, "rb") as b:
        a.seek(132)
        b.seek(132)
        left = index_bytes - 132
        while left > 0:
            count = min(piece, left)
            if a.read(count) != b.read(count):
                return False
            left -= count
    return True


def peak_memory(command, runs=3):
    """The largest peak resident set of `runs` runs, in bytes."""
    peaks = []
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as report:
        for _ in range(runs):
            run(["/usr/bin/time", "-f", "%M", "-o", report.name, *command], stdout=subprocess.DEVNULL)
            report.seek(0)
            peaks.append(int(report.read().split()[-1]) * 1024)
    return max(peaks)


def measure(entries, rounds):
    cache = WORK / f"cache-{entries}.zcache"
    trim_cache = WORK / f"cache-{entries}-trim.zcache"
    tool_output = WORK / "tool-output.hdr"
    copy_output = WORK / "dd-output.bin"
    prepare = f"rm -f {tool_output} {copy_output}"

    index_bytes = generate(cache, entries, inside_percent=0)
    run([str(TOOL), str(cache), str(tool_output)], stdout=subprocess.DEVNULL)
    copied_bytes = tool_output.stat().st_size  # the index padded to a sector, as the tool writes it
    # No row lies inside the grown area, so every table must come through unchanged.
    if not same_tables(cache, tool_output, index_bytes):
        sys.exit(f"{entries:,} entries: the extracted tables differ from the cache's")
    tool = f"{TOOL} {cache} {tool_output}"
    copy = f"dd if={cache} of={copy_output} bs=512K iflag=count_bytes count={copied_bytes} status=none"
    floor = f"{FLOOR} {cache} {tool_output}"
    times = alternating(tool, copy, floor, rounds, prepare)
    memory = peak_memory([str(TOOL), str(cache), str(tool_output)])
    cache.unlink()

    generate(trim_cache, entries, inside_percent=100)
    (trim_wall, trim_cpu), = hyperfine([f"{TOOL} {trim_cache} {tool_output}"], max(rounds, 3), prepare)
    trim_cache.unlink()
    for leftover in (tool_output, copy_output):
        leftover.unlink(missing_ok=True)

    tool_wall, tool_cpu = times[tool]
    copy_wall, copy_cpu = times[copy]
    floor_wall, floor_cpu = times[floor]
    return {
        "entries": entries,
        "index_bytes": index_bytes,
        "copied_bytes": copied_bytes,
        "tool_wall_s": tool_wall,
        "dd_wall_s": copy_wall,
        "wall_ratio": tool_wall / copy_wall,
        "tool_cpu_s": tool_cpu,
        "dd_cpu_s": copy_cpu,
        "cpu_ratio": tool_cpu / copy_cpu if copy_cpu > 0 else float("inf"),
        "calls_only_wall_s": floor_wall,
        "calls_only_cpu_s": floor_cpu,
        "peak_rss_bytes": memory,
        "memory_limit_bytes": int(MEMORY_FACTOR * index_bytes + MEMORY_ALLOWANCE),
        "trim_save_wall_s": statistics.median(trim_wall),
        "trim_save_cpu_s": trim_cpu,
    }


def print_table(rows):
    header = ("entries", "index MiB", "tool wall ms", "dd wall ms", "wall x", "tool CPU ms", "dd CPU ms", "CPU x",
              "calls-only ms", "calls-only x", "peak RSS MiB", "limit MiB", "trim save ms")
    lines = [header]
    for row in rows:
        lines.append((f"{row['entries']:,}", f"{row['index_bytes'] / MIB:.1f}",
                      f"{row['tool_wall_s'] * 1e3:.1f}", f"{row['dd_wall_s'] * 1e3:.1f}", f"{row['wall_ratio']:.2f}",
                      f"{row['tool_cpu_s'] * 1e3:.1f}", f"{row['dd_cpu_s'] * 1e3:.1f}", f"{row['cpu_ratio']:.2f}",
                      f"{row['calls_only_wall_s'] * 1e3:.1f}", f"{row['calls_only_wall_s'] / row['dd_wall_s']:.2f}",
                      f"{row['peak_rss_bytes'] / MIB:.1f}", f"{row['memory_limit_bytes'] / MIB:.1f}",
                      f"{row['trim_save_wall_s'] * 1e3:.1f}"))
    widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
    for line in lines:
        print("  ".join(cell.rjust(width) for cell, width in zip(line, widths)))


def verdicts(rows):
    """One line per target: what was measured against what was asked."""
    out = []
    for row in rows:
        if row["entries"] >= TIME_RATIO_FROM_ENTRIES:
            for kind in ("wall", "cpu"):
                ratio = row[f"{kind}_ratio"]
                out.append((ratio <= TIME_RATIO_LIMIT,
                            f"{row['entries']:,} entries: {kind} time {ratio:.2f} x dd (target {TIME_RATIO_LIMIT})"))
        used, limit = row["peak_rss_bytes"], row["memory_limit_bytes"]
        out.append((used <= limit, f"{row['entries']:,} entries: peak memory {used / MIB:.1f} MiB, "
                                   f"{used / limit:.2f} of the limit {limit / MIB:.1f} MiB"))
    by_entries = {row["entries"]: row for row in rows}
    if LINEAR_BASE in by_entries and LINEAR_TOP in by_entries:
        base, top = by_entries[LINEAR_BASE], by_entries[LINEAR_TOP]
        for figure, label in (("tool_wall_s", "extraction wall"), ("tool_cpu_s", "extraction CPU"),
                              ("trim_save_wall_s", "full-trim save wall")):
            growth = top[figure] / base[figure]
            out.append((growth <= LINEAR_LIMIT, f"{label}: {LINEAR_TOP:,} entries take {growth:.2f} x "
                                                f"{LINEAR_BASE:,} (target {LINEAR_LIMIT})"))
    return out


def write_csv(rows, path):
    with open(path, "w", newline="") as out:
        writer = csv.DictWriter(out, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)


def plot(csv_path, png_path):
    script = f"""
set terminal pngcairo size 1200,500 font ",10"
set output "{png_path}"
set datafile separator ","
set key autotitle columnhead top left
set logscale xy
set xrange [5000:6000000]
set grid
set xlabel "entries"
set multiplot layout 1,2
set title "time"
set ylabel "seconds"
plot "{csv_path}" using 1:4 with linespoints title "zentrel-hdr wall", \
     "" using 1:5 with linespoints title "dd wall", \
     "" using 1:7 with linespoints title "zentrel-hdr CPU", \
     "" using 1:8 with linespoints title "dd CPU", \
     "" using 1:10 with linespoints title "its file calls alone, wall", \
     "" using 1:14 with linespoints title "full-trim save wall"
set title "memory"
set ylabel "MiB"
plot "{csv_path}" using 1:($12/1048576) with linespoints title "zentrel-hdr peak resident", \
     "" using 1:($2/1048576) with linespoints title "index size", \
     "" using 1:($13/1048576) with linespoints title "limit (1.5 x index + 8 MiB)"
unset multiplot
"""
    run(["gnuplot"], input=script, text=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--entries", default="10000,100000,1000000,3000000",
                        help="comma-separated cache sizes in entries")
    parser.add_argument("--rounds", type=int, default=11, help="alternating rounds per size")
    parser.add_argument("--no-build", action="store_true", help="use the build in build/test as it is")
    arguments = parser.parse_args()
    require_tools()
    if not arguments.no_build:
        # The test preset's tree has the benchmark programs (the release preset builds the programs alone);
        # its tests are not run.
        run(["cmake", "--preset", "test"], cwd=ROOT, stdout=subprocess.DEVNULL)
        run(["cmake", "--build", "--preset", "test"], cwd=ROOT, stdout=subprocess.DEVNULL)
    WORK.mkdir(parents=True, exist_ok=True)

    rows = []
    for entries in (int(count) for count in arguments.entries.split(",")):
        print(f"measuring {entries:,} entries ...", file=sys.stderr, flush=True)
        rows.append(measure(entries, arguments.rounds))

    csv_path, png_path = WORK / "results.csv", WORK / "results.png"
    write_csv(rows, csv_path)
    plot(csv_path, png_path)
    print_table(rows)
    print()
    for met, text in verdicts(rows):
        print(f"{'met   ' if met else 'MISSED'}  {text}")
    print(f"\nwritten: {csv_path.relative_to(ROOT)}, {png_path.relative_to(ROOT)}")


if __name__ == "__main__":
    main()

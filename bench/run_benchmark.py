#!/usr/bin/env python3
"""Extraction benchmark: zentrel-hdr against the in-memory floor and dd, all flushing as the tool does.

    python3 bench/run_benchmark.py [--entries 10000,100000,1000000,3000000] [--rounds 11] [--static-variants]
    python3 bench/run_benchmark.py --quick        # the whole table at 1,000,000 entries, in minutes
    python3 bench/run_benchmark.py --sample-packages   # the sample alone, also by the packages' programs

Builds the test preset, writes synthetic caches under build/bench/, and for each size runs, in
alternating order within each round:
- the tool, extracting the cache's index to a new output;
- the tool, extracting it over an earlier extraction of the same cache, as an everyday re-run does: the
  earlier output is checked, then written over;
- the in-memory floor (bench/in_memory_floor.cc): the same index bytes read into fresh memory in 512 KiB
  reads and written out in 512 KiB writes, with the tool's flushes (fdatasync after the body, the first
  sector rewritten, fdatasync): the least any extraction that holds the index in memory can do;
- the same floor with `--large-pages`, its memory asked for as the tool asks for its tables (not a target:
  it shows what the tool's own work costs once the pages cost the same);
- `dd bs=512K conv=fdatasync`, copying as many bytes from the same cache to the same directory;
- zentrel-inspect's summary of the same cache.
At 100,000, 1,000,000 and 3,000,000 entries (--companion-entries) it also times the companions on the same
cache in alternating rounds, beside the extraction and `cat` of the cache (companions.py): every mode of
zentrel-inspect (the summary, --header, --plan, --check, --entries, --csv, --csv=exact, --ndjson,
--json --entries, --html, --tree, --tree --json, --diff against the cache's extraction and against the same
cache with every row moved) and zentrel-unpack -l and --json -l, with their peak memory. Then zentrel-unpack
extracting a million small entries (--small-entries) to a new folder and over an earlier extraction, against `tar -xf` of the
tree it wrote and, over it, `tar -xf` followed by `sync -f`, with its system calls an entry (strace); and the
sample against `cp` and `dd conv=fdatasync` (--static-variants adds builds of zentrel-hdr with the runtime
linked in statically; --sample-packages measures the sample alone, also with the zentrel-hdr of the .deb
and of the .tar.gz in build/packages/). The machine's load before and after is printed, as the machine may be shared.
Also replays the tool's own system file calls with nothing between them (file-call-floor); measures the
tool's peak resident memory against the index size, a save whose growth trims every entry, and two hostile
files: a header alone that claims four billion entries, and 200 MiB of table that claims as many. Prints a
table and the targets' verdicts, and writes build/bench/results.csv and build/bench/results.png. Needs
hyperfine, GNU time, gnuplot, tar and strace (apt-get install hyperfine time gnuplot-nox tar strace). Uses
only the standard library.
"""

import argparse
import csv
import json
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

import companions

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "test"
WORK = ROOT / "build" / "bench"
TOOL = BUILD / "hdr" / "zentrel-hdr"
INSPECT = BUILD / "inspect" / "zentrel-inspect"
GENERATOR = BUILD / "bench" / "make-synthetic-cache"
CALL_FLOOR = BUILD / "bench" / "file-call-floor"
MEMORY_FLOOR = BUILD / "bench" / "in-memory-floor"
UNPACK = BUILD / "unpack" / "zentrel-unpack"
SAMPLE = ROOT / "samples" / "sample.zcache"

NAME_UNITS = "20-120"
TRAILING_BYTES = 1 << 20
MIB = 1 << 20

# The targets. Extraction within 1.15 x the in-memory floor, wall and CPU, from 1,000,000 entries on, and
# the re-run over an earlier extraction within 1.15 x the extraction to a new output; the file calls alone
# within 1.2 x dd; peak memory within 1.05 x the index plus 8 MiB, and the 3,000,000 case
# within 3.3 x the 1,000,000 case; zentrel-inspect's summary of 1,000,000 entries within 1.3 x the
# extraction; a 200 MiB table claiming four billion rows within 1.05 x the file plus 16 MiB; a header
# alone claiming as many failing in under 10 ms and 16 MiB.
FLOOR_RATIO_LIMIT = 1.15
REPLACE_RATIO_LIMIT = 1.15
TIME_RATIO_FROM_ENTRIES = 1_000_000
CALLS_RATIO_LIMIT = 1.2
MEMORY_FACTOR = 1.05
MEMORY_ALLOWANCE = 8 * MIB
LINEAR_BASE, LINEAR_TOP, LINEAR_LIMIT = 1_000_000, 3_000_000, 3.3
INSPECT_ENTRIES, INSPECT_LIMIT = 1_000_000, 1.3
HOSTILE_TABLE_BYTES, HOSTILE_FACTOR, HOSTILE_ALLOWANCE = 200 * MIB, 1.05, 16 * MIB
HOSTILE_HEADER_SECONDS, HOSTILE_HEADER_MEMORY = 0.010, 16 * MIB


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def require_tools():
    missing = [tool for tool in ("hyperfine", "dd", "gnuplot", "tar", "strace") if shutil.which(tool) is None]
    if not Path("/usr/bin/time").exists():
        missing.append("/usr/bin/time")
    if missing:
        sys.exit(f"missing {', '.join(missing)}: apt-get install hyperfine time gnuplot-nox tar strace")


def generate(path, entries, inside_percent, *options):
    output = run([str(GENERATOR), str(path), str(entries), "--extents", str(entries // 10),
                  "--name-units", NAME_UNITS, "--inside", str(inside_percent),
                  "--trailing", str(TRAILING_BYTES), *options], capture_output=True, text=True).stdout
    run(["sync"])  # so that writing the cache back does not overlap the measurements
    figures = dict(line.split() for line in output.splitlines())
    return int(figures["index_bytes"])


def alternating(commands, floor, rounds, prepare):
    """Medians of wall and CPU time of `commands`, run one after another in each round, each round starting
    with the next one in turn; and of the tool's file calls replayed alone (`floor`, which times itself),
    once a round. The first round only warms the page cache and the binaries."""
    figures = {command: ([], []) for command in [*commands, floor]}
    for order, counts in companions.rounds_of(commands, rounds):
        measured = list(zip(order, companions.hyperfine(order, 1, prepare)))
        replay = dict(line.split() for line in run(floor.split(), capture_output=True, text=True).stdout.splitlines())
        measured.append((floor, ([float(replay["wall_s"])], float(replay["cpu_s"]))))
        if not counts:
            continue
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


def peak_memory(command, runs=3, expect_failure=False, earlier=None):
    """The largest peak resident set of `runs` runs, in bytes, each into a new output file (the command's
    last argument), as the timed runs write it, or over a copy of `earlier`."""
    peaks = []
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as report:
        for _ in range(runs):
            Path(command[-1]).unlink(missing_ok=True)
            if earlier is not None:
                shutil.copyfile(earlier, command[-1])
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *command], stdout=subprocess.DEVNULL,
                           check=not expect_failure)
            report.seek(0)
            peaks.append(int(report.read().split()[-1]) * 1024)
    return max(peaks)


def measure(entries, rounds, with_companions=True):
    cache = WORK / f"cache-{entries}.zcache"
    trim_cache = WORK / f"cache-{entries}-trim.zcache"
    tool_output = WORK / "tool-output.hdr"
    floor_output = WORK / "floor-output.bin"
    copy_output = WORK / "dd-output.bin"
    replaced_output = WORK / "replaced-output.hdr"
    earlier = WORK / "earlier.hdr"
    # Before every run: no outputs, but for the re-run's earlier extraction, written afresh.
    prepare_script = WORK / "prepare.sh"
    prepare_script.write_text(f"rm -f {tool_output} {floor_output} {copy_output}\ncp {earlier} {replaced_output}\n")
    prepare = f"sh {prepare_script}"

    index_bytes = generate(cache, entries, inside_percent=0)
    run([str(TOOL), str(cache), str(tool_output)], stdout=subprocess.DEVNULL)
    copied_bytes = tool_output.stat().st_size  # the index padded to a sector, as the tool writes it
    shutil.copyfile(tool_output, earlier)
    # No row lies inside the grown area, so every table must come through unchanged.
    if not same_tables(cache, tool_output, index_bytes):
        sys.exit(f"{entries:,} entries: the extracted tables differ from the cache's")
    tool = f"{TOOL} {cache} {tool_output}"
    replace = f"{TOOL} {cache} {replaced_output}"
    memory_floor = f"{MEMORY_FLOOR} {cache} {floor_output} {copied_bytes}"
    large_page_floor = f"{memory_floor} --large-pages"
    copy = (f"dd if={cache} of={copy_output} bs=512K iflag=count_bytes count={copied_bytes} conv=fdatasync "
            f"status=none")
    inspect = f"{INSPECT} {cache}"
    call_floor = f"{CALL_FLOOR} {cache} {tool_output}"
    times = alternating([tool, replace, memory_floor, large_page_floor, copy, inspect], call_floor, rounds, prepare)
    memory = peak_memory([str(TOOL), str(cache), str(tool_output)])
    replace_memory = peak_memory([str(TOOL), str(cache), str(replaced_output)], earlier=earlier)
    if replaced_output.read_bytes() != tool_output.read_bytes():
        sys.exit(f"{entries:,} entries: the re-run over an earlier extraction wrote another index")
    companion_rows = []
    if with_companions:
        # For --diff: the extraction, and the same cache with every entry and extent moved by 7 blocks.
        moved = WORK / f"cache-{entries}-moved.zcache"
        generate(moved, entries, 0, "--shift", "7")
        generate(WORK / "empty.zcache", 0, 0)
        companion_rows = companions.measure_companions(INSPECT, UNPACK, tool, cache, index_bytes, rounds, earlier,
                                                       moved, WORK / "page.html")
        moved.unlink()
    cache.unlink()

    generate(trim_cache, entries, inside_percent=100)
    (trim_wall, trim_cpu), = companions.hyperfine([f"{TOOL} {trim_cache} {tool_output}"], max(rounds, 3), prepare)
    trim_cache.unlink()
    for leftover in (tool_output, floor_output, copy_output, replaced_output, earlier, prepare_script):
        leftover.unlink(missing_ok=True)

    tool_wall, tool_cpu = times[tool]
    replace_wall, replace_cpu = times[replace]
    floor_wall, floor_cpu = times[memory_floor]
    large_wall, large_cpu = times[large_page_floor]
    copy_wall, copy_cpu = times[copy]
    calls_wall, calls_cpu = times[call_floor]
    inspect_wall, inspect_cpu = times[inspect]
    return {
        "entries": entries,
        "index_bytes": index_bytes,
        "copied_bytes": copied_bytes,
        "tool_wall_s": tool_wall,
        "floor_wall_s": floor_wall,
        "dd_wall_s": copy_wall,
        "large_page_floor_wall_s": large_wall,
        "floor_wall_ratio": tool_wall / floor_wall,
        "dd_wall_ratio": tool_wall / copy_wall,
        "tool_cpu_s": tool_cpu,
        "floor_cpu_s": floor_cpu,
        "dd_cpu_s": copy_cpu,
        "large_page_floor_cpu_s": large_cpu,
        "floor_cpu_ratio": tool_cpu / floor_cpu if floor_cpu > 0 else float("inf"),
        "dd_cpu_ratio": tool_cpu / copy_cpu if copy_cpu > 0 else float("inf"),
        "replace_wall_s": replace_wall,
        "replace_cpu_s": replace_cpu,
        "replace_wall_ratio": replace_wall / tool_wall,
        "replace_cpu_ratio": replace_cpu / tool_cpu if tool_cpu > 0 else float("inf"),
        "calls_only_wall_s": calls_wall,
        "calls_only_cpu_s": calls_cpu,
        "calls_only_dd_ratio": calls_wall / copy_wall,
        "inspect_wall_s": inspect_wall,
        "inspect_cpu_s": inspect_cpu,
        "inspect_ratio": inspect_wall / tool_wall,
        "peak_rss_bytes": memory,
        "replace_peak_rss_bytes": replace_memory,
        "memory_limit_bytes": int(MEMORY_FACTOR * index_bytes + MEMORY_ALLOWANCE),
        "trim_save_wall_s": statistics.median(trim_wall),
        "trim_save_cpu_s": trim_cpu,
    }, companion_rows


def hostile_header(path, table_bytes):
    """A current header that claims 4,294,967,295 entries, followed by `table_bytes` bytes of table."""
    header = bytearray(132)
    struct.pack_into("<IQIIII", header, 0, 0x10017, 1 << 40, 1 << 20, 4096, 0xFFFFFFFF, 0)
    with open(path, "wb") as out:
        out.write(header)
        piece = bytes(range(256)) * (MIB // 256)
        for _ in range(table_bytes // MIB):
            out.write(piece)
        out.write(piece[:table_bytes % MIB])
    return len(header) + table_bytes


def measure_hostile(rounds):
    """Wall time and peak memory of the tool failing on the two hostile files."""
    output = WORK / "hostile-output.hdr"
    rows = []
    for name, table_bytes in (("header alone", 0), ("200 MiB of table", HOSTILE_TABLE_BYTES)):
        path = WORK / "hostile.zcache"
        file_bytes = hostile_header(path, table_bytes)
        command = [str(TOOL), str(path), str(output)]
        # The tool fails, as it should: hyperfine is told to take its exit status as it comes.
        with tempfile.NamedTemporaryFile(suffix=".json") as report:
            run(["hyperfine", "--shell=none", "--style", "none", "--ignore-failure", "--warmup", "1",
                 "--runs", str(max(rounds, 5)), "--export-json", report.name, " ".join(command)],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wall = statistics.median(json.load(open(report.name))["results"][0]["times"])
        rows.append({"file": name, "file_bytes": file_bytes, "wall_s": wall,
                     "peak_rss_bytes": peak_memory(command, expect_failure=True)})
        path.unlink()
    output.unlink(missing_ok=True)
    return rows


def print_table(rows, hostile):
    header = ("entries", "index MiB", "tool wall ms", "floor wall ms", "dd wall ms", "x floor", "x dd",
              "tool CPU ms", "floor CPU ms", "dd CPU ms", "x floor", "x dd", "re-run wall ms", "x new",
              "re-run CPU ms", "x new", "calls-only ms", "x dd", "inspect ms", "x tool", "peak RSS MiB",
              "re-run RSS MiB", "limit MiB", "trim save ms")
    lines = [header]
    for row in rows:
        lines.append((f"{row['entries']:,}", f"{row['index_bytes'] / MIB:.1f}",
                      f"{row['tool_wall_s'] * 1e3:.1f}", f"{row['floor_wall_s'] * 1e3:.1f}",
                      f"{row['dd_wall_s'] * 1e3:.1f}", f"{row['floor_wall_ratio']:.2f}", f"{row['dd_wall_ratio']:.2f}",
                      f"{row['tool_cpu_s'] * 1e3:.1f}", f"{row['floor_cpu_s'] * 1e3:.1f}",
                      f"{row['dd_cpu_s'] * 1e3:.1f}", f"{row['floor_cpu_ratio']:.2f}", f"{row['dd_cpu_ratio']:.2f}",
                      f"{row['replace_wall_s'] * 1e3:.1f}", f"{row['replace_wall_ratio']:.2f}",
                      f"{row['replace_cpu_s'] * 1e3:.1f}", f"{row['replace_cpu_ratio']:.2f}",
                      f"{row['calls_only_wall_s'] * 1e3:.1f}", f"{row['calls_only_dd_ratio']:.2f}",
                      f"{row['inspect_wall_s'] * 1e3:.1f}", f"{row['inspect_ratio']:.2f}",
                      f"{row['peak_rss_bytes'] / MIB:.1f}", f"{row['replace_peak_rss_bytes'] / MIB:.1f}",
                      f"{row['memory_limit_bytes'] / MIB:.1f}",
                      f"{row['trim_save_wall_s'] * 1e3:.1f}"))
    widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
    for line in lines:
        print("  ".join(cell.rjust(width) for cell, width in zip(line, widths)))
    print()
    for row in hostile:
        print(f"hostile, {row['file']} claiming 4,294,967,295 entries ({row['file_bytes'] / MIB:.1f} MiB): "
              f"fails in {row['wall_s'] * 1e3:.1f} ms, peak RSS {row['peak_rss_bytes'] / MIB:.1f} MiB")


def large_page_notes(rows):
    """The tool against the floor whose memory asks for large pages as the tool's tables do: not a target,
    but what the tool's own work costs once the pages cost the same."""
    return [f"{row['entries']:,} entries: extraction {row['tool_wall_s'] / row['large_page_floor_wall_s']:.2f} x "
            f"the large-page floor's wall time, {row['tool_cpu_s'] / row['large_page_floor_cpu_s']:.2f} x its CPU "
            f"({row['large_page_floor_wall_s'] * 1e3:.1f} ms, {row['large_page_floor_cpu_s'] * 1e3:.1f} ms)"
            for row in rows if row["large_page_floor_cpu_s"] > 0]


def verdicts(rows, hostile):
    """One line per target: what was measured against what was asked."""
    out = []
    for row in rows:
        entries = f"{row['entries']:,} entries"
        if row["entries"] >= TIME_RATIO_FROM_ENTRIES:
            for kind in ("wall", "cpu"):
                ratio = row[f"floor_{kind}_ratio"]
                out.append((ratio <= FLOOR_RATIO_LIMIT,
                            f"{entries}: extraction {kind} {ratio:.2f} x the in-memory floor "
                            f"(target {FLOOR_RATIO_LIMIT}; {row[f'dd_{kind}_ratio']:.2f} x dd)"))
            for kind in ("wall", "cpu"):
                ratio = row[f"replace_{kind}_ratio"]
                out.append((ratio <= REPLACE_RATIO_LIMIT,
                            f"{entries}: the re-run over an earlier extraction, {kind} {ratio:.2f} x the "
                            f"extraction to a new output (target {REPLACE_RATIO_LIMIT})"))
            ratio = row["calls_only_dd_ratio"]
            out.append((ratio <= CALLS_RATIO_LIMIT,
                        f"{entries}: the file calls alone {ratio:.2f} x dd (target {CALLS_RATIO_LIMIT})"))
        limit = row["memory_limit_bytes"]
        for case, used in (("new output", row["peak_rss_bytes"]), ("re-run", row["replace_peak_rss_bytes"])):
            out.append((used <= limit, f"{entries}: peak memory, {case}, {used / MIB:.1f} MiB, "
                                       f"{used / limit:.2f} of the limit {limit / MIB:.1f} MiB"))
        if row["entries"] == INSPECT_ENTRIES:
            ratio = row["inspect_ratio"]
            out.append((ratio <= INSPECT_LIMIT,
                        f"{entries}: zentrel-inspect's summary {ratio:.2f} x the extraction (target {INSPECT_LIMIT})"))
    by_entries = {row["entries"]: row for row in rows}
    if LINEAR_BASE in by_entries and LINEAR_TOP in by_entries:
        base, top = by_entries[LINEAR_BASE], by_entries[LINEAR_TOP]
        growth = top["peak_rss_bytes"] / base["peak_rss_bytes"]
        out.append((growth <= LINEAR_LIMIT, f"peak memory: {LINEAR_TOP:,} entries take {growth:.2f} x "
                                            f"{LINEAR_BASE:,} (target {LINEAR_LIMIT})"))
    for row in hostile:
        if row["file_bytes"] > HOSTILE_TABLE_BYTES:
            limit = HOSTILE_FACTOR * row["file_bytes"] + HOSTILE_ALLOWANCE
            out.append((row["peak_rss_bytes"] <= limit,
                        f"hostile {row['file']}: peak memory {row['peak_rss_bytes'] / MIB:.1f} MiB "
                        f"(limit {limit / MIB:.1f} MiB)"))
        else:
            fast = row["wall_s"] < HOSTILE_HEADER_SECONDS and row["peak_rss_bytes"] < HOSTILE_HEADER_MEMORY
            out.append((fast, f"hostile {row['file']}: fails in {row['wall_s'] * 1e3:.1f} ms and "
                              f"{row['peak_rss_bytes'] / MIB:.1f} MiB (target under 10 ms and 16 MiB)"))
    return out


def write_csv(rows, path):
    with open(path, "w", newline="") as out:
        writer = csv.DictWriter(out, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)


def plot(csv_path, png_path, columns):
    at = {name: number for number, name in enumerate(columns, start=1)}  # gnuplot counts columns from 1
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
plot "{csv_path}" using 1:{at['tool_wall_s']} with linespoints title "zentrel-hdr wall", \
     "" using 1:{at['floor_wall_s']} with linespoints title "in-memory floor wall", \
     "" using 1:{at['dd_wall_s']} with linespoints title "dd wall", \
     "" using 1:{at['replace_wall_s']} with linespoints title "zentrel-hdr re-run wall", \
     "" using 1:{at['tool_cpu_s']} with linespoints title "zentrel-hdr CPU", \
     "" using 1:{at['floor_cpu_s']} with linespoints title "in-memory floor CPU", \
     "" using 1:{at['calls_only_wall_s']} with linespoints title "its file calls alone, wall", \
     "" using 1:{at['inspect_wall_s']} with linespoints title "zentrel-inspect summary wall", \
     "" using 1:{at['trim_save_wall_s']} with linespoints title "full-trim save wall"
set title "memory"
set ylabel "MiB"
plot "{csv_path}" using 1:(${at['peak_rss_bytes']}/1048576) with linespoints title "zentrel-hdr peak resident", \
     "" using 1:(${at['replace_peak_rss_bytes']}/1048576) with linespoints title "zentrel-hdr re-run peak resident", \
     "" using 1:(${at['index_bytes']}/1048576) with linespoints title "index size", \
     "" using 1:(${at['memory_limit_bytes']}/1048576) with linespoints title "limit (1.05 x index + 8 MiB)"
unset multiplot
"""
    run(["gnuplot"], input=script, text=True)


def static_variants():
    """zentrel-hdr built as the release build is, but with the C++ runtime linked in statically, and with
    everything linked in statically: what start-up would save (not what the Linux packages ship)."""
    variants = []
    for name, flags in (("zentrel-hdr, runtime static", "-static-libstdc++ -static-libgcc"),
                        ("zentrel-hdr, wholly static", "-static")):
        build = ROOT / "build" / ("bench-" + name.split(", ")[1].replace(" ", "-"))
        run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
             "-DZENTREL_BUILD_TESTS=OFF", "-DZENTREL_BUILD_BENCHMARKS=OFF", f"-DCMAKE_EXE_LINKER_FLAGS={flags}"],
            stdout=subprocess.DEVNULL)
        run(["cmake", "--build", str(build), "--target", "zentrel-hdr"], stdout=subprocess.DEVNULL)
        variants.append((name, build / "hdr" / "zentrel-hdr"))
    return variants


def packaged_programs():
    """The zentrel-hdr of the .deb (Debian's dynamic linking) and of the .tar.gz (its C++ runtime inside),
    unpacked from build/packages/ (cmake --workflow --preset package-linux makes them)."""
    packages = ROOT / "build" / "packages"
    debs, tarballs = sorted(packages.glob("zentrel-hdr_*.deb")), sorted(packages.glob("zentrel-hdr-*-linux-*.tar.gz"))
    if len(debs) != 1 or len(tarballs) != 1:
        sys.exit(f"--sample-packages needs one .deb and one .tar.gz of zentrel-hdr in {packages}")
    unpacked = WORK / "packaged"
    shutil.rmtree(unpacked, ignore_errors=True)
    (unpacked / "tgz").mkdir(parents=True)
    run(["dpkg", "-x", str(debs[0]), str(unpacked / "deb")])
    run(["tar", "-xzf", str(tarballs[0]), "-C", str(unpacked / "tgz")])
    return [("the .deb's zentrel-hdr", unpacked / "deb" / "usr" / "bin" / "zentrel-hdr"),
            ("the .tar.gz's zentrel-hdr", next((unpacked / "tgz").glob("*/bin/zentrel-hdr")))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--entries", default="10000,100000,1000000,3000000",
                        help="comma-separated cache sizes in entries")
    parser.add_argument("--rounds", type=int, default=11, help="alternating rounds per size")
    parser.add_argument("--no-build", action="store_true", help="use the build in build/test as it is")
    parser.add_argument("--no-companions", action="store_true", help="the extraction alone, at every size")
    parser.add_argument("--companion-entries", default="100000,1000000,3000000",
                        help="the sizes at which the companions are measured too")
    parser.add_argument("--small-entries", type=int, default=1_000_000,
                        help="small entries for zentrel-unpack against tar -xf (0: none)")
    parser.add_argument("--small-data-mib", type=int, default=2048, help="their data in all")
    parser.add_argument("--small-rounds", type=int, default=3, help="alternating rounds of the small entries")
    parser.add_argument("--static-variants", action="store_true",
                        help="also time the sample with zentrel-hdr linked with its runtime statically")
    parser.add_argument("--quick", action="store_true",
                        help="the whole table at 1,000,000 entries in minutes: 3 rounds, 50,000 small entries")
    parser.add_argument("--sample-packages", action="store_true",
                        help="the sample alone, also extracted by the zentrel-hdr of the .deb and of the .tar.gz")
    arguments = parser.parse_args()
    if arguments.quick:
        arguments.entries = arguments.companion_entries = "1000000"
        arguments.rounds, arguments.small_rounds = 3, 1
        arguments.small_entries, arguments.small_data_mib = 50_000, 100
    require_tools()
    if not arguments.no_build:
        # The test preset's tree has the benchmark programs (the release preset builds the programs alone);
        # its tests are not run.
        run(["cmake", "--preset", "test"], cwd=ROOT, stdout=subprocess.DEVNULL)
        run(["cmake", "--build", "--preset", "test"], cwd=ROOT, stdout=subprocess.DEVNULL)
    WORK.mkdir(parents=True, exist_ok=True)

    if arguments.sample_packages:
        variants = packaged_programs()
        load_before = os.getloadavg()
        sample = companions.measure_sample(TOOL, SAMPLE, WORK, arguments.rounds, variants)
        load_after = os.getloadavg()
        companions.print_sample(sample)
        print(f"\nthe machine's load (1, 5, 15 minutes): {' '.join(f'{x:.1f}' for x in load_before)} before, "
              f"{' '.join(f'{x:.1f}' for x in load_after)} after, on {os.cpu_count()} processors")
        return

    load_before = os.getloadavg()
    companion_sizes = set() if arguments.no_companions else {int(n) for n in arguments.companion_entries.split(",")}
    rows, companion_tables = [], []
    for entries in (int(count) for count in arguments.entries.split(",")):
        print(f"measuring {entries:,} entries ...", file=sys.stderr, flush=True)
        row, companion_rows = measure(entries, arguments.rounds, entries in companion_sizes)
        rows.append(row)
        if companion_rows:
            companion_tables.append((entries, row["index_bytes"], companion_rows))
    print("measuring the hostile files ...", file=sys.stderr, flush=True)
    hostile = measure_hostile(arguments.rounds)
    small = None
    if arguments.small_entries and not arguments.no_companions:
        print(f"measuring {arguments.small_entries:,} small entries against tar ...", file=sys.stderr, flush=True)
        small = companions.measure_small_entries(GENERATOR, UNPACK, WORK / "small", arguments.small_entries,
                                                 arguments.small_data_mib * MIB, arguments.small_rounds)
    print("measuring the sample ...", file=sys.stderr, flush=True)
    sample = companions.measure_sample(TOOL, SAMPLE, WORK, arguments.rounds,
                                       static_variants() if arguments.static_variants else ())
    load_after = os.getloadavg()

    csv_path, png_path = WORK / "results.csv", WORK / "results.png"
    write_csv(rows, csv_path)
    plot(csv_path, png_path, list(rows[0]))
    print_table(rows, hostile)
    for entries, index_bytes, companion_rows in companion_tables:
        companions.print_companions(entries, index_bytes, companion_rows)
    if small:
        companions.print_small_entries(small)
    companions.print_sample(sample)
    print()
    all_verdicts = verdicts(rows, hostile)
    for entries, _, companion_rows in companion_tables:
        all_verdicts += companions.companion_verdicts(entries, companion_rows)
    all_verdicts += companions.linear_verdicts(companion_tables)
    if small:
        all_verdicts += companions.small_entries_verdicts(small)
    all_verdicts += companions.sample_verdict(sample)
    for met, text in all_verdicts:
        print(f"{'met   ' if met else 'MISSED'}  {text}")
    print()
    for text in large_page_notes(rows):
        print(f"note    {text}")
    print(f"\nthe machine's load (1, 5, 15 minutes): {' '.join(f'{x:.1f}' for x in load_before)} before, "
          f"{' '.join(f'{x:.1f}' for x in load_after)} after, on {os.cpu_count()} processors")
    print(f"\nwritten: {csv_path.relative_to(ROOT)}, {png_path.relative_to(ROOT)}")


if __name__ == "__main__":
    main()

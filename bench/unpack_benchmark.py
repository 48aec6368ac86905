#!/usr/bin/env python3
"""Recovery benchmark: zentrel-unpack extracting every entry of a cache, against dd copying the same bytes.

    python3 bench/unpack_benchmark.py [--entries 10000] [--data-gib 2] [--rounds 7]

Builds the test preset's tree (which has the benchmark programs) and writes a synthetic cache with real data behind its entries (by default
10,000 entries holding 2 GiB in all) to build/bench/unpack/. Then, in alternating runs (each round swapping
who goes first, the first round only warming up), times

  - zentrel-unpack extracting every entry into a fresh folder, and
  - dd copying the entries' data region of the same cache, the same number of bytes, to one file,

with the page cache warm for the cache and the previous run's output removed and synced away beforehand.
Reports the medians and their ratio (target: within 1.3 x dd) and the tool's peak resident memory (GNU
time) against the index size (target: the index plus a few MiB). Needs hyperfine and GNU time
(apt-get install hyperfine time). Uses only the standard library.
"""

import argparse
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
WORK = ROOT / "build" / "bench" / "unpack"
UNPACK = BUILD / "unpack" / "zentrel-unpack"
GENERATOR = BUILD / "bench" / "make-synthetic-cache"

MIB = 1 << 20
BLOCK_SIZE = 4096  # the synthetic caches' block size
NAME_UNITS = "20-60"
TIME_RATIO_LIMIT = 1.3
MEMORY_ALLOWANCE = 8 * MIB  # "a few MiB" beyond the index


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def require_tools():
    missing = [tool for tool in ("hyperfine", "dd") if shutil.which(tool) is None]
    if not Path("/usr/bin/time").exists():
        missing.append("/usr/bin/time")
    if missing:
        sys.exit(f"missing {', '.join(missing)}: apt-get install hyperfine time")


def entries_in(manifest_text):
    return json.loads(manifest_text)["entries"]


def timed_once(command, prepare):
    """One run of `command` as wall seconds, `prepare` run before it, both without a shell in between."""
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        run(["hyperfine", "--shell=none", "--style", "none", "--runs", "1", "--prepare", prepare,
             "--export-json", report.name, command], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        result = json.load(open(report.name))["results"][0]
    return result["times"][0], result["user"] + result["system"]


def peak_memory(command, output, runs=3):
    """The largest peak resident set of `runs` runs of `command`, in bytes, `output` removed before each."""
    peaks = []
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as report:
        for _ in range(runs):
            shutil.rmtree(output, ignore_errors=True)
            run(["/usr/bin/time", "-f", "%M", "-o", report.name, *command], stdout=subprocess.DEVNULL)
            report.seek(0)
            peaks.append(int(report.read().split()[-1]) * 1024)
    return max(peaks)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--entries", type=int, default=10_000)
    parser.add_argument("--data-gib", type=float, default=2.0)
    parser.add_argument("--rounds", type=int, default=7)
    arguments = parser.parse_args()
    require_tools()

    # The release preset builds the programs alone; the test preset's tree has the generator too. Its tests
    # are not run.
    run(["cmake", "--preset", "test"], cwd=ROOT, stdout=subprocess.DEVNULL)
    run(["cmake", "--build", "--preset", "test"], cwd=ROOT, stdout=subprocess.DEVNULL)
    WORK.mkdir(parents=True, exist_ok=True)
    cache = WORK / "cache.zcache"
    out = WORK / "out"
    copy = WORK / "dd.out"
    data_bytes = int(arguments.data_gib * (1 << 30))
    figures = run([str(GENERATOR), str(cache), str(arguments.entries), "--name-units", NAME_UNITS,
                   "--entry-data", str(data_bytes)], capture_output=True, text=True).stdout
    index_bytes = int(dict(line.split() for line in figures.splitlines())["index_bytes"])

    # Where the entries' data lies and how much of it there is, from the tool's own listing.
    listed = entries_in(run([str(UNPACK), "-l", "--json", str(cache)], capture_output=True, text=True).stdout)
    first = min(entry["firstBlock"] for entry in listed) * BLOCK_SIZE
    end = max(entry["firstBlock"] * BLOCK_SIZE + entry["byteLength"] for entry in listed)
    payload = sum(entry["byteLength"] for entry in listed)
    run(["sync"])

    tool = f"{UNPACK} -d {out} {cache}"
    dd = f"dd if={cache} of={copy} bs=1M iflag=skip_bytes,count_bytes skip={first} count={end - first} status=none"
    prepare = f"sh -c 'rm -rf {out} {copy}; sync'"
    times = {tool: [], dd: []}
    cpu = {tool: [], dd: []}
    for round_number in range(arguments.rounds + 1):
        order = [tool, dd] if round_number % 2 else [dd, tool]
        for command in order:
            wall, seconds = timed_once(command, prepare)
            if round_number > 0:
                times[command].append(wall)
                cpu[command].append(seconds)

    # The last extraction wrote every entry, whole.
    run(["sh", "-c", f"rm -rf {out}"])
    manifest = entries_in(run([str(UNPACK), "--json", "-d", str(out), str(cache)], capture_output=True,
                              text=True).stdout)
    written = sum(os.path.getsize(entry["written"]) for entry in manifest if entry["status"] == "written")
    complete = written == payload and all(entry["status"] == "written" for entry in manifest)
    peak = peak_memory([str(UNPACK), "-d", str(out), str(cache)], out)
    run(["sh", "-c", f"rm -rf {out} {copy}"])

    tool_wall, dd_wall = statistics.median(times[tool]), statistics.median(times[dd])
    ratio = tool_wall / dd_wall
    print(f"cache: {arguments.entries} entries, {payload / MIB:.0f} MiB of entry data, index {index_bytes / MIB:.2f} MiB")
    print(f"zentrel-unpack  wall {tool_wall:.3f} s  cpu {statistics.median(cpu[tool]):.3f} s  "
          f"({payload / MIB / tool_wall:.0f} MiB/s)")
    print(f"dd bs=1M        wall {dd_wall:.3f} s  cpu {statistics.median(cpu[dd]):.3f} s  "
          f"({(end - first) / MIB / dd_wall:.0f} MiB/s)")
    print(f"ratio {ratio:.2f} x dd (target {TIME_RATIO_LIMIT}): {'met' if ratio <= TIME_RATIO_LIMIT else 'MISSED'}")
    limit = index_bytes + MEMORY_ALLOWANCE
    print(f"peak memory {peak / MIB:.1f} MiB, index {index_bytes / MIB:.2f} MiB + {MEMORY_ALLOWANCE // MIB} MiB = "
          f"{limit / MIB:.1f} MiB: {'met' if peak <= limit else 'MISSED'}")
    print(f"extracted bytes match the entries: {'yes' if complete else 'NO'}")


if __name__ == "__main__":
    main()

"""The companions' part of the extraction benchmark (run_benchmark.py): every mode of zentrel-inspect (--html and
--diff too) and zentrel-unpack's listings on the benchmark's cache, set against the extraction of the same cache;
zentrel-unpack extracting a million small entries against `tar -xf` of the same tree (and, over an earlier
extraction, against `tar -xf` then `sync -f`); and the small sample against `cp` and
`dd conv=fdatasync`. Each set of commands runs in alternating rounds (each round starting with the next
command in turn, the first round only warming up), and the medians count. Uses only the standard library.
"""

import json
import shutil
import statistics
import subprocess
import tempfile
from pathlib import Path

MIB = 1 << 20

# The targets, against the extraction of the same cache (zentrel-hdr to a new output): every mode of
# zentrel-inspect within 1.5 x its wall time and 2.5 x its CPU time from 1,000,000 entries on, the ratio at
# 3,000,000 as at 1,000,000 (linear: within 1.15 x); the memory of every mode within 1.1 x the index + 16 MiB,
# --diff within the two indexes + 16 MiB.
WALL_LIMIT, CPU_LIMIT, LINEAR_GROWTH_LIMIT = 1.5, 2.5, 1.15
MEMORY_FACTOR, MEMORY_ALLOWANCE = 1.1, 16 * MIB
# zentrel-unpack of small entries no slower than tar -xf of the same tree, within the index + 16 MiB of memory;
# -o over an earlier extraction, which flushes every replacement before it takes the old file's place, within
# 1.2 x tar -xf over the same tree followed by sync -f (tar's files flushed too); the sample within 1.5 x dd
# conv=fdatasync.
TAR_LIMIT, TAR_SYNC_LIMIT, SAMPLE_LIMIT = 1.0, 1.2, 1.5


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def hyperfine(commands, runs, prepare=None, ignore_failure=False):
    """Each command's runs (commands are strings, run without a shell) as (wall seconds of each run, CPU
    seconds), in the order given; with one run each, the CPU seconds are that run's user + system.
    `ignore_failure` for commands whose status is an answer rather than a failure."""
    extra = (["--prepare", prepare] if prepare else []) + (["--ignore-failure"] if ignore_failure else [])
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        # Its warnings about outliers are noise here: the medians are what count.
        run(["hyperfine", "--shell=none", "--style", "none", "--runs", str(runs), *extra, "--export-json",
             report.name, *commands], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        results = json.load(open(report.name))["results"]
    return [(result["times"], result["user"] + result["system"]) for result in results]


def rounds_of(commands, rounds):
    """The order of each of `rounds` + 1 rounds, each starting with the next command in turn, and whether
    it counts: the first round only warms the page cache and the binaries."""
    for round_number in range(rounds + 1):
        shift = round_number % len(commands)
        yield commands[shift:] + commands[:shift], round_number != 0


def alternating(commands, rounds, prepare=None):
    """Median wall and CPU seconds of each command (a string, run without a shell), one run of each a round."""
    wall = {command: [] for command in commands}
    cpu = {command: [] for command in commands}
    for order, counts in rounds_of(commands, rounds):
        # The companions exit 1 when they find something (--check): that is their answer, not a failure.
        measured = hyperfine(order, 1, prepare, ignore_failure=True)
        if not counts:
            continue
        for command, (times, seconds) in zip(order, measured):
            wall[command].append(times[0])
            cpu[command].append(seconds)
    return {command: (statistics.median(wall[command]), statistics.median(cpu[command])) for command in commands}


def system_calls(command, prepare=None):
    """The system calls of one run of `command` (a string; its threads and children too), after `prepare`
    (a shell command) when given; None when strace fails."""
    if prepare:
        subprocess.run(prepare, shell=True, check=True)
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as calls:
        traced = subprocess.run(["strace", "-f", "-c", "-o", calls.name, *command.split()],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        return int(calls.read().splitlines()[-1].split()[3]) if traced else None


def peak(command, runs=2, prepare=None):
    """The largest peak resident set of `runs` runs of `command` (a list), in bytes; output discarded."""
    peaks = []
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as report:
        for _ in range(runs):
            if prepare:
                subprocess.run(prepare, shell=True, check=True)
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *command], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            report.seek(0)
            peaks.append(int(report.read().split()[-1]) * 1024)
    return max(peaks)


def output_bytes(command):
    """How much `command` (a list) prints."""
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as process:
        total = 0
        while piece := process.stdout.read(1 << 20):
            total += len(piece)
    return total


def measure_companions(inspect, unpack, tool_command, cache, index_bytes, rounds, extraction, moved, page):
    """Rows of (mode, wall s, CPU s, peak bytes, output bytes, ratios, memory limit) for each mode, with the
    extraction (the reference) and `cat` of the cache (a yardstick: the cache's bytes read once from the page
    cache). `extraction` is an extraction of the cache and `moved` the same cache with every row moved, for
    --diff; `page` is where --html writes."""
    modes = [
        ("zentrel-hdr (reference)", tool_command),
        ("cat of the cache", f"cat {cache}"),
        ("zentrel-inspect summary", f"{inspect} {cache}"),
        ("zentrel-inspect --header", f"{inspect} --header {cache}"),
        ("zentrel-inspect --plan", f"{inspect} --plan {cache}"),
        ("zentrel-inspect --check", f"{inspect} --check {cache}"),
        ("zentrel-inspect --entries", f"{inspect} --entries {cache}"),
        ("zentrel-inspect --csv", f"{inspect} --csv {cache}"),
        ("zentrel-inspect --csv=exact", f"{inspect} --csv=exact {cache}"),
        ("zentrel-inspect --ndjson", f"{inspect} --ndjson {cache}"),
        ("zentrel-inspect --json --entries", f"{inspect} --json --entries {cache}"),
        ("zentrel-inspect --html OUT", f"{inspect} --html {page} {cache}"),
        ("zentrel-inspect --tree", f"{inspect} --tree {cache}"),
        ("zentrel-inspect --tree --json", f"{inspect} --tree --json {cache}"),
        ("zentrel-inspect --diff, its extraction", f"{inspect} --diff {cache} {extraction}"),
        ("zentrel-inspect --diff, every entry moved", f"{inspect} --diff {cache} {moved}"),
        ("zentrel-unpack -l", f"{unpack} -l {cache}"),
        ("zentrel-unpack --json -l", f"{unpack} --json -l {cache}"),
    ]
    output = tool_command.split()[-1]
    prepare = f"rm -f {output} {page}"
    times = alternating([command for _, command in modes], rounds, prepare=prepare)
    # What an index takes in memory, as its summary holds it beyond the program's own (a run on an empty
    # index): the measure of --diff's allowance beside the file's length.
    program = peak([inspect, str(Path(cache).with_name("empty.zcache"))])
    held = {path: peak([inspect, str(path)]) - program for path in (cache, extraction, moved)}
    rows = []
    for name, command in modes:
        wall, cpu = times[command]
        diffed = command.split()[-2:] if "--diff" in command else None
        row = {"mode": name, "wall_s": wall, "cpu_s": cpu, "peak_bytes": peak(command.split(), prepare=prepare),
               "output_bytes": 0 if name.startswith(("zentrel-hdr", "cat")) else
               Path(page).stat().st_size if "--html" in command else output_bytes(command.split())}
        if diffed:
            files = [Path(path) for path in diffed]
            row["memory_limit_bytes"] = int(sum(path.stat().st_size for path in files) + MEMORY_ALLOWANCE)
            row["held_limit_bytes"] = int(sum(held[path] for path in files) + program + MEMORY_ALLOWANCE)
        else:
            row["memory_limit_bytes"] = int(MEMORY_FACTOR * index_bytes + MEMORY_ALLOWANCE)
        rows.append(row)
    Path(output).unlink(missing_ok=True)
    Path(page).unlink(missing_ok=True)
    reference = rows[0]
    for row in rows:
        row["ratio"] = row["wall_s"] / reference["wall_s"]
        row["cpu_ratio"] = row["cpu_s"] / reference["cpu_s"] if reference["cpu_s"] > 0 else float("inf")
    return rows


def companion_verdicts(entries, rows):
    out = []
    for row in rows:
        mode = row["mode"]
        if mode.startswith(("zentrel-hdr", "cat")):
            continue
        if mode.startswith("zentrel-inspect") and entries >= 1_000_000:
            out.append((row["ratio"] <= WALL_LIMIT and row["cpu_ratio"] <= CPU_LIMIT,
                        f"{entries:,} entries: {mode} {row['ratio']:.2f} x the extraction's wall time, "
                        f"{row['cpu_ratio']:.2f} x its CPU (targets {WALL_LIMIT}, {CPU_LIMIT})"))
        limit = row["memory_limit_bytes"]
        text = (f"{entries:,} entries: {mode} peak {row['peak_bytes'] / MIB:.1f} MiB, "
                f"{row['peak_bytes'] / limit:.2f} of the limit {limit / MIB:.1f} MiB")
        if "held_limit_bytes" in row:
            text += (f" (the two indexes by their files' length + 16 MiB; by what each holds in memory + 16 MiB: "
                     f"{row['peak_bytes'] / row['held_limit_bytes']:.2f} of {row['held_limit_bytes'] / MIB:.1f} MiB)")
        out.append((row["peak_bytes"] <= limit, text))
    return out


def linear_verdicts(tables):
    """Each mode's ratio to the extraction at the largest size against the smallest from 1,000,000 on."""
    sized = [(entries, rows) for entries, _, rows in tables if entries >= 1_000_000]
    if len(sized) < 2:
        return []
    (low, low_rows), (high, high_rows) = sized[0], sized[-1]
    out = []
    for before, after in zip(low_rows, high_rows):
        if not before["mode"].startswith("zentrel-inspect"):
            continue
        growth = after["cpu_ratio"] / before["cpu_ratio"]
        out.append((growth <= LINEAR_GROWTH_LIMIT,
                    f"{before['mode']}: {after['cpu_ratio']:.2f} x the extraction's CPU at {high:,} entries, "
                    f"{before['cpu_ratio']:.2f} x at {low:,} ({growth:.2f}; linear within {LINEAR_GROWTH_LIMIT})"))
    return out


def print_companions(entries, index_bytes, rows):
    print(f"\ncompanions at {entries:,} entries (index {index_bytes / MIB:.1f} MiB; a mode's memory limit is 1.1 x "
          f"the index + 16 MiB = {rows[0]['memory_limit_bytes'] / MIB:.1f} MiB, --diff's the two indexes + 16 MiB):")
    header = ("mode", "wall ms", "CPU ms", "x wall", "x CPU", "peak MiB", "limit MiB", "output MB")
    lines = [header] + [(row["mode"], f"{row['wall_s'] * 1e3:.1f}", f"{row['cpu_s'] * 1e3:.1f}", f"{row['ratio']:.2f}",
                         f"{row['cpu_ratio']:.2f}", f"{row['peak_bytes'] / MIB:.1f}",
                         f"{row['memory_limit_bytes'] / MIB:.1f}",
                         f"{row['output_bytes'] / 1e6:.0f}" if row["output_bytes"] else "-") for row in rows]
    widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
    for line in lines:
        print("  ".join(cell.ljust(widths[0]) if i == 0 else cell.rjust(widths[i]) for i, cell in enumerate(line)))


def measure_small_entries(generator, unpack, work, entries, data_bytes, rounds):
    """zentrel-unpack writing `entries` small entries (`data_bytes` in all) to a new folder and over an
    earlier extraction (-o), against `tar -xf` of the tree it writes, to a new folder and over the same tree."""
    work.mkdir(parents=True, exist_ok=True)
    cache, tree, archive = work / "small.zcache", work / "tree", work / "tree.tar"
    figures = run([str(generator), str(cache), str(entries), "--name-units", "20-60", "--entry-data",
                   str(data_bytes)], capture_output=True, text=True).stdout
    index_bytes = int(dict(line.split() for line in figures.splitlines())["index_bytes"])
    shutil.rmtree(tree, ignore_errors=True)
    run([str(unpack), "-d", str(tree), str(cache)], stdout=subprocess.DEVNULL)
    run(["tar", "-cf", str(archive), "-C", str(tree), "."])
    fresh, earlier = work / "fresh", work / "earlier"
    shutil.rmtree(earlier, ignore_errors=True)
    shutil.copytree(tree, earlier)
    shutil.rmtree(tree)
    run(["sync"])
    # Before every run: no new folder (an empty one for tar, which does not make it), the earlier tree as it
    # was, and nothing left to write back from the last run.
    prepare_script = work / "prepare.sh"
    prepare_script.write_text(f"rm -rf {fresh}\nmkdir {fresh}\nsync\n")
    prepare = f"sh {prepare_script}"
    new_unpack = f"{unpack} -d {fresh} {cache}"
    new_tar = f"tar -xf {archive} -C {fresh}"
    replace_unpack = f"{unpack} -o -d {earlier} {cache}"
    replace_tar = f"tar -xf {archive} -C {earlier}"
    replace_tar_sync = f"sh -c 'tar -xf {archive} -C {earlier} && sync -f {earlier}'"
    times = alternating([new_unpack, new_tar, replace_unpack, replace_tar, replace_tar_sync], rounds, prepare=prepare)
    memory = peak(new_unpack.split(), runs=1, prepare=prepare)
    tar_memory = peak(new_tar.split(), runs=1, prepare=prepare)
    calls = system_calls(new_unpack, prepare)
    for path in (fresh, earlier):
        shutil.rmtree(path, ignore_errors=True)
    cache.unlink()
    archive.unlink()
    prepare_script.unlink()
    return {"entries": entries, "index_bytes": index_bytes, "data_bytes": data_bytes,
            "unpack_wall_s": times[new_unpack][0], "unpack_cpu_s": times[new_unpack][1],
            "tar_wall_s": times[new_tar][0], "tar_cpu_s": times[new_tar][1],
            "replace_wall_s": times[replace_unpack][0], "replace_cpu_s": times[replace_unpack][1],
            "tar_replace_wall_s": times[replace_tar][0], "tar_replace_cpu_s": times[replace_tar][1],
            "tar_sync_wall_s": times[replace_tar_sync][0], "tar_sync_cpu_s": times[replace_tar_sync][1],
            "peak_bytes": memory, "tar_peak_bytes": tar_memory,
            "memory_limit_bytes": int(index_bytes + MEMORY_ALLOWANCE),
            "system_calls_per_entry": calls / entries if calls else None}


def print_small_entries(row):
    calls = row["system_calls_per_entry"]
    calls_text = f"{calls:.2f}" if calls else "not counted (strace failed)"
    print(f"\nzentrel-unpack, {row['entries']:,} small entries ({row['data_bytes'] / MIB:.0f} MiB of data, index "
          f"{row['index_bytes'] / MIB:.1f} MiB); system calls an entry: {calls_text}")
    for case, ours, theirs in (("new folder", "unpack", "tar"), ("over an earlier extraction", "replace", "tar_replace")):
        print(f"  {case:27}  zentrel-unpack {row[f'{ours}_wall_s']:.2f} s wall ({row[f'{ours}_cpu_s']:.2f} s CPU)"
              f"  tar -xf {row[f'{theirs}_wall_s']:.2f} s wall ({row[f'{theirs}_cpu_s']:.2f} s CPU)"
              f"  {row[f'{ours}_wall_s'] / row[f'{theirs}_wall_s']:.2f} x tar")
    print(f"  {'':27}  tar -xf then sync -f {row['tar_sync_wall_s']:.2f} s wall ({row['tar_sync_cpu_s']:.2f} s CPU)"
          f"  zentrel-unpack -o {row['replace_wall_s'] / row['tar_sync_wall_s']:.2f} x that")
    print(f"  peak memory: zentrel-unpack {row['peak_bytes'] / MIB:.1f} MiB (limit {row['memory_limit_bytes'] / MIB:.1f}"
          f" MiB), tar {row['tar_peak_bytes'] / MIB:.1f} MiB")


def small_entries_verdicts(row):
    entries = f"{row['entries']:,} small entries"
    out = []
    for case, ours, theirs in (("new folder", "unpack", "tar"), ("over an earlier extraction", "replace", "tar_replace")):
        ratio = row[f"{ours}_wall_s"] / row[f"{theirs}_wall_s"]
        out.append((ratio <= TAR_LIMIT, f"{entries}, {case}: zentrel-unpack {ratio:.2f} x tar -xf (target {TAR_LIMIT})"))
    ratio = row["replace_wall_s"] / row["tar_sync_wall_s"]
    out.append((ratio <= TAR_SYNC_LIMIT, f"{entries}, -o over an earlier extraction: {ratio:.2f} x tar -xf then "
                                         f"sync -f (target {TAR_SYNC_LIMIT})"))
    out.append((row["peak_bytes"] <= row["memory_limit_bytes"],
                f"{entries}: zentrel-unpack peak {row['peak_bytes'] / MIB:.1f} MiB, "
                f"{row['peak_bytes'] / row['memory_limit_bytes']:.2f} of the limit"))
    return out


def measure_sample(tool, sample, work, rounds, variants=()):
    """The sample extracted by zentrel-hdr (and by each of `variants`, (name, binary) pairs: other builds of it)
    against `cp` and `dd conv=fdatasync` of the same file to the same folder."""
    work.mkdir(parents=True, exist_ok=True)
    outputs = [work / f"sample-{i}.out" for i in range(3 + len(variants))]
    commands = [f"{tool} {sample} {outputs[0]}",
                f"dd if={sample} of={outputs[1]} bs=512K conv=fdatasync status=none",
                f"cp {sample} {outputs[2]}"]
    commands += [f"{binary} {sample} {outputs[3 + i]}" for i, (_, binary) in enumerate(variants)]
    prepare = "rm -f " + " ".join(str(path) for path in outputs)
    # Each command many times a round: a run takes a few milliseconds, and the shared machine's noise is as large.
    wall = {command: [] for command in commands}
    for order, counts in rounds_of(commands, rounds):
        measured = hyperfine(order, 20, prepare)
        if not counts:
            continue
        for command, (times, _) in zip(order, measured):
            wall[command].extend(times)
    subprocess.run(prepare, shell=True, check=True)
    figures = {"zentrel-hdr": statistics.median(wall[commands[0]]), "dd conv=fdatasync": statistics.median(wall[commands[1]]),
               "cp": statistics.median(wall[commands[2]])}
    for i, (name, _) in enumerate(variants):
        figures[name] = statistics.median(wall[commands[3 + i]])
    figures["system calls"] = system_calls(commands[0])
    subprocess.run(prepare, shell=True, check=True)
    return figures


def print_sample(figures):
    dd = figures["dd conv=fdatasync"]
    calls = figures["system calls"]
    counted = f"{calls} system calls for zentrel-hdr" if calls is not None else "system calls not counted: strace failed"
    print(f"\nthe sample ({counted}):")
    for name, seconds in figures.items():
        if name != "system calls":
            print(f"  {name:36} {seconds * 1e3:6.2f} ms  {seconds / dd:.2f} x dd conv=fdatasync")


def sample_verdict(figures):
    ratio = figures["zentrel-hdr"] / figures["dd conv=fdatasync"]
    return [(ratio <= SAMPLE_LIMIT, f"the sample: zentrel-hdr {ratio:.2f} x dd conv=fdatasync (target {SAMPLE_LIMIT})")]

#!/usr/bin/env python3
"""Proves the JSON Schemas in docs/schemas/ against the programs: runs the built programs on the sample, on
generated caches, on the hostile files of the fuzz corpus and on what zentrel-hdr extracts from them, and
validates every JSON output against the schema that describes it.

  check_json_schemas.py SOURCE_DIR BUILD_DIR WORK_DIR [--programs DIR --suffix .exe --emulator COMMAND]

BUILD_DIR holds a Linux build (zentrel-hdr, zentrel-inspect, zentrel-unpack, make-synthetic-cache,
make-sample-cache), which makes the files; WORK_DIR receives the generated caches and their extractions. The programs checked are
BUILD_DIR's, or with --programs those of another build (the Windows one), run through --emulator (Wine,
behind tests/support/rerun_if_lost_under_wine.sh, which runs again a start that Wine lost).
Needs Debian's python3-jsonschema.
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import jsonschema


class Piped:
    """An argument that names standard input, /dev/stdin, fed from `path` through a pipe: a file whose length
    the system does not tell. POSIX only: Windows has no name for standard input."""

    def __init__(self, path):
        self.path = path


class Files:
    """The files the programs are run on, by kind."""

    def __init__(self, source, build, work):
        self.source, self.build, self.work = Path(source), Path(build), Path(work)
        self.sample = self.source / "samples/sample.zcache"
        generator = self.build / "bench/make-synthetic-cache"
        self.generated = []
        # Small enough that the validator, which takes about a millisecond a row, keeps the step short.
        for name, arguments in (("synthetic-300.zcache", ["300", "--extents", "60", "--name-units", "1-300",
                                                          "--trailing", "65536"]),
                                ("synthetic-300-other.zcache", ["300", "--extents", "60", "--seed", "7"]),
                                ("synthetic-trimmed.zcache", ["400", "--extents", "40", "--inside", "20"]),
                                ("synthetic-with-data.zcache", ["100", "--entry-data", "2000000"]),
                                ("synthetic-extents-only.zcache", ["0", "--extents", "40", "--trailing", "8192"])):
            subprocess.run([str(generator), str(self.work / name), *arguments], check=True, capture_output=True)
            self.generated.append(self.work / name)
        # The sample with data behind its entries, and with names that a folder cannot hold as they stand.
        self.with_data = []
        for name, option in (("sample-data.zcache", "--with-data"), ("sample-hostile-names.zcache", "--hostile-names")):
            subprocess.run([str(self.build / "tests/make-sample-cache"), str(self.work / name), option], check=True,
                           capture_output=True)
            self.with_data.append(self.work / name)
        self.hostile = sorted((self.source / "fuzz/corpus").iterdir())
        self.missing = self.work / "missing.zcache"
        # What zentrel-hdr extracts from each file that it can save.
        self.extracted = {}
        for cache in [self.sample] + self.generated + self.hostile:
            output = self.work / (cache.stem + ".hdr")
            result = subprocess.run([str(self.build / "hdr/zentrel-hdr"), str(cache), str(output)],
                                    capture_output=True)
            if result.stdout.decode().strip() == "done":
                self.extracted[cache] = output

    @property
    def caches(self):
        return [self.sample] + self.with_data + self.generated + self.hostile

    @property
    def every(self):
        """Every file: the caches, their extractions, and one that does not exist."""
        return self.caches + list(self.extracted.values()) + [self.missing]

    def diff_runs(self):
        """zentrel-inspect --diff: every file against the sample both ways, each cache against its
        extraction (with its data, too), each generated cache against itself and another with their data,
        every file against what a save would write, and comparisons that cannot be made."""
        runs = []
        for path in self.caches + list(self.extracted.values()):
            runs += [["--diff", "--json", self.sample, path], ["--diff", "--json", path, self.sample],
                     ["--diff", "--plan", "--json", path]]
        for cache, extracted in self.extracted.items():
            runs += [["--diff", "--json", cache, extracted], ["--diff", "--data", "--json", cache, extracted]]
        for old, new in zip(self.generated, self.generated[1:] + self.generated[:1]):
            runs += [["--diff", "--data", "--json", old, new], ["--diff", "--data", "--json", old, old]]
        runs += [["--diff", "--json", self.sample, self.missing], ["--diff", "--plan", "--json", self.missing]]
        return runs

    def report_runs(self):
        """zentrel-inspect --json: every file in one array, and each file alone with every section, and the
        caches with data through a pipe."""
        return ([["--json", *self.every]] +
                [["--json", "--entries", "--header", "--plan", "--check", path] for path in self.every] +
                [["--json", "--check", Piped(path)] for path in self.with_data])

    def unpack_runs(self):
        """zentrel-unpack --json: each file listed, tested and extracted into a folder of its own, and again with
        --partial (which keeps what a cut entry has); patterns that select some entries and nothing; and the
        caches with data extracted again over an earlier extraction, left alone, kept and replaced."""
        runs = []
        for number, path in enumerate(self.every):
            runs += [["--json", "-l", path], ["--json", "-t", path, "#1", "no match*"],
                     ["--json", "-d", self.work / f"unpacked-{number}", path],
                     ["--json", "--partial", "-l", path], ["--json", "--partial", "-t", path],
                     ["--json", "--partial", "-d", self.work / f"partial-{number}", path]]
        unpack = str(self.build / "unpack/zentrel-unpack")
        for cache in self.with_data:
            for way in ("left-alone", "kept", "replaced"):
                folder = self.work / f"{cache.stem}-{way}"
                subprocess.run([unpack, "-q", "-o", "-d", str(folder), str(cache)], capture_output=True)
            runs += [["--json", "-d", self.work / f"{cache.stem}-left-alone", cache],
                     ["--json", "-n", "-d", self.work / f"{cache.stem}-kept", cache],
                     ["--json", "-o", "-d", self.work / f"{cache.stem}-replaced", cache, "-x", "#0"]]
        return runs


# Each JSON output of the programs and the schema in docs/schemas/ that describes it: the schema's file, the
# program, how its output is read ("document": standard output is one JSON document; "lines": one a line),
# and the runs, each a list of arguments, made from the files.
OUTPUTS = [
    ("zentrel-inspect.schema.json", "inspect/zentrel-inspect", "document", Files.report_runs),
    ("zentrel-inspect-ndjson.schema.json", "inspect/zentrel-inspect", "lines", lambda f: [["--ndjson", *f.every]]),
    ("zentrel-inspect-diff.schema.json", "inspect/zentrel-inspect", "document", Files.diff_runs),
    ("zentrel-unpack.schema.json", "unpack/zentrel-unpack", "document", Files.unpack_runs),
]


def documents(output, form):
    text = output.decode("utf-8")
    if form == "lines":
        # Lines end at a line feed alone (CR LF on Windows): a name may hold U+2028 or U+0085 as it stands,
        # which splitlines() would take for line ends too.
        return [json.loads(line) for line in text.split("\n")[:-1]]
    return [json.loads(text)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source", type=Path)
    parser.add_argument("build", type=Path)
    parser.add_argument("work", type=Path)
    parser.add_argument("--programs", type=Path, help="the build whose programs are checked (BUILD_DIR's)")
    parser.add_argument("--suffix", default="", help="the programs' file name suffix (.exe)")
    parser.add_argument("--emulator", default="", help="the command that runs them (wine)")
    options = parser.parse_args()
    source, build, work = options.source.resolve(), options.build.resolve(), options.work.resolve()
    programs = (options.programs or build).resolve()
    work.mkdir(parents=True, exist_ok=True)
    files = Files(source, build, work)

    runs = []  # (the schema's file, how the output is read, the command, the command as shown, standard input)
    for schema_name, program, form, runs_of in OUTPUTS:
        for arguments in runs_of(files):
            piped = [a.path for a in arguments if isinstance(a, Piped)]
            if piped and options.emulator:
                continue
            arguments = ["/dev/stdin" if isinstance(a, Piped) else str(a) for a in arguments]
            command = shlex.split(options.emulator) + [str(programs / (program + options.suffix))] + arguments
            shown = " ".join([program] + arguments) + (f" < {piped[0]} (a pipe)" if piped else "")
            runs.append((schema_name, form, command, shown, piped[0].read_bytes() if piped else None))
    # The runs go side by side: under an emulator each start takes a while.
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        results = list(pool.map(lambda run: subprocess.run(run[2], input=run[4], capture_output=True), runs))

    validators = {}
    passed, failures = 0, []
    for (schema_name, form, _, shown, _), result in zip(runs, results):
        if schema_name not in validators:
            schema = json.loads((source / "docs/schemas" / schema_name).read_text())
            jsonschema.Draft202012Validator.check_schema(schema)
            validators[schema_name] = jsonschema.Draft202012Validator(schema)
        # Every status the programs document is at most 2; a crash or a signal is a failure of its own.
        if not 0 <= result.returncode <= 2:
            failures.append(f"{shown}: exit status {result.returncode}")
            continue
        try:
            found = documents(result.stdout, form)
        except (UnicodeDecodeError, json.JSONDecodeError) as error:
            said = result.stderr.decode("utf-8", "replace").strip() or "nothing on standard error"
            failures.append(f"{shown}: not JSON: {error} (exit status {result.returncode}; {said})")
            continue
        for document in found:
            errors = sorted(validators[schema_name].iter_errors(document), key=lambda e: list(e.absolute_path))
            if errors:
                failures.append(f"{shown}: {schema_name}: " + "; ".join(
                    f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in errors[:3]))
            else:
                passed += 1
    for failure in failures:
        print("FAILED " + failure)
    print(f"JSON schemas ({programs.name}): {passed} documents valid, {len(failures)} failed")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())

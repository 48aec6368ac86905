#!/usr/bin/env python3
"""Proves the format descriptions in docs/ against the store: the Kaitai Struct description
(docs/zentrel_index.ksy, compiled to Python) must read every field that zentrel-inspect reads, and the
file(1) magic (docs/zentrel.magic), read beside the system's as the manual says, must name each file's
kind, version, counts and MIME type, and nothing else: no file of the corpus that holds no index this
format describes, and none of the system's programs (/usr/bin) and settings (/etc).

  check_format_descriptions.py SOURCE_DIR BUILD_DIR NODE_MODULES WORK_DIR

BUILD_DIR holds a Linux build (zentrel-inspect, zentrel-hdr, make-synthetic-cache); NODE_MODULES holds
kaitai-struct-compiler and js-yaml; WORK_DIR receives the compiled parser and the generated caches.
"""
import json
import os
import subprocess
import sys
from pathlib import Path


def run(*arguments, **options):
    return subprocess.run([str(a) for a in arguments], check=True, capture_output=True, **options)


# The system's magic with this project's beside it, as a user names them.
SYSTEM_MAGIC = "/usr/share/misc/magic"


class Checker:
    def __init__(self, source, build, node_modules, work):
        self.source, self.build, self.work = Path(source), Path(build), Path(work)
        self.node_modules = Path(node_modules)
        self.passed = 0
        self.failures = []

    def compile_description(self):
        environment = dict(os.environ, NODE_PATH=str(self.node_modules))
        run("node", self.source / "cmake/compile_ksy.js", self.source / "docs/zentrel_index.ksy", self.work,
            env=environment)
        sys.path.insert(0, str(self.work))
        global ZentrelIndex, kaitaistruct
        import kaitaistruct
        from zentrel_index import ZentrelIndex

    def files(self):
        """The sample, seeds of the fuzz corpus that hold sound indexes, generated caches, and the index
        that zentrel-hdr extracts from each."""
        corpus = self.source / "fuzz/corpus"
        files = [self.source / "samples/sample.zcache"] + [
            corpus / name for name in ("names.zcache", "short-header.zcache", "empty-index.zcache", "trims.zcache")]
        generator = self.build / "bench/make-synthetic-cache"
        for name, arguments in (("synthetic-2000.zcache", ["2000", "--extents", "300", "--name-units", "1-300",
                                                           "--trailing", "1048576"]),
                                ("synthetic-extents-only.zcache", ["0", "--extents", "40", "--trailing", "8192"])):
            run(generator, self.work / name, *arguments)
            files.append(self.work / name)
        extracted = []
        for cache in files:
            output = self.work / (cache.stem + ".hdr")
            result = run(self.build / "hdr/zentrel-hdr", cache, output)
            if result.stdout.decode().strip() == "done":
                extracted.append(output)
        return files + extracted

    def expect(self, what, got, want):
        if got == want:
            self.passed += 1
        else:
            self.failures.append(f"{what}: the description gives {got!r}, zentrel-inspect {want!r}")

    def check_description(self, path, report):
        parsed = ZentrelIndex.from_file(str(path))
        header, stored = parsed.header, report["header"]
        name = path.name
        for field, key in (("version", "version"), ("capacity_bytes", "capacityBytes"),
                           ("index_area_bytes", "indexAreaBytes"), ("block_size", "blockSize"),
                           ("entry_count", "entryCount"), ("extent_count", "extentCount"), ("flags", "flags"),
                           ("save_count", "saveCount"), ("usage_percent", "usagePercent")):
            self.expect(f"{name}: header.{field}", getattr(header, field), stored[key])
        self.expect(f"{name}: header.save_in_progress", header.save_in_progress, stored["saveInProgress"])

        # Every unnamed header byte, as zentrel-inspect --header lists them.
        unnamed = b"".join(bytes.fromhex(span["hex"]) for span in report["layout"]["header"]
                           if span["field"] is None and not span.get("tableBytes"))
        reserved = header.reserved_28 + header.reserved_40 + header.reserved_52 + getattr(header, "reserved_64", b"")
        self.expect(f"{name}: unnamed header bytes", reserved.hex(), unnamed.hex())

        entries = []
        for record, name_row in zip(parsed.entries, parsed.names):
            units = [int.from_bytes(name_row.units[i:i + 2], "little") for i in range(0, len(name_row.units), 2)]
            terminated = bool(units) and units[-1] == 0
            proper = units[:-1] if terminated else units
            text = bytes(name_row.units[:2 * len(proper)]).decode("utf-16-le", errors="replace")
            entries.append({"firstBlock": record.first_block, "byteLength": record.byte_length,
                            "name": text, "nameTerminated": terminated})
        listed = [{key: row[key] for key in ("firstBlock", "byteLength", "name", "nameTerminated")}
                  for row in report["entries"]]
        self.expect(f"{name}: entries", entries, listed)
        extents = [{"firstBlock": x.first_block, "blockCount": x.block_count} for x in parsed.extents]
        self.expect(f"{name}: extents", extents,
                    [{key: row[key] for key in ("firstBlock", "blockCount")} for row in report["extents"]])

        # The tables back to back, where zentrel-inspect --header places them.
        lengths = {"header": 64 if header.version == 0x10016 else 132,
                   "leadWords": 4 * len(parsed.lead_words), "entries": 24 * len(parsed.entries),
                   "extents": 8 * len(parsed.extents), "names": sum(2 + len(n.units) for n in parsed.names),
                   "trailWords": 4 * len(parsed.trail_words)}
        self.expect(f"{name}: table lengths", lengths,
                    {span["part"]: span["length"] for span in report["layout"]["tables"]})

    def check_magic(self, path, report):
        stored = report["header"]
        kind = ("zentrel block cache" if report["figures"]["fileBytes"] > stored["indexAreaBytes"]
                else "zentrel block cache index")
        version = "0x10016 (64-byte header)" if stored["shortHeader"] else "0x10017"
        want = (f"{kind}, version {version}, {stored['entryCount']} entries, {stored['extentCount']} extents, "
                f"block size {stored['blockSize']}" + (", save in progress" if stored["saveInProgress"] else ""))
        got = run("file", "-b", "-m", self.magic(), path).stdout.decode().strip()
        self.expect(f"{path.name}: file(1)", got, want)
        mime = run("file", "-b", "--mime-type", "-m", self.magic(), path).stdout.decode().strip()
        self.expect(f"{path.name}: file(1) --mime-type", mime,
                    "application/x-zentrel-cache" if kind == "zentrel block cache" else "application/x-zentrel-index")

    def magic(self):
        return f"{SYSTEM_MAGIC}:{self.source / 'docs/zentrel.magic'}"

    def check_no_false_match(self, named):
        """file(1) with the magic over every file of the corpus that holds no index this format describes
        (`named` are those that do) and every regular file of /usr/bin and /etc: not one may be taken for a
        zentrel file."""
        def described(path):  # begins with a version this format describes: a zentrel file, if a damaged one
            with open(path, "rb") as file:
                return file.read(4) in (b"\x17\x00\x01\x00", b"\x16\x00\x01\x00")
        corpus = sorted(p for p in (self.source / "fuzz/corpus").iterdir()
                        if p.is_file() and p not in named and not described(p))
        system = []
        for top in ("/usr/bin", "/etc"):
            for folder, _, names in os.walk(top):
                system += [Path(folder) / name for name in names
                           if (Path(folder) / name).is_file() and not (Path(folder) / name).is_symlink()]
        candidates = corpus + sorted(system)
        false_matches = []
        for start in range(0, len(candidates), 500):
            batch = candidates[start:start + 500]
            # One "NAME\0: DESCRIPTION" line a file, whatever the name holds.
            result = subprocess.run(["file", "-0", "-m", self.magic(), "--", *map(str, batch)], capture_output=True)
            for line in result.stdout.decode("utf-8", "replace").split("\n"):
                name, _, description = line.partition("\0")
                if "zentrel" in description:
                    false_matches.append(f"{name}{description}")
        for match in false_matches:
            self.failures.append(f"file(1) takes a file for a zentrel file: {match}")
        if not false_matches:
            self.passed += 1
        print(f"file(1) with the magic: {len(candidates)} files that hold no index ({len(corpus)} of the corpus, "
              f"{len(system)} of /usr/bin and /etc), {len(false_matches)} taken for a zentrel file")

    def check_unknown_version(self):
        path = self.source / "fuzz/corpus/unknown-version.zcache"
        try:
            ZentrelIndex.from_file(str(path))
            self.failures.append(f"{path.name}: the description reads an index of an unknown version")
        except kaitaistruct.ValidationNotAnyOfError:
            self.passed += 1
        got = run("file", "-b", "-m", self.magic(), path).stdout.decode().strip()
        self.expect(f"{path.name}: file(1)", got.startswith("zentrel"), False)

    def run(self):
        self.work.mkdir(parents=True, exist_ok=True)
        self.compile_description()
        files = self.files()
        for path in files:
            result = run(self.build / "inspect/zentrel-inspect", "--json", "--entries", "--header", path)
            [report] = json.loads(result.stdout)  # one document a file, in an array
            self.check_description(path, report)
            self.check_magic(path, report)
        self.check_unknown_version()
        self.check_no_false_match(set(files))
        for failure in self.failures:
            print("FAILED " + failure)
        print(f"format descriptions: {self.passed} passed, {len(self.failures)} failed")
        return 0 if not self.failures else 1


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(Checker(*sys.argv[1:]).run())

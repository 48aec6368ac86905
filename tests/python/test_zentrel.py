"""The Python module over the built library, held to zentrel-inspect's JSON of the same files.

Run by CTest (Python.Module) with ZENTREL_LIBRARY naming the built library, ZENTREL_BUILD the build tree
and PYTHONPATH the module's folder."""

import json
import os
import subprocess
import tomllib
from pathlib import Path

import pytest

import zentrel

SOURCE = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("ZENTREL_BUILD", SOURCE / "build" / "test"))
SAMPLE = SOURCE / "samples" / "sample.zcache"
CORPUS = SOURCE / "fuzz" / "corpus"


def inspect_json(path):
    run = subprocess.run(
        [BUILD / "inspect" / "zentrel-inspect", "--json", "--entries", str(path)], capture_output=True, check=False
    )
    return json.loads(run.stdout)[0]


def entry_data_byte(row, k):
    """Byte k of entry `row`'s data in a cache made with --with-data (the fixture builder's pattern)."""
    return (k * 131 + row * 29 + (k >> 9) + 1) & 0xFF


@pytest.fixture(scope="module")
def made(tmp_path_factory):
    """The sample with data behind its entries, and with hostile names."""
    folder = tmp_path_factory.mktemp("caches")
    files = {}
    for option in ("--with-data", "--hostile-names"):
        files[option] = folder / (option.strip("-") + ".zcache")
        subprocess.run([BUILD / "tests" / "make-sample-cache", files[option], option], check=True)
    return files


def test_versions():
    assert zentrel.version().startswith("2.")
    major, minor, patch = (int(part) for part in zentrel.version().split("-")[0].split("."))
    assert zentrel.version_number() == major * 10000 + minor * 100 + patch
    # The module's own version is the library's release ("2.0.0", before it "2.0.0.dev0" in Python's
    # spelling of a pre-release).
    with open(SOURCE / "bindings" / "python" / "pyproject.toml", "rb") as project:
        declared = tomllib.load(project)["project"]["version"]
    assert declared.split(".dev")[0] == zentrel.version().split("-")[0]


@pytest.mark.parametrize("name", ["sample", "--hostile-names", "--with-data"])
def test_agrees_with_zentrel_inspect(name, made):
    path = SAMPLE if name == "sample" else made[name]
    expected = inspect_json(path)
    with zentrel.open(path) as index:
        header = expected["header"]
        assert index.header.version == header["version"]
        assert index.header.block_size == header["blockSize"]
        assert index.header.capacity_bytes == header["capacityBytes"]
        assert index.header.entry_count == header["entryCount"]
        assert index.header.save_count == header["saveCount"]
        assert index.header.save_in_progress == header["saveInProgress"]
        assert len(index.entries) == len(expected["entries"])
        for entry, shown in zip(index.entries, expected["entries"]):
            assert (entry.row, entry.first_block, entry.byte_length, entry.block_count) == (
                shown["rowIndex"],
                shown["firstBlock"],
                shown["byteLength"],
                shown["blocks"],
            )
            assert entry.name_terminated == shown["nameTerminated"]
            assert entry.name == shown["name"]
            units = entry.raw_name.decode("utf-16-le", "surrogatepass")
            if entry.name_terminated:
                assert units.endswith("\0")
                units = units[:-1]
            assert entry.name_not_utf16 == any(0xD800 <= ord(unit) < 0xE000 for unit in units)
            if not entry.name_not_utf16:
                assert units == entry.name
        assert [(e.first_block, e.block_count) for e in index.extents] == [
            (e["firstBlock"], e["blockCount"]) for e in expected["extents"]
        ]


def test_entry_data_and_its_bounds(made):
    with zentrel.open(made["--with-data"]) as index:
        for entry in index.entries:
            data = entry.read()
            assert len(data) == entry.byte_length
            assert data[:64] == bytes(entry_data_byte(entry.row, k) for k in range(64))
        last = index.entries[-1]
        tail = range(last.byte_length - 3, last.byte_length)
        assert last.read(last.byte_length - 3) == bytes(entry_data_byte(last.row, k) for k in tail)
        with pytest.raises(zentrel.Error) as beyond:
            last.read(0, last.byte_length + 1)
        assert beyond.value.status == zentrel.Status.NO_SUCH_ROW
    # An index without the cache's data behind it.
    with zentrel.open(SAMPLE) as index, pytest.raises(zentrel.Error) as cut:
        index.entries[1].read()
    assert cut.value.status == zentrel.Status.FILE_TOO_SHORT


def test_plan_and_check_of_the_sample():
    with zentrel.open(SAMPLE) as index:
        plan = index.plan()
        assert not plan.refused
        assert (plan.area_bytes_after, plan.entries_removed, plan.entries_shortened) == (413696, 1, 1)
        kinds = {finding.kind for finding in index.check()}
        assert "save-grows-area" in kinds
        assert index.usage_percent is not None


def test_errors_carry_the_status_and_the_words(tmp_path):
    with pytest.raises(zentrel.Error) as missing:
        zentrel.open(tmp_path / "missing")
    assert missing.value.status == zentrel.Status.CANNOT_OPEN
    assert missing.value.words.startswith("cannot open the file")
    (tmp_path / "cut").write_bytes(SAMPLE.read_bytes()[:300])
    with pytest.raises(zentrel.Error) as cut:
        zentrel.open(tmp_path / "cut")
    assert cut.value.status == zentrel.Status.FILE_TOO_SHORT
    assert "the file ends after 300 bytes" in str(cut.value)


@pytest.mark.parametrize("content", [b"\x18\x00\x01\x00" + bytes(200), b"root:x:0:0:root:/root:/bin/bash\n" * 40])
def test_an_unknown_version_gives_its_header_and_no_rows(tmp_path, content):
    (tmp_path / "file").write_bytes(content)
    with pytest.raises(zentrel.UnknownVersion) as unknown:
        zentrel.open(tmp_path / "file")
    assert unknown.value.status == zentrel.Status.UNKNOWN_VERSION
    assert unknown.value.header.bytes == content[:132]
    assert "not a zentrel index" in unknown.value.words


def test_extract_as_zentrel_hdr(tmp_path):
    output = tmp_path / "index.hdr"
    assert zentrel.extract(SAMPLE, output) == ""
    with zentrel.open(output) as extracted:
        assert len(extracted.entries) == 3
    with pytest.raises(zentrel.Error) as refused:
        zentrel.extract(SAMPLE, SAMPLE)
    assert refused.value.status == zentrel.Status.OUTPUT_REFUSED
    assert refused.value.words.startswith("the output is the cache itself")


def test_hostile_corpus_gives_errors_or_rows_only():
    for path in sorted(CORPUS.iterdir()):
        try:
            with zentrel.open(path) as index:
                for entry in index.entries:
                    assert isinstance(entry.name, str)
                index.check()
                index.plan()
        except zentrel.Error as error:
            assert isinstance(error.status, zentrel.Status), path


def test_a_closed_index_refuses_calls():
    index = zentrel.open(SAMPLE)
    index.close()
    with pytest.raises(ValueError):
        index.plan()


def test_agrees_with_the_kaitai_parser_field_for_field(made, tmp_path):
    """The module and the Kaitai-made parser kept beside it read the same caches alike, every field."""
    # CI has Debian's Kaitai Struct runtime and must run this; elsewhere it may be missing.
    if os.environ.get("ZENTREL_REQUIRE_PYTEST") == "1":
        import zentrel_index as kaitai
    else:
        kaitai = pytest.importorskip("zentrel_index")
    synthetic = tmp_path / "synthetic.zcache"
    subprocess.run(
        [BUILD / "bench" / "make-synthetic-cache", synthetic, "3000", "--extents", "500", "--name-units", "1-90"],
        check=True,
        capture_output=True,
    )
    extracted = tmp_path / "extracted.hdr"
    zentrel.extract(synthetic, extracted)
    for path in (SAMPLE, made["--hostile-names"], made["--with-data"], synthetic, extracted):
        parsed = kaitai.ZentrelIndex.from_file(str(path))
        with zentrel.open(path) as index:
            header = index.header
            for field in ("capacity_bytes", "index_area_bytes", "block_size", "entry_count", "extent_count",
                          "flags", "save_count", "usage_percent"):
                assert getattr(header, field) == getattr(parsed.header, field), (path, field)
            assert header.version == parsed.header.version
            assert header.save_in_progress == parsed.header.save_in_progress
            assert len(index.entries) == len(parsed.entries)
            for entry, record, name, lead, trail in zip(
                index.entries, parsed.entries, parsed.names, parsed.lead_words, parsed.trail_words
            ):
                assert (entry.first_block, entry.byte_length) == (record.first_block, record.byte_length)
                assert entry.preserved == record.preserved
                assert list(entry.trimmed_words) == record.trim_cleared
                assert (entry.lead_word, entry.trail_word) == (lead, trail)
                assert entry.raw_name == name.units
            assert [(e.first_block, e.block_count) for e in index.extents] == [
                (e.first_block, e.block_count) for e in parsed.extents
            ]

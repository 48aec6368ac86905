"""The index of a zentrel block-cache file, through the zentrel library (libzentrel.so.1, zentrel.dll).

    import zentrel
    with zentrel.open("cache.zcache") as index:
        print(index.header.block_size)
        for entry in index.entries:
            print(entry.row, entry.first_block, entry.byte_length, entry.name)
        data = index.entries[0].read()

Every failure is a zentrel.Error carrying the library's status and its words; a file of an index version
the library does not read raises zentrel.UnknownVersion, which holds the file's header.
"""

from __future__ import annotations

import ctypes
import os
import sys
from collections.abc import Sequence
from dataclasses import dataclass, field
from typing import Callable, Generic, Iterator, Optional, TypeVar, Union, overload

from . import _native
from ._native import Status

__all__ = [
    "Entry",
    "Error",
    "Extent",
    "Finding",
    "Header",
    "Index",
    "Plan",
    "Status",
    "UnknownVersion",
    "extract",
    "open",
    "version",
    "version_number",
]

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Error(Exception):
    """A call of the library failed: `status` says how (a zentrel.Status), `words` what happened."""

    def __init__(self, status: int, words: str = "") -> None:
        self.status = Status(status) if status in Status._value2member_map_ else status
        self.words = words
        text = _native.status_text(status)
        super().__init__(f"{text}: {words}" if words else text)


class UnknownVersion(Error):
    """The file holds the header of an index version the library does not read: `header` has its fields,
    and there are no rows."""

    def __init__(self, words: str, header: "Header") -> None:
        super().__init__(Status.UNKNOWN_VERSION, words)
        self.header = header


@dataclass(frozen=True)
class Header:
    version: int
    short_header: bool
    capacity_bytes: int
    index_area_bytes: int
    block_size: int
    entry_count: int  # as the header claims
    extent_count: int
    flags: int
    save_count: int
    usage_percent: int  # as the last save recorded it
    bytes: bytes  # the 132 header bytes as the file holds them

    @property
    def save_in_progress(self) -> bool:
        return bool(self.flags & _native.FLAG_SAVE_IN_PROGRESS)


@dataclass(frozen=True)
class Entry:
    row: int
    first_block: int
    byte_length: int
    block_count: int
    lead_word: int
    trail_word: int
    trimmed_words: tuple[int, int]
    preserved: bytes
    name: str  # without the terminating NUL; a unit that is no valid UTF-16 is U+FFFD
    raw_name: bytes  # the stored units exactly, UTF-16LE, the terminating NUL among them
    name_not_utf16: bool
    name_terminated: bool
    _index: "Index" = field(repr=False, compare=False)

    def read(self, offset: int = 0, size: Optional[int] = None) -> bytes:
        """The entry's data from the cache file: `size` bytes from `offset` on (all the rest by default)."""
        if size is None:
            size = self.byte_length - offset
        return self._index._read_entry_data(self.row, offset, size)


@dataclass(frozen=True)
class Extent:
    row: int
    first_block: int
    block_count: int


@dataclass(frozen=True)
class Plan:
    """What a save of the index (an extraction) would do, as zentrel-inspect --plan shows it."""

    refused: bool
    refusal: str
    area_bytes_before: int
    area_bytes_after: int
    entries_removed: int
    entries_shortened: int
    extents_removed: int
    extents_shortened: int
    entry_count_after: int
    extent_count_after: int
    usage_percent_after: int
    save_count_after: int


@dataclass(frozen=True)
class Finding:
    """One thing a sound index does not have, as zentrel-inspect --check names it, with the rows it is
    about (None where it is about none)."""

    kind: str
    entry: Optional[int]
    extent: Optional[int]
    other_entry: Optional[int]
    other_extent: Optional[int]


Row = TypeVar("Row")


class _Rows(Sequence, Generic[Row]):
    """A table's rows, each made when it is asked for."""

    def __init__(self, count: int, row: Callable[[int], Row]) -> None:
        self._count = count
        self._row = row

    def __len__(self) -> int:
        return self._count

    @overload
    def __getitem__(self, i: int) -> Row: ...
    @overload
    def __getitem__(self, i: slice) -> list[Row]: ...
    def __getitem__(self, i):
        if isinstance(i, slice):
            return [self._row(j) for j in range(*i.indices(self._count))]
        if i < 0:
            i += self._count
        if not 0 <= i < self._count:
            raise IndexError("no such row")
        return self._row(i)

    def __iter__(self) -> Iterator[Row]:
        return (self._row(i) for i in range(self._count))


def _row_or_none(value: int) -> Optional[int]:
    return None if value == _native.NO_ROW else value


class Index:
    """An open index; close it (or use it in a `with`), which closes its file."""

    def __init__(self, handle: ctypes.c_void_p) -> None:
        self._handle = handle
        self.header = self._header()
        lib = _native.library()
        self.entries: Sequence[Entry] = _Rows(lib.zentrel_entry_count(handle), self._entry)
        self.extents: Sequence[Extent] = _Rows(lib.zentrel_extent_count(handle), self._extent)

    def __enter__(self) -> "Index":
        return self

    def __exit__(self, *exception) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()

    def close(self) -> None:
        handle, self._handle = getattr(self, "_handle", None), None
        if handle:
            _native.library().zentrel_close(handle)

    def _live(self) -> ctypes.c_void_p:
        if not self._handle:
            raise ValueError("the index is closed")
        return self._handle

    def _fail(self, status: int) -> Error:
        return Error(status, _native.last_error(self._handle))

    def _header(self) -> Header:
        return _header_of(self._live())

    def _entry(self, row: int) -> Entry:
        entry = _native.EntryStruct(struct_size=ctypes.sizeof(_native.EntryStruct))
        status = _native.library().zentrel_get_entry(self._live(), row, ctypes.byref(entry))
        if status != Status.OK:
            raise self._fail(status)
        raw = ctypes.string_at(entry.raw_name, 2 * entry.raw_name_units) if entry.raw_name_units else b""
        if sys.byteorder != "little":
            raw = b"".join(raw[i : i + 2][::-1] for i in range(0, len(raw), 2))
        return Entry(
            row=row,
            first_block=entry.first_block,
            byte_length=entry.byte_length,
            block_count=entry.block_count,
            lead_word=entry.lead_word,
            trail_word=entry.trail_word,
            trimmed_words=(entry.trimmed_words[0], entry.trimmed_words[1]),
            preserved=bytes(entry.preserved),
            name=ctypes.string_at(entry.name, entry.name_bytes).decode("utf-8"),
            raw_name=raw,
            name_not_utf16=bool(entry.name_not_utf16),
            name_terminated=bool(entry.name_terminated),
            _index=self,
        )

    def _extent(self, row: int) -> Extent:
        extent = _native.ExtentStruct(struct_size=ctypes.sizeof(_native.ExtentStruct))
        status = _native.library().zentrel_get_extent(self._live(), row, ctypes.byref(extent))
        if status != Status.OK:
            raise self._fail(status)
        return Extent(row=row, first_block=extent.first_block, block_count=extent.block_count)

    def _read_entry_data(self, row: int, offset: int, size: int) -> bytes:
        if offset < 0 or size < 0:
            raise ValueError("offset and size cannot be negative")
        buffer = ctypes.create_string_buffer(size)
        status = _native.library().zentrel_read_entry_data(self._live(), row, offset, buffer, size)
        if status != Status.OK:
            raise self._fail(status)
        return buffer.raw

    @property
    def usage_percent(self) -> Optional[int]:
        """The share of the capacity that the entries' blocks take now; None where no figure can be had."""
        percent = ctypes.c_uint32()
        status = _native.library().zentrel_usage_percent(self._live(), ctypes.byref(percent))
        return percent.value if status == Status.OK else None

    def plan(self) -> Plan:
        plan = _native.PlanStruct(struct_size=ctypes.sizeof(_native.PlanStruct))
        status = _native.library().zentrel_plan_save(self._live(), ctypes.byref(plan))
        if status != Status.OK:
            raise self._fail(status)
        return Plan(
            refused=bool(plan.refused),
            refusal=_native.last_error(self._handle) if plan.refused else "",
            area_bytes_before=plan.area_bytes_before,
            area_bytes_after=plan.area_bytes_after,
            entries_removed=plan.entries_removed,
            entries_shortened=plan.entries_shortened,
            extents_removed=plan.extents_removed,
            extents_shortened=plan.extents_shortened,
            entry_count_after=plan.entry_count_after,
            extent_count_after=plan.extent_count_after,
            usage_percent_after=plan.usage_percent_after,
            save_count_after=plan.save_count_after,
        )

    def check(self) -> list[Finding]:
        lib = _native.library()
        count = ctypes.c_size_t()
        status = lib.zentrel_check(self._live(), ctypes.byref(count))
        if status != Status.OK:
            raise self._fail(status)
        findings = []
        for number in range(count.value):
            finding = _native.FindingStruct(struct_size=ctypes.sizeof(_native.FindingStruct))
            status = lib.zentrel_get_finding(self._handle, number, ctypes.byref(finding))
            if status != Status.OK:
                raise self._fail(status)
            findings.append(
                Finding(
                    kind=finding.kind_name.decode("ascii"),
                    entry=_row_or_none(finding.entry),
                    extent=_row_or_none(finding.extent),
                    other_entry=_row_or_none(finding.other_entry),
                    other_extent=_row_or_none(finding.other_extent),
                )
            )
        return findings


def _header_of(handle: ctypes.c_void_p) -> Header:
    header = _native.HeaderStruct(struct_size=ctypes.sizeof(_native.HeaderStruct))
    status = _native.library().zentrel_get_header(handle, ctypes.byref(header))
    if status != Status.OK:
        raise Error(status, _native.last_error(handle))
    return Header(
        version=header.version,
        short_header=bool(header.short_header),
        capacity_bytes=header.capacity_bytes,
        index_area_bytes=header.index_area_bytes,
        block_size=header.block_size,
        entry_count=header.entry_count,
        extent_count=header.extent_count,
        flags=header.flags,
        save_count=header.save_count,
        usage_percent=header.usage_percent,
        bytes=bytes(header.bytes),
    )


def _path_bytes(path: PathLike) -> bytes:
    path = os.fspath(path)
    if isinstance(path, bytes):
        return path
    # On POSIX a path's bytes as the system has them (names that are not UTF-8 too); on Windows UTF-8.
    return os.fsencode(path) if os.name != "nt" else path.encode("utf-8", "surrogatepass")


def open(path: PathLike) -> Index:  # noqa: A001 - the module's verb, as zentrel_open
    """Opens the cache or extracted index at `path` and reads its index."""
    lib = _native.library()
    handle = ctypes.c_void_p()
    status = lib.zentrel_open(_path_bytes(path), ctypes.byref(handle))
    if status == Status.OK:
        return Index(handle)
    try:
        words = _native.last_error(handle)
        if status == Status.UNKNOWN_VERSION:
            raise UnknownVersion(words, _header_of(handle))
        raise Error(status, words)
    finally:
        lib.zentrel_close(handle)


def extract(cache: PathLike, output: PathLike) -> str:
    """Extracts the index of `cache` into `output` by zentrel-hdr's rules; returns zentrel-hdr's note (empty
    when it has none), raises zentrel.Error with its reason when the index was not written."""
    reason = ctypes.create_string_buffer(4096)
    status = _native.library().zentrel_extract(_path_bytes(cache), _path_bytes(output), reason, len(reason))
    words = reason.value.decode("utf-8", "replace")
    if status != Status.OK:
        raise Error(status, words)
    return words


def version() -> str:
    """The library's version as the programs' --version print it: "2.0.0", or "2.0.0-dev" between releases."""
    return _native.library().zentrel_version_string().decode("ascii")


def version_number() -> int:
    """MAJOR * 10000 + MINOR * 100 + PATCH of the library that runs."""
    return _native.library().zentrel_version_number()

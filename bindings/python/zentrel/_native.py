"""The zentrel library's C interface (include/zentrel/zentrel.h) as ctypes sees it."""

from __future__ import annotations

import ctypes
import ctypes.util
import enum
import os
import sys
import sysconfig
from typing import Optional

# The interface's major version, which names the shared library: a library of another major version has
# another interface, and is not loaded.
INTERFACE_MAJOR = 1
FLAG_SAVE_IN_PROGRESS = 2
NO_ROW = 0xFFFFFFFF


class Status(enum.IntEnum):
    OK = 0
    UNKNOWN_VERSION = 1
    INVALID_ARGUMENT = 2
    NO_MEMORY = 3
    CANNOT_OPEN = 4
    READ_FAILED = 5
    FILE_TOO_SHORT = 6
    NO_SUCH_ROW = 7
    NOT_LOADED = 8
    SAVE_REFUSED = 9
    OUTPUT_REFUSED = 10
    SAVE_FAILED = 11


class HeaderStruct(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("version", ctypes.c_uint32),
        ("short_header", ctypes.c_int),
        ("capacity_bytes", ctypes.c_uint64),
        ("index_area_bytes", ctypes.c_uint32),
        ("block_size", ctypes.c_uint32),
        ("entry_count", ctypes.c_uint32),
        ("extent_count", ctypes.c_uint32),
        ("flags", ctypes.c_uint32),
        ("save_count", ctypes.c_uint32),
        ("usage_percent", ctypes.c_uint32),
        ("bytes", ctypes.c_uint8 * 132),
    ]


class EntryStruct(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("first_block", ctypes.c_uint32),
        ("byte_length", ctypes.c_uint32),
        ("block_count", ctypes.c_uint64),
        ("lead_word", ctypes.c_uint32),
        ("trail_word", ctypes.c_uint32),
        ("trimmed_words", ctypes.c_uint32 * 2),
        ("preserved", ctypes.c_uint8 * 8),
        ("name", ctypes.c_void_p),
        ("name_bytes", ctypes.c_size_t),
        ("name_not_utf16", ctypes.c_int),
        ("name_terminated", ctypes.c_int),
        ("raw_name", ctypes.c_void_p),
        ("raw_name_units", ctypes.c_size_t),
    ]


class ExtentStruct(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("first_block", ctypes.c_uint32),
        ("block_count", ctypes.c_uint32),
    ]


class PlanStruct(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("refused", ctypes.c_int),
        ("area_bytes_before", ctypes.c_uint32),
        ("area_bytes_after", ctypes.c_uint32),
        ("entries_removed", ctypes.c_size_t),
        ("entries_shortened", ctypes.c_size_t),
        ("extents_removed", ctypes.c_size_t),
        ("extents_shortened", ctypes.c_size_t),
        ("entry_count_after", ctypes.c_uint32),
        ("extent_count_after", ctypes.c_uint32),
        ("usage_percent_after", ctypes.c_uint32),
        ("save_count_after", ctypes.c_uint32),
    ]


class FindingStruct(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("kind", ctypes.c_int),
        ("kind_name", ctypes.c_char_p),
        ("entry", ctypes.c_uint32),
        ("extent", ctypes.c_uint32),
        ("other_entry", ctypes.c_uint32),
        ("other_extent", ctypes.c_uint32),
    ]


def _library_names() -> list[str]:
    """Where the library is looked for: ZENTREL_LIBRARY names the file itself; otherwise the library of the
    tree the module is installed in (PREFIX/lib/ beside PREFIX/lib/python3/dist-packages/zentrel/), where
    there is one, then the system's search for it by its name (beside a Windows program, the loader's
    paths on Linux, where Debian's libzentrel1 puts it)."""
    named = os.environ.get("ZENTREL_LIBRARY")
    if named:
        return [named]
    if sys.platform == "win32":
        return ["zentrel.dll"]
    if sys.platform == "darwin":
        return [f"libzentrel.{INTERFACE_MAJOR}.dylib"]
    name = f"libzentrel.so.{INTERFACE_MAJOR}"
    lib = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
    # Debian's library folder is lib/ARCHITECTURE (lib/x86_64-linux-gnu), which its python3 names.
    folders = [lib, os.path.join(lib, sysconfig.get_config_var("MULTIARCH") or "")]
    return [path for path in (os.path.join(folder, name) for folder in folders) if os.path.isfile(path)] + [name]


def _declare(lib: ctypes.CDLL) -> None:
    handle = ctypes.c_void_p
    out_handle = ctypes.POINTER(ctypes.c_void_p)
    signatures = {
        "zentrel_version_number": (ctypes.c_uint, []),
        "zentrel_version_string": (ctypes.c_char_p, []),
        "zentrel_reads_format_version": (ctypes.c_int, [ctypes.c_uint32]),
        "zentrel_status_text": (ctypes.c_char_p, [ctypes.c_int]),
        "zentrel_open": (ctypes.c_int, [ctypes.c_char_p, out_handle]),
        "zentrel_close": (None, [handle]),
        "zentrel_last_error": (ctypes.c_char_p, [handle]),
        "zentrel_get_header": (ctypes.c_int, [handle, ctypes.POINTER(HeaderStruct)]),
        "zentrel_entry_count": (ctypes.c_size_t, [handle]),
        "zentrel_extent_count": (ctypes.c_size_t, [handle]),
        "zentrel_get_entry": (ctypes.c_int, [handle, ctypes.c_size_t, ctypes.POINTER(EntryStruct)]),
        "zentrel_get_extent": (ctypes.c_int, [handle, ctypes.c_size_t, ctypes.POINTER(ExtentStruct)]),
        "zentrel_usage_percent": (ctypes.c_int, [handle, ctypes.POINTER(ctypes.c_uint32)]),
        "zentrel_read_entry_data": (
            ctypes.c_int,
            [handle, ctypes.c_size_t, ctypes.c_uint64, ctypes.c_void_p, ctypes.c_size_t],
        ),
        "zentrel_plan_save": (ctypes.c_int, [handle, ctypes.POINTER(PlanStruct)]),
        "zentrel_check": (ctypes.c_int, [handle, ctypes.POINTER(ctypes.c_size_t)]),
        "zentrel_get_finding": (ctypes.c_int, [handle, ctypes.c_size_t, ctypes.POINTER(FindingStruct)]),
        "zentrel_extract": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(lib, name)
        function.restype = result
        function.argtypes = arguments


_library: Optional[ctypes.CDLL] = None


def library() -> ctypes.CDLL:
    """The shared library, loaded at the first call."""
    global _library
    if _library is None:
        problems = []
        for name in _library_names():
            try:
                lib = ctypes.CDLL(name)
                break
            except OSError as problem:
                problems.append(str(problem))
        else:
            raise ImportError("the zentrel library cannot be loaded: " + "; ".join(problems))
        _declare(lib)
        _library = lib
    return _library


def status_text(status: int) -> str:
    return library().zentrel_status_text(status).decode("utf-8")


def last_error(handle: ctypes.c_void_p) -> str:
    return library().zentrel_last_error(handle).decode("utf-8", "replace")

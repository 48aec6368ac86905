#!/usr/bin/env python3
"""Lists the entries of a zentrel cache or index file with their names decoded: an example of the Python
parser that the build makes from zentrel_index.ksy (zentrel_index.py, installed beside this file).

    python3 list_entries.py FILE

It needs nothing but Kaitai Struct's Python runtime (Debian: python3-kaitaistruct). Each line gives an
entry's row, its first block, its length in bytes and its name.
"""
import sys

from zentrel_index import ZentrelIndex


def decoded(units):
    """A name's UTF-16LE bytes as text, without the terminating NUL that the cache stores with it. A name
    comes from the cache and need not be well formed: a unit that is no character shows as U+FFFD, and one
    that would not show as itself (a control character) as \\uXXXX."""
    if len(units) % 2 == 0 and units.endswith(b"\0\0"):
        units = units[:-2]
    text = units.decode("utf-16-le", errors="replace")
    return "".join(c if c.isprintable() else f"\\u{ord(c):04x}" for c in text)


def main(path):
    index = ZentrelIndex.from_file(path)
    for row, (entry, name) in enumerate(zip(index.entries, index.names)):
        print(f"{row}\t{entry.first_block}\t{entry.byte_length}\t{decoded(name.units)}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])

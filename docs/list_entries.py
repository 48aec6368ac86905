#!/usr/bin/env python3
"""Lists the entries of a zentrel cache or index file: an example of the Python module zentrel (Debian:
python3-zentrel), which reads the file through the zentrel library.

    python3 list_entries.py FILE

Each line gives an entry's row, its first block, its length in bytes and its name.
"""
import sys
from pathlib import Path

# Installed below a prefix other than /usr, the module lies in the same tree as this file:
# PREFIX/share/doc/zentrel-hdr/ beside PREFIX/lib/python3/dist-packages/.
sys.path.append(str(Path(__file__).resolve().parent / "../../../lib/python3/dist-packages"))
import zentrel  # noqa: E402

if len(sys.argv) != 2:
    sys.exit(__doc__)
try:
    with zentrel.open(sys.argv[1]) as index:
        for entry in index.entries:
            # A name comes from the cache: what would not show as itself (a control character) shows as \uXXXX.
            name = "".join(c if c.isprintable() else f"\\u{ord(c):04x}" for c in entry.name)
            print(f"{entry.row}\t{entry.first_block}\t{entry.byte_length}\t{name}")
except zentrel.Error as error:
    sys.exit(f"{sys.argv[1]}: {error}")

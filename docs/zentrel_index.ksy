meta:
  id: zentrel_index
  title: Index of a zentrel block cache (a cache file or an extracted index file)
  application: zentrel-hdr, zentrel-inspect
  file-extension:
    - zcache
    - hdr
  license: CC0-1.0
  ks-version: 0.10
  endian: le
doc: |
  A zentrel block cache file begins with its index: a header, then five tables that follow one another
  with no alignment or gaps. An extracted index file (written by zentrel-hdr) holds the same index and
  nothing else, padded with bytes of no meaning to a multiple of 512 bytes; a cache file goes on with
  the cached data, in blocks of `header.block_size` bytes counted from the start of the file, so that the
  index area takes the first blocks.

  Two versions share this layout: 0x10017, whose header is 132 bytes long, and the older 0x10016, whose
  header is only its first 64 bytes, the tables beginning at offset 64. The counts in the header give the
  tables' rows; nothing else in the header is needed to read them.
seq:
  - id: header
    type: header
  - id: lead_words
    type: u4
    repeat: expr
    repeat-expr: header.entry_count
    doc: One word per entry, not interpreted.
  - id: entries
    type: entry_record
    repeat: expr
    repeat-expr: header.entry_count
  - id: extents
    type: block_extent
    repeat: expr
    repeat-expr: header.extent_count
  - id: names
    type: name
    repeat: expr
    repeat-expr: header.entry_count
    doc: Row i names entry i.
  - id: trail_words
    type: u4
    repeat: expr
    repeat-expr: header.entry_count
    doc: One word per entry, not interpreted.
types:
  header:
    seq:
      - id: version
        type: u4
        valid:
          any-of:
            - 0x10017
            - 0x10016
        doc: 0x10017 (current, a 132-byte header) or 0x10016 (a 64-byte header).
      - id: capacity_bytes
        type: u8
        doc: The capacity of the cache in bytes; the denominator of the usage figure.
      - id: index_area_bytes
        type: u4
        doc: >-
          Bytes reserved for the index at the start of the cache file; a save grows it to the index's size
          plus 100 blocks when the index has outgrown it.
      - id: block_size
        type: u4
        doc: Bytes per block.
      - id: entry_count
        type: u4
        doc: The rows of lead_words, entries, names and trail_words.
      - id: extent_count
        type: u4
        doc: The rows of extents.
      - id: reserved_28
        size: 8
        doc: Not interpreted; carried through by every save.
      - id: flags
        type: u4
        doc: Bit value 2 is set while a save is under way; the other bits are carried through.
      - id: reserved_40
        size: 4
        doc: Not interpreted; carried through by every save.
      - id: save_count
        type: u4
        doc: Incremented by every save.
      - id: usage_percent
        type: u4
        doc: The share of the capacity that the entries' blocks take, in percent, as the last save found it.
      - id: reserved_52
        size: 12
        doc: Not interpreted; carried through by every save.
      - id: reserved_64
        size: 68
        if: version == 0x10017
        doc: Not interpreted; carried through by every save. Absent from a 0x10016 header.
    instances:
      header_bytes:
        value: 'version == 0x10017 ? 132 : 64'
      save_in_progress:
        value: (flags & 2) != 0
        doc: The last save of this index did not finish.
  entry_record:
    doc: >-
      One cached entry: byte_length bytes of data from block first_block on, taking whole blocks.
    seq:
      - id: preserved
        size: 8
        doc: Not interpreted; carried through.
      - id: trim_cleared
        type: u4
        repeat: expr
        repeat-expr: 2
        doc: Not interpreted; both words are set to 0 when a save shortens the entry.
      - id: byte_length
        type: u4
      - id: first_block
        type: u4
  block_extent:
    doc: A loose run of block_count blocks from block first_block on.
    seq:
      - id: first_block
        type: u4
      - id: block_count
        type: u4
  name:
    doc: >-
      An entry's name as UTF-16LE code units, normally ending in one NUL unit that the count includes.
      The name is its units without that last unit when it is a NUL, all of them otherwise: a NUL
      anywhere else is a unit of the name. Nothing makes the units well formed: a name can lack its NUL,
      hold one inside, or hold a surrogate that stands alone, so they are given as bytes.
    seq:
      - id: unit_count
        type: u2
      - id: units
        size: unit_count * 2

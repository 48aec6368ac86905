# This is a generated file! Please edit source .ksy file and use kaitai-struct-compiler to rebuild

import kaitaistruct
from kaitaistruct import KaitaiStruct, KaitaiStream, BytesIO


if getattr(kaitaistruct, 'API_VERSION', (0, 9)) < (0, 9):
    raise Exception("Incompatible Kaitai Struct Python API: 0.9 or later is required, but you have %s" % (kaitaistruct.__version__))

class ZentrelIndex(KaitaiStruct):
    """A zentrel block cache file begins with its index: a header, then five tables that follow one another
    with no alignment or gaps. An extracted index file (written by zentrel-hdr) holds the same index and
    nothing else, padded with bytes of no meaning to a multiple of 512 bytes; a cache file goes on with
    the cached data, in blocks of `header.block_size` bytes counted from the start of the file, so that the
    index area takes the first blocks.
    
    Two versions share this layout: 0x10017, whose header is 132 bytes long, and the older 0x10016, whose
    header is only its first 64 bytes, the tables beginning at offset 64. The counts in the header give the
    tables' rows; nothing else in the header is needed to read them.
    """
    def __init__(self, _io, _parent=None, _root=None):
        self._io = _io
        self._parent = _parent
        self._root = _root if _root else self
        self._read()

    def _read(self):
        self.header = ZentrelIndex.Header(self._io, self, self._root)
        self.lead_words = []
        for i in range(self.header.entry_count):
            self.lead_words.append(self._io.read_u4le())

        self.entries = []
        for i in range(self.header.entry_count):
            self.entries.append(ZentrelIndex.EntryRecord(self._io, self, self._root))

        self.extents = []
        for i in range(self.header.extent_count):
            self.extents.append(ZentrelIndex.BlockExtent(self._io, self, self._root))

        self.names = []
        for i in range(self.header.entry_count):
            self.names.append(ZentrelIndex.Name(self._io, self, self._root))

        self.trail_words = []
        for i in range(self.header.entry_count):
            self.trail_words.append(self._io.read_u4le())


    class Header(KaitaiStruct):
        def __init__(self, _io, _parent=None, _root=None):
            self._io = _io
            self._parent = _parent
            self._root = _root if _root else self
            self._read()

        def _read(self):
            self.version = self._io.read_u4le()
            if not  ((self.version == 65559) or (self.version == 65558)) :
                raise kaitaistruct.ValidationNotAnyOfError(self.version, self._io, u"/types/header/seq/0")
            self.capacity_bytes = self._io.read_u8le()
            self.index_area_bytes = self._io.read_u4le()
            self.block_size = self._io.read_u4le()
            self.entry_count = self._io.read_u4le()
            self.extent_count = self._io.read_u4le()
            self.reserved_28 = self._io.read_bytes(8)
            self.flags = self._io.read_u4le()
            self.reserved_40 = self._io.read_bytes(4)
            self.save_count = self._io.read_u4le()
            self.usage_percent = self._io.read_u4le()
            self.reserved_52 = self._io.read_bytes(12)
            if self.version == 65559:
                self.reserved_64 = self._io.read_bytes(68)


        @property
        def header_bytes(self):
            if hasattr(self, '_m_header_bytes'):
                return self._m_header_bytes

            self._m_header_bytes = (132 if self.version == 65559 else 64)
            return getattr(self, '_m_header_bytes', None)

        @property
        def save_in_progress(self):
            """The last save of this index did not finish."""
            if hasattr(self, '_m_save_in_progress'):
                return self._m_save_in_progress

            self._m_save_in_progress = (self.flags & 2) != 0
            return getattr(self, '_m_save_in_progress', None)


    class EntryRecord(KaitaiStruct):
        """One cached entry: byte_length bytes of data from block first_block on, taking whole blocks."""
        def __init__(self, _io, _parent=None, _root=None):
            self._io = _io
            self._parent = _parent
            self._root = _root if _root else self
            self._read()

        def _read(self):
            self.preserved = self._io.read_bytes(8)
            self.trim_cleared = []
            for i in range(2):
                self.trim_cleared.append(self._io.read_u4le())

            self.byte_length = self._io.read_u4le()
            self.first_block = self._io.read_u4le()


    class BlockExtent(KaitaiStruct):
        """A loose run of block_count blocks from block first_block on."""
        def __init__(self, _io, _parent=None, _root=None):
            self._io = _io
            self._parent = _parent
            self._root = _root if _root else self
            self._read()

        def _read(self):
            self.first_block = self._io.read_u4le()
            self.block_count = self._io.read_u4le()


    class Name(KaitaiStruct):
        """An entry's name as UTF-16LE code units, normally ending in one NUL unit that the count includes. The name is its units without that last unit when it is a NUL, all of them otherwise: a NUL anywhere else is a unit of the name. Nothing makes the units well formed: a name can lack its NUL, hold one inside, or hold a surrogate that stands alone, so they are given as bytes."""
        def __init__(self, _io, _parent=None, _root=None):
            self._io = _io
            self._parent = _parent
            self._root = _root if _root else self
            self._read()

        def _read(self):
            self.unit_count = self._io.read_u2le()
            self.units = self._io.read_bytes((self.unit_count * 2))




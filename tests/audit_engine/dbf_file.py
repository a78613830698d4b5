"""DBF files written byte by byte, independently of the C++ code under test.

Layout written (little-endian):

  header, 32 bytes:
    0      version byte
    1-3    date of last update YY MM DD
    4-7    record count (uint32)
    8-9    header length = offset of record 1 (uint16)
    10-11  record length including the deletion flag (uint16)
    28     table flags
  dBASE 7 (versions 0x04 and 0x8C): 36 more header bytes (language driver
  name and reserved bytes), then 48-byte descriptors from offset 68.

  32-byte descriptor: name 0-10 (NUL padded), type letter 11, extended type
  12, length 16, decimal count 17 (for 'C' the high byte of the length),
  flags 18.
  48-byte descriptor: name 0-31, type letter 32, length 33, decimal count 34,
  extended type 35, flags 37.

  the descriptors end with 0x0D; records follow at the header length, each a
  deletion flag ('*' deleted, ' ' live) and the field bytes back to back.

The bytes that a reader must not look at (update date, reserved header
bytes, language driver, the descriptors' address and reserved bytes) are
filled with JUNK, so that a reader that uses them is caught. Every layout
field can be overridden, so that malformed files can be made.
"""

import struct
from dataclasses import dataclass

DBASE7_VERSIONS = (0x04, 0x8C)
VISUAL_FOXPRO_VERSIONS = (0x30, 0x31)
JUNK = 0xA5


@dataclass
class Field:
    name: bytes
    letter: bytes
    length: int  # length byte, or the 16-bit length of a 'C' field
    dec: int = 0
    flags: int = 0

    def descriptor32(self) -> bytes:
        if self.letter == b"C":
            size = struct.pack("<H", self.length)
        else:
            size = bytes([self.length, self.dec])
        return (self.name[:11].ljust(11, b"\0") + self.letter +
                bytes([JUNK] * 4) + size + bytes([self.flags]) +
                bytes([JUNK] * 13))

    def descriptor48(self) -> bytes:
        return (self.name[:32].ljust(32, b"\0") + self.letter +
                bytes([self.length, self.dec, JUNK, JUNK, self.flags]) +
                bytes([JUNK] * 10))


def descriptors(version: int, fields) -> bytes:
    if version in DBASE7_VERSIONS:
        return b"".join(f.descriptor48() for f in fields)
    return b"".join(f.descriptor32() for f in fields)


def header(version: int, record_count: int, header_length: int,
           record_length: int, table_flags: int = 0) -> bytes:
    head = struct.pack("<B3BIHH16sB3s", version, JUNK, JUNK, JUNK,
                       record_count, header_length, record_length,
                       bytes([JUNK] * 16), table_flags, bytes([JUNK] * 3))
    if version in DBASE7_VERSIONS:
        head += bytes([JUNK] * 36)
    return head


def record(*values: bytes, flag: bytes = b" ") -> bytes:
    return flag + b"".join(values)


def dbf(version: int, fields, records=(), *, record_length=None,
        record_count=None, table_flags=0, tail=b"\x1a") -> bytes:
    """A complete file. The record length defaults to that of the first
    record (or 1 + the descriptor lengths when there is none); every record
    must have it (a truncated record goes into the tail)."""
    if record_length is None:
        record_length = (len(records[0]) if records else
                         1 + sum(f.length for f in fields))
    if any(len(r) != record_length for r in records):
        raise ValueError("records of another length than %d" % record_length)
    body = descriptors(version, fields) + b"\r"
    if version in VISUAL_FOXPRO_VERSIONS:
        body += b"\0" * 263  # the backlink area of Visual FoxPro
    head_size = 68 if version in DBASE7_VERSIONS else 32
    head = header(version, len(records) if record_count is None else record_count,
                  head_size + len(body), record_length, table_flags)
    return head + body + b"".join(records) + tail

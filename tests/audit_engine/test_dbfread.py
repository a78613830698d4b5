"""kvr-cli dump compared with dbfread, an independent reader, on files where
both follow the same reading rules.

Where dbfread reads differently, the files here avoid the difference, and
test_values.py holds our own rule instead:
- character fields: dbfread strips trailing blanks and NULs; we keep the
  blanks and cut at the first NUL (compared here after stripping blanks);
- names: dbfread keeps their case, we upper-case them;
- character widths above 255: dbfread takes the length byte alone;
- numbers: dbfread strips blanks on both sides (so '12' left-aligned is 12
  for it, no value for our 32-bit integers) and raises on malformed texts
  where we give no value (or 0 for 64-bit integers);
- dates: dbfread raises on an impossible date, we give no value, and we
  take non-digits by their code;
- logicals: dbfread also takes 't', 'f', 'Y', 'N' (and lower case); we
  take only 'T' and 'F';
- a half record at the end: dbfread delivers it, we do not;
- dBASE 7 files (48-byte descriptors): dbfread does not read them.
"""

import random

import dbfread

from dbf_file import Field, dbf, record
from kvr_cli import DumpCase

FIELDS = [Field(b"NOME", b"C", 12), Field(b"qtd", b"N", 9), Field(b"TOTAL", b"N", 14),
          Field(b"VALOR", b"N", 12, 2), Field(b"TAXA", b"F", 9, 4),
          Field(b"DATA", b"D", 8), Field(b"ATIVO", b"L", 1)]


def random_record(rng):
    def blank_or(width, text):
        return b" " * width if rng.random() < 0.1 else text.rjust(width)

    name = rng.choice([b"Jo\xe3o", b"CONDOM\xcdNIO", b"a b", b"", b"x" * 12])
    date = b"%04d%02d%02d" % (rng.randint(1900, 2099), rng.randint(1, 12),
                              rng.randint(1, 28))
    return record(
        name.ljust(12),
        blank_or(9, b"%d" % rng.randint(-99999999, 999999999)),
        blank_or(14, b"%d" % rng.randint(-10**13 + 1, 10**14 - 1)),
        blank_or(12, b"%.2f" % (rng.randint(-10**10, 10**11) / 100)),
        blank_or(9, b"%.4f" % (rng.randint(-999999, 9999999) / 10000)),
        b" " * 8 if rng.random() < 0.1 else date,
        rng.choice([b"T", b"F", b" "]),
        flag=b"*" if rng.random() < 0.2 else b" ")


def comparable(variant, letter):
    """Our variant in dbfread's terms."""
    if letter == "C":
        return variant.rstrip(" ")
    return variant


def dbfread_values(row, fields):
    values = []
    for field in fields:
        value = row[field.name]
        values.append(value.isoformat() if field.type == "D" and value else value)
    return values


class AgainstDbfread(DumpCase):
    def test_same_fields_and_records(self):
        rng = random.Random(20240131)
        records = [random_record(rng) for _ in range(700)]  # several buffer-loads
        for version in (0x03, 0x83, 0x8B, 0xF5, 0x30):
            with self.subTest(version=hex(version)):
                data = dbf(version, FIELDS, records)
                path = self.write(data)
                oracle = dbfread.DBF(path, encoding="cp1252", load=True,
                                     char_decode_errors="strict")
                self.compare(self.dump(data), oracle, deleted=False)
                self.compare(self.dump(data, "--all"), oracle, deleted=True)

    def compare(self, doc, oracle, deleted):
        self.assertEqual([(f["name"], f["letter"], f["size"] or None) for f in doc["fields"]],
                         [(f.name.upper(), f.type, f.length if f.type == "C" else None)
                          for f in oracle.fields])
        self.assertEqual([(f["width"], f["decimals"]) for f in doc["fields"]],
                         [(f.length, f.decimal_count if f.type in "NF" else 0)
                          for f in oracle.fields])
        letters = [f["letter"] for f in doc["fields"]]
        ours = [r for r in doc["records"] if r["deleted"] == deleted]
        theirs = oracle.deleted if deleted else oracle.records
        self.assertEqual(len(ours), len(theirs))
        for mine, row in zip(ours, theirs):
            self.assertEqual([comparable(v["variant"], letter)
                              for v, letter in zip(mine["values"], letters)],
                             dbfread_values(row, oracle.fields), mine["recno"])

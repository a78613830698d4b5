"""Field values by kind: the null test, the text reader and the variant
reader, for blank, valid and malformed contents.

Each case is (field bytes, null test, text, variant). Texts are those of the
C locale (decimal point ".", dates dd/MM/yyyy); test_settings.py covers the
locale. Variants are compared with their JSON type: integers for the integer
kinds, floats for the floating-point kind, "YYYY-MM-DD" strings for dates.
"""

from dbf_file import Field, dbf, record
from kvr_cli import DumpCase

NO_VALUE = (False, "", None)  # not blank, but no value either
BLANK = (True, "", None)

INTEGER_CASES = [  # N or F of width 9, no decimals: 32-bit integers
    (b"      -12", False, "-12", -12),
    (b"000000012", False, "12", 12),
    (b"      +42", False, "42", 42),
    (b"        0", False, "0", 0),
    (b"-99999999", False, "-99999999", -99999999),
    (b"      $1F", False, "31", 31),
    (b"     0x1f", False, "31", 31),
    (b"      x1F", False, "31", 31),
    (b"      X1f", False, "31", 31),
    (b"     -$1F", False, "-31", -31),
    (b"$7FFFFFFF", False, "2147483647", 2147483647),
    (b"$80000000", *NO_VALUE),  # beyond the 32-bit range
    (b"$FFFFFFFF", *NO_VALUE),
    (b"12       ", *NO_VALUE),  # trailing blanks
    (b"*********", *NO_VALUE),
    (b"      1.5", *NO_VALUE),
    (b"     1,50", *NO_VALUE),
    (b"      1e3", *NO_VALUE),
    (b"    12 34", *NO_VALUE),
    (b"     - 12", *NO_VALUE),
    (b"      --5", *NO_VALUE),
    (b"        +", *NO_VALUE),
    (b"        -", *NO_VALUE),
    (b"        $", *NO_VALUE),
    (b"       0x", *NO_VALUE),
    (b"      $1G", *NO_VALUE),
    (b"\0" * 9, *NO_VALUE),
    (b" " * 9, *BLANK),
]

LARGEINT_CASES = [  # N or F of width 11, no decimals: 64-bit integers
    (b"        -12", False, "-12", -12),
    (b" 9876543210", False, "9876543210", 9876543210),
    (b"-9876543210", False, "-9876543210", -9876543210),
    (b"  $FFFFFFFF", False, "4294967295", 4294967295),
    (b"     0x7fff", False, "32767", 32767),
    # malformed but not blank: no text, and the variant reads 0
    (b"12         ", False, "", 0),
    (b"abc        ", False, "", 0),
    (b"***********", False, "", 0),
    (b"        1.5", False, "", 0),
    (b"\0" * 11, False, "", 0),
    (b" " * 11, *BLANK),
]

LARGEINT_RANGE_CASES = [  # width 20
    (b"-9223372036854775808", False, "-9223372036854775808", -2**63),
    (b" 9223372036854775807", False, "9223372036854775807", 2**63 - 1),
    (b"   $7FFFFFFFFFFFFFFF", False, "9223372036854775807", 2**63 - 1),
    (b" 9223372036854775808", False, "", 0),
    (b"   $8000000000000000", False, "", 0),
]

FLOAT_CASES = [  # N or F of width 9 with 2 decimals
    (b"  1234.50", False, "1234.5", 1234.5),
    (b"  -0.25  ", False, "-0.25", -0.25),
    (b"1.5      ", False, "1.5", 1.5),  # trailing blanks are skipped here
    (b"   +1.25 ", False, "1.25", 1.25),
    (b"        0", False, "0", 0.0),
    (b"        .", False, "0", 0.0),
    (b"       .5", False, "0.5", 0.5),
    (b"       5.", False, "5", 5.0),
    (b"    1.5E3", False, "1500", 1500.0),
    (b"   1.5e+3", False, "1500", 1500.0),
    (b"  -25E-4 ", False, "-0.0025", -0.0025),
    (b"     1E20", False, "1E20", 1e20),
    (b"   1E-5  ", False, "0.00001", 1e-5),
    (b"  1.5E-7 ", False, "1.5E-7", 1.5e-7),
    (b"  1234,50", *NO_VALUE),
    (b"        +", *NO_VALUE),
    (b"        -", *NO_VALUE),
    (b"    1E400", *NO_VALUE),  # overflows
    (b"*********", *NO_VALUE),
    (b"      $1F", *NO_VALUE),
    (b"     0x1f", *NO_VALUE),
    (b"      INF", *NO_VALUE),
    (b"      nan", *NO_VALUE),
    (b"   1 234 ", *NO_VALUE),
    (b"   - 1.5 ", *NO_VALUE),
    (b"   1.2.3 ", *NO_VALUE),
    (b"\0" * 9, *NO_VALUE),
    (b" " * 9, *BLANK),
]

FLOAT_TEXT_CASES = [  # width 20 with 2 decimals: the 15-digit text form
    (b"  1234.5678901234567", False, "1234.56789012346", 1234.5678901234567),
    (b" 0.30000000000000004", False, "0.3", 0.30000000000000004),
    (b"     999999999999999", False, "999999999999999", 999999999999999.0),
    (b"    1000000000000000", False, "1E15", 1e15),
    (b"  123456789012345678", False, "1.23456789012346E17", 123456789012345678.0),
    (b"         0.000012345", False, "0.000012345", 0.000012345),
    (b"        0.0000099999", False, "9.9999E-6", 0.0000099999),
]

DATE_CASES = [
    (b"20210131", False, "31/01/2021", "2021-01-31"),
    (b"20240229", False, "29/02/2024", "2024-02-29"),
    (b"20000229", False, "29/02/2000", "2000-02-29"),
    (b"99991231", False, "31/12/9999", "9999-12-31"),
    (b"00010101", False, "01/01/0001", "0001-01-01"),
    (b"00500101", False, "01/01/0050", "0050-01-01"),
    (b"2021013 ", False, "14/01/2021", "2021-01-14"),  # the blank counts as -16
    (b"2021011:", False, "20/01/2021", "2021-01-20"),  # ':' counts as 10
    (b"20210229", *NO_VALUE),
    (b"19000229", *NO_VALUE),
    (b"00000101", *NO_VALUE),
    (b"20211301", *NO_VALUE),
    (b"20210100", *NO_VALUE),
    (b"20210431", *NO_VALUE),
    (b"  210131", *NO_VALUE),  # the year comes out negative
    (b"2021-01-", *NO_VALUE),
    (b"\0" * 8, *NO_VALUE),
    (b" " * 8, *BLANK),
]

LOGICAL_CASES = [
    (b"T", False, "True", True),
    (b"F", False, "False", False),
    (b"t", *NO_VALUE),
    (b"f", *NO_VALUE),
    (b"?", *NO_VALUE),
    (b"Y", *NO_VALUE),
    (b"N", *NO_VALUE),
    (b"\0", *NO_VALUE),
    (b" ", *BLANK),
]

CHARACTER_CASES = [  # C of width 8: never null, trailing blanks kept
    (b"abc     ", False, "abc     ", "abc     "),
    (b"  x     ", False, "  x     ", "  x     "),
    (b" " * 8, False, " " * 8, " " * 8),
    (b"\0" * 8, False, "", ""),
    (b"AB\0CD   ", False, "AB", "AB"),
    (b"\xe7\xe3o \x80   ", False, "\xe7\xe3o \u20ac   ", "\xe7\xe3o \u20ac   "),
]


class Readers(DumpCase):
    def column(self, field, cells, version=0x03):
        """The values of one field over one record per cell."""
        doc = self.dump(dbf(version, [field], [record(c) for c in cells]))
        self.assertEqual(len(doc["records"]), len(cells))
        return [r["values"][0] for r in doc["records"]]

    def check(self, fields, cases, version=0x03):
        for field in fields:
            values = self.column(field, [c[0] for c in cases], version)
            for (cell, null, text, variant), value in zip(cases, values):
                with self.subTest(letter=field.letter, length=field.length,
                                  dec=field.dec, cell=cell):
                    self.assertEqual(value["null"], null)
                    self.assertEqual(value["text"], text)
                    self.assertEqual(value["variant"], variant)
                    self.assertIs(type(value["variant"]), type(variant))

    def test_integer(self):
        self.check([Field(b"N", b"N", 9), Field(b"F", b"F", 9)], INTEGER_CASES)

    def test_largeint(self):
        self.check([Field(b"N", b"N", 11), Field(b"F", b"F", 11)], LARGEINT_CASES)
        self.check([Field(b"N", b"N", 20)], LARGEINT_RANGE_CASES)
        self.check([Field(b"N", b"N", 10)],
                   [(b"2147483648", False, "2147483648", 2147483648),
                    (b"12        ", False, "", 0)])

    def test_float(self):
        self.check([Field(b"N", b"N", 9, 2), Field(b"F", b"F", 9, 2)], FLOAT_CASES)
        self.check([Field(b"N", b"N", 20, 2)], FLOAT_TEXT_CASES)

    def test_date(self):
        self.check([Field(b"D", b"D", 8)], DATE_CASES)

    def test_logical(self):
        self.check([Field(b"L", b"L", 1)], LOGICAL_CASES)

    def test_character(self):
        self.check([Field(b"C", b"C", 8)], CHARACTER_CASES)
        wide = b"x" * 10 + b" " * 289 + b"y"
        self.check([Field(b"C", b"C", 300)],
                   [(wide, False, wide.decode(), wide.decode())])

    def test_large_objects_are_null_when_blank(self):
        for letter, version in ((b"M", 0x03), (b"M", 0x83), (b"B", 0x8B),
                                (b"G", 0x8B), (b"P", 0xF5)):
            with self.subTest(letter=letter, version=hex(version)):
                values = self.column(Field(b"M", letter, 10),
                                     [b" " * 10, b"         1"], version)
                self.assertEqual([(v["null"], v["variant"]) for v in values][0],
                                 (True, None))
                self.assertFalse(values[1]["null"])

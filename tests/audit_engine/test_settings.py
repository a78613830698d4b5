"""What depends on the user's settings: the decimal separator and the short
date format of the text reader (from LC_ALL), and the code page the dump
converts the file's texts from (--encoding)."""

import re

from dbf_file import Field, dbf, record
from kvr_cli import DumpCase, run

MIXED_FIELDS = [Field(b"F", b"N", 9, 2), Field(b"D", b"D", 8), Field(b"I", b"N", 9),
                Field(b"G", b"N", 12), Field(b"L", b"L", 1)]
MIXED_RECORD = record(b" -1234.50", b"20210131", b"  -123456", b" 98765432101", b"T")


class Locale(DumpCase):
    def test_text_reader_follows_the_locale_and_variant_does_not(self):
        cases = {  # LC_ALL: float text, date text
            "C": ("-1234.5", "31/01/2021"),
            "pt_BR.UTF-8": ("-1234,5", "31/01/2021"),
            "en_US.UTF-8": ("-1234.5", "1/31/21"),
        }
        for locale, (number, date) in cases.items():
            with self.subTest(locale=locale):
                doc = self.dump(dbf(0x03, MIXED_FIELDS, [MIXED_RECORD]), locale=locale)
                values = doc["records"][0]["values"]
                self.assertEqual([v["text"] for v in values],
                                 [number, date, "-123456", "98765432101", "True"])
                self.assertEqual([v["variant"] for v in values],
                                 [-1234.5, "2021-01-31", -123456, 98765432101, True])

    def test_numbers_in_the_file_always_use_a_point(self):
        # Under a comma locale a comma in the file is still no number.
        doc = self.dump(dbf(0x03, [Field(b"F", b"N", 9, 2)],
                            [record(b"  1234,50"), record(b"   0.0001"), record(b"   1.5E-7")]),
                        locale="pt_BR.UTF-8")
        self.assertEqual([(v["text"], v["variant"]) for r in doc["records"]
                          for v in r["values"]],
                         [("", None), ("0,0001", 0.0001), ("1,5E-7", 1.5e-7)])


class Encoding(DumpCase):
    CODE_PAGES = [  # --encoding option, Python codec
        (None, "cp1252"), ("CP850", "cp850"), ("ISO-8859-1", "latin-1")]
    TEXT = b"\x80\xe7\xc7\xe3 \xa9"
    NAME = b"\xc7OD"

    def test_texts_and_names_are_converted_from_the_code_page(self):
        data = dbf(0x03, [Field(self.NAME, b"C", 6)], [record(self.TEXT)])
        for option, codec in self.CODE_PAGES:
            with self.subTest(encoding=option):
                doc = self.dump(data, *(["--encoding", option] if option else []))
                value = doc["records"][0]["values"][0]
                self.assertEqual(doc["fields"][0]["name"], self.NAME.decode(codec))
                self.assertEqual((value["text"], value["variant"]),
                                 (self.TEXT.decode(codec),) * 2)

    def test_bytes_undefined_in_windows_1252_survive_as_their_code_points(self):
        undefined = b"\x81\x8d\x8f\x90\x9d"
        doc = self.dump(dbf(0x03, [Field(b"C", b"C", 5)], [record(undefined)]))
        self.assertEqual(doc["records"][0]["values"][0]["text"], undefined.decode("latin-1"))

    def test_text_output_names_the_code_page_first(self):
        path = self.write(dbf(0x03, [Field(b"A", b"C", 1)], [record(b"a")]))
        for option, shown in ((None, "Windows-1252"), ("CP850", "CP850"),
                              ("ISO-8859-1", "ISO-8859-1")):
            with self.subTest(encoding=option):
                outcome = run([*(["--encoding", option] if option else []), path])
                self.assertEqual(outcome.status, 0, outcome.stderr)
                first_line = outcome.stdout.decode("utf-8").splitlines()[0]
                self.assertIn(shown, first_line)

    def test_unknown_code_page_is_an_error(self):
        path = self.write(dbf(0x03, [Field(b"A", b"C", 1)], [record(b"a")]))
        self.assertDumpFails(["--encoding", "NO-SUCH-PAGE", path],
                             re.compile(r"[^\n]*NO-SUCH-PAGE[^\n]*"))

"""Header and descriptors: accepted versions, both descriptor forms, field
names, type letters to kinds and sizes, and the errors of the open."""

import fcntl
import re

from dbf_file import Field, dbf, record
from kvr_cli import DumpCase, in_file, open_failed

NOT_DBF = 'TSmartDBF.InternalOpen: File "%s" is not DBF file'
OPEN_ERROR = 'TSmartDBF.InternalOpen: Open error "%s"'
BUFFER_TOO_SMALL = "TSmartDBF.InternalOpen: BufferSize too small!"
INIT = "TSmartDBF.HiddenInitFieldDefs: DBF Version must be "
BLOB_BELOW_IV = INIT + 'greater then xBaseIII for field type "B" and "G"!'
PICTURE_BELOW_FOX = INIT + 'xFoxPro or greater for field type "P"!'
TIME_BELOW_VFP = INIT + 'xVisualFoxPro or greater for field type "T"!'
CURRENCY_BELOW_VFP = INIT + 'xVisualFoxPro or greater for field type "Y"!'
AUTOINC_BELOW_VII = (INIT + 'greater then xBaseV for field type "+", "I", '
                     '"O" and "@"!')
# Wording of our own choosing: one line, the engine's class and operation first.
ENGINE_MESSAGE = re.compile(r"TSmartDBF\.\w+: [^\n]*\S")

SAMPLE_FIELDS = [Field(b"NAME", b"C", 3), Field(b"AMOUNT", b"N", 9, 2),
                 Field(b"WHEN", b"D", 8)]
SAMPLE_RECORD = record(b"abc", b"  1234.50", b"20210131")


class Versions(DumpCase):
    ACCEPTED = [  # version byte, table flags
        (0x03, 0), (0x83, 0), (0x07, 0), (0x7B, 0), (0x8B, 0), (0x8E, 0),
        (0x04, 0), (0x8C, 0), (0xF5, 0), (0x30, 0), (0x30, 0x02), (0x31, 0)]

    def test_accepted_versions_read_their_descriptors_and_records(self):
        # The memo-file versions open without their (missing) memo file.
        for version, flags in self.ACCEPTED:
            with self.subTest(version=hex(version), flags=flags):
                doc = self.dump(dbf(version, SAMPLE_FIELDS, [SAMPLE_RECORD],
                                    table_flags=flags))
                self.assertEqual(doc["version"], version)
                self.assertEqual(
                    [(f["name"], f["letter"], f["type"], f["size"])
                     for f in doc["fields"]],
                    [("NAME", "C", 1, 3), ("AMOUNT", "N", 6, 0),
                     ("WHEN", "D", 9, 0)])
                self.assertEqual([v["variant"] for v in doc["records"][0]["values"]],
                                 ["abc", 1234.5, "2021-01-31"])

    def test_memo_file_beside_the_table_is_no_obstacle(self):
        for version, extension in ((0x83, "dbt"), (0x8B, "dbt"), (0xF5, "fpt")):
            with self.subTest(version=hex(version)):
                self.write(b"\0" * 512, "t." + extension)
                doc = self.dump(dbf(version, SAMPLE_FIELDS, [SAMPLE_RECORD]))
                self.assertEqual(len(doc["records"]), 1)

    def test_refused_versions(self):
        for version in (0x02, 0xFB, 0x00, 0x05, 0xFF):
            with self.subTest(version=hex(version)):
                self.assertOpenFails(dbf(version, SAMPLE_FIELDS, [SAMPLE_RECORD]),
                                     NOT_DBF)

    def test_refusal_names_the_path_as_given(self):
        self.write(dbf(0x02, SAMPLE_FIELDS, [SAMPLE_RECORD]), "rel.dbf")
        self.assertDumpFails(["rel.dbf"], NOT_DBF % "rel.dbf", where=in_file("rel.dbf"),
                             cwd=self.folder)


class Names(DumpCase):
    def names_of(self, *raw_names, version=0x03):
        fields = [Field(n, b"C", 1) for n in raw_names]
        doc = self.dump(dbf(version, fields, [record(b"x" * len(fields))]))
        return [f["name"] for f in doc["fields"]]

    def test_names_are_cut_at_nul_trimmed_and_upper_cased(self):
        cases = [  # name bytes, name read
            (b"cod_seg", "COD_SEG"),
            (b"abc\0xyz", "ABC"),
            (b" ab c\x01", "AB C"),
            (b"ABCDEFGHIJK", "ABCDEFGHIJK"),  # all 11 bytes, no NUL
            (b"\xe7a", "\xe7A"),  # only a-z change case
        ]
        self.assertEqual(self.names_of(*(c[0] for c in cases)),
                         [c[1] for c in cases])

    def test_dbase7_names_have_32_bytes(self):
        long_name = b"ThisIsAVeryLongDbase7FieldName32"
        self.assertEqual(self.names_of(long_name, b"short\0junk", version=0x04),
                         [long_name.decode().upper(), "SHORT"])

    def test_empty_name_is_refused(self):
        for name in (b"", b"   ", b"\x01\x20\x1f", b"\0abc"):
            with self.subTest(name=name):
                fields = [Field(b"A", b"C", 1), Field(name, b"C", 1)]
                self.assertOpenFails(dbf(0x03, fields, [record(b"xy")]),
                                     re.compile(r"tb\w+: Field name missing"))

    def test_duplicate_names_are_refused(self):
        for first, second, shown in [(b"abc", b"ABC", "ABC"),
                                     (b"x", b" x ", "X"),
                                     (b"K1\0a", b"k1\0b", "K1")]:
            with self.subTest(first=first, second=second):
                fields = [Field(first, b"C", 1), Field(second, b"C", 1)]
                self.assertOpenFails(dbf(0x03, fields, [record(b"xy")]),
                                     "A component named %s already exists" % shown)


class Kinds(DumpCase):
    def test_letters_give_kind_size_and_width(self):
        # letter, length, decimals, version, DataType, Size, bytes in the record
        cases = [
            (b"C", 5, 0, 0x03, 1, 5, 5),
            (b"C", 300, 0, 0x03, 1, 300, 300),
            (b"N", 1, 0, 0x03, 3, 0, 1),
            (b"N", 9, 0, 0x03, 3, 0, 9),
            (b"N", 10, 0, 0x03, 25, 0, 10),
            (b"N", 11, 0, 0x03, 25, 0, 11),
            (b"N", 9, 2, 0x03, 6, 0, 9),
            (b"N", 10, 2, 0x03, 6, 0, 10),
            (b"N", 11, 3, 0x03, 6, 0, 11),
            (b"F", 9, 0, 0x03, 3, 0, 9),
            (b"F", 10, 0, 0x03, 25, 0, 10),
            (b"F", 11, 1, 0x03, 6, 0, 11),
            (b"D", 8, 0, 0x03, 9, 0, 8),
            (b"D", 10, 0, 0x03, 9, 0, 8),  # always 8 bytes
            (b"L", 1, 0, 0x03, 5, 0, 1),
            (b"L", 3, 0, 0x03, 5, 0, 1),  # always 1 byte
            (b"M", 10, 0, 0x03, 16, 0, 10),
            (b"M", 4, 0, 0x03, 16, 0, 10),  # always 10 bytes
            (b"B", 10, 0, 0x8B, 15, 0, 10),
            (b"G", 10, 0, 0x7B, 17, 0, 10),
            (b"B", 10, 0, 0xF5, 15, 0, 10),
            (b"P", 10, 0, 0xF5, 17, 0, 10),
        ]
        for letter, length, dec, version, kind, size, width in cases:
            with self.subTest(letter=letter, length=length, dec=dec,
                              version=hex(version)):
                # A C(2) field behind shows where the field ends.
                fields = [Field(b"F", letter, length, dec), Field(b"AFTER", b"C", 2)]
                doc = self.dump(dbf(version, fields,
                                    [record(b" " * width, b"ok")]))
                decimals = dec if letter in (b"N", b"F") else 0
                self.assertEqual(doc["fields"][0], {"name": "F", "letter": letter.decode(),
                                                    "type": kind, "size": size,
                                                    "width": width, "decimals": decimals})
                self.assertEqual(doc["records"][0]["values"][1]["variant"], "ok")

    def test_letters_below_their_version_are_refused(self):
        cases = [  # version, letter, length, message
            (0x03, b"B", 10, BLOB_BELOW_IV), (0x83, b"G", 10, BLOB_BELOW_IV),
            (0x07, b"B", 10, BLOB_BELOW_IV),
            (0x03, b"P", 10, PICTURE_BELOW_FOX), (0x8B, b"P", 10, PICTURE_BELOW_FOX),
            (0x03, b"T", 8, TIME_BELOW_VFP), (0xF5, b"T", 8, TIME_BELOW_VFP),
            (0x8B, b"Y", 8, CURRENCY_BELOW_VFP), (0xF5, b"Y", 8, CURRENCY_BELOW_VFP),
            (0x03, b"+", 4, AUTOINC_BELOW_VII), (0x8B, b"I", 4, AUTOINC_BELOW_VII),
            (0xF5, b"O", 8, AUTOINC_BELOW_VII), (0x07, b"@", 8, AUTOINC_BELOW_VII),
        ]
        for version, letter, length, message in cases:
            with self.subTest(version=hex(version), letter=letter):
                fields = [Field(b"A", b"C", 1), Field(b"X", letter, length)]
                self.assertOpenFails(dbf(version, fields,
                                         [record(b"a", b" " * length)]), message)

    def test_letters_of_later_versions_open_there(self):
        # What these kinds read is not ours to check here; the file opens and
        # the field behind them is in place.
        for version, letter, length in [(0x30, b"T", 8), (0x30, b"Y", 8), (0x30, b"I", 4),
                                        (0x31, b"+", 4), (0x04, b"+", 4), (0x04, b"@", 8),
                                        (0x8C, b"O", 8), (0x04, b"I", 4)]:
            with self.subTest(version=hex(version), letter=letter):
                fields = [Field(b"X", letter, length), Field(b"AFTER", b"C", 2)]
                doc = self.dump(dbf(version, fields, [record(b"\1" * length, b"ok")]))
                self.assertEqual(doc["records"][0]["values"][-1]["variant"], "ok")

    def test_unknown_letter_gets_no_field_and_keeps_later_fields_in_place(self):
        for letter in (b"X", b"Q", b"Z"):
            with self.subTest(letter=letter):
                fields = [Field(b"A", b"C", 2), Field(b"ODD", letter, 3),
                          Field(b"N", b"N", 3)]
                doc = self.dump(dbf(0x03, fields, [record(b"ab", b"xyz", b" 42")]))
                self.assertEqual([f["name"] for f in doc["fields"]], ["A", "N"])
                self.assertEqual([v["variant"] for v in doc["records"][0]["values"]],
                                 ["ab", 42])


class OpenErrors(DumpCase):
    def test_missing_file(self):
        path = self.folder + "/missing.dbf"
        self.assertDumpFails([path], OPEN_ERROR % path,
                             where=open_failed(path, "o arquivo não existe"))

    def test_file_held_by_another_process(self):
        path = self.write(dbf(0x03, SAMPLE_FIELDS, [SAMPLE_RECORD]))
        with open(path, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            self.assertDumpFails([path], OPEN_ERROR % path,
                                 where=open_failed(path, "o arquivo está aberto em outro programa"))

    def test_files_that_end_inside_header_or_descriptors(self):
        whole = dbf(0x03, SAMPLE_FIELDS, [SAMPLE_RECORD])
        dbase7 = dbf(0x04, SAMPLE_FIELDS, [SAMPLE_RECORD])
        cases = {
            "empty": b"",
            "inside the 32-byte header": whole[:20],
            "inside the dBASE 7 header": dbase7[:50],
            "inside a descriptor": whole[:32 + 32 + 10],
            "after a descriptor, no terminator": whole[:32 + 64],
            "inside a dBASE 7 descriptor": dbase7[:68 + 48 + 20],
        }
        for what, data in cases.items():
            with self.subTest(what):
                self.assertOpenFails(data, NOT_DBF)

    def test_record_length_against_buffer_size(self):
        fits = [Field(b"WIDE", b"C", 4095)]
        doc = self.dump(dbf(0x03, fits, [record(b"%4095d" % i) for i in (1, 2, 3)]))
        self.assertEqual([int(r["values"][0]["text"]) for r in doc["records"]], [1, 2, 3])
        too_long = [Field(b"WIDE", b"C", 4096)]
        self.assertOpenFails(dbf(0x03, too_long, [record(b" " * 4096)]),
                             BUFFER_TOO_SMALL)

    def test_sound_refusals(self):
        # Refusals whose wording is ours to choose.
        fields = [Field(b"A", b"C", 3), Field(b"B", b"N", 5)]
        cases = {
            "record length 0": dbf(0x03, fields, [], record_length=0),
            "fields wider than the record": dbf(0x03, fields, [record(b"abc  ")],
                                                record_length=6),
        }
        for what, data in cases.items():
            with self.subTest(what):
                self.assertOpenFails(data, ENGINE_MESSAGE)

    def test_record_longer_than_its_fields(self):
        fields = [Field(b"A", b"C", 3)]
        doc = self.dump(dbf(0x03, fields, [record(b"abc", b"slack"),
                                           record(b"def", b"SLACK")]))
        self.assertEqual([r["values"][0]["variant"] for r in doc["records"]],
                         ["abc", "def"])

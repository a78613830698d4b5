"""Records: numbering, deletion flags with and without --all, the record
count that follows from the file size, and delivery across buffer refills."""

import struct

from dbf_file import Field, dbf, header, record
from kvr_cli import DumpCase

ONE_FIELD = [Field(b"V", b"C", 3)]


def numbered(count, width, deleted=lambda recno: False):
    """Records of one C(width) field holding their record number."""
    return [record(b"%*d" % (width, n), flag=b"*" if deleted(n) else b" ")
            for n in range(1, count + 1)]


class Records(DumpCase):
    def rows(self, data, *options):
        """(recno, deleted, first value's variant) of every record shown."""
        return [(r["recno"], r["deleted"], r["values"][0]["variant"])
                for r in self.dump(data, *options)["records"]]

    def test_deleted_records_hidden_by_default_and_shown_with_all(self):
        data = dbf(0x03, ONE_FIELD, [
            record(b"one"), record(b"two", flag=b"*"), record(b"thr", flag=b"?"),
            record(b"fou", flag=b"*"), record(b"fiv", flag=b"\0")])
        self.assertEqual(self.rows(data),
                         [(1, False, "one"), (3, False, "thr"), (5, False, "fiv")])
        self.assertEqual(self.rows(data, "--all"),
                         [(1, False, "one"), (2, True, "two"), (3, False, "thr"),
                          (4, True, "fou"), (5, False, "fiv")])

    def test_first_records_deleted(self):
        data = dbf(0x03, ONE_FIELD, [record(b"one", flag=b"*"), record(b"two", flag=b"*"),
                                     record(b"thr")])
        self.assertEqual(self.rows(data), [(3, False, "thr")])

    def test_all_records_deleted(self):
        data = dbf(0x03, ONE_FIELD, [record(b"abc", flag=b"*")] * 3)
        self.assertEqual(self.rows(data), [])
        self.assertEqual([r[:2] for r in self.rows(data, "--all")],
                         [(1, True), (2, True), (3, True)])

    def test_record_count_follows_from_the_file_size(self):
        three = [record(b"abc"), record(b"def"), record(b"ghi")]
        expected = [(1, False, "abc"), (2, False, "def"), (3, False, "ghi")]
        cases = {
            "header claims 100": dbf(0x03, ONE_FIELD, three, record_count=100),
            "header claims 0": dbf(0x03, ONE_FIELD, three, record_count=0),
            "half a record at the end": dbf(0x03, ONE_FIELD, three, tail=b" jk"),
            "half a record, then 0x1A": dbf(0x03, ONE_FIELD, three, tail=b" j\x1a"),
            "no end-of-file byte": dbf(0x03, ONE_FIELD, three, tail=b""),
        }
        for what, data in cases.items():
            with self.subTest(what):
                self.assertEqual(self.rows(data, "--all"), expected)

    def test_table_without_fields(self):
        doc = self.dump(dbf(0x03, [], [record(), record(flag=b"*")], tail=b""), "--all")
        self.assertEqual(doc["fields"], [])
        self.assertEqual(doc["records"], [{"recno": 1, "deleted": False, "values": []},
                                          {"recno": 2, "deleted": True, "values": []}])

    def test_files_without_records(self):
        empty = dbf(0x03, ONE_FIELD, [])
        cases = {
            "header and 0x1A": empty,
            "header only": empty[:-1],
            "one byte short of a record": empty[:-1] + record(b"ab"),
            "shorter than its header length":
                header(0x03, 5, 2000, 4) + ONE_FIELD[0].descriptor32() + b"\r",
        }
        for what, data in cases.items():
            with self.subTest(what):
                doc = self.dump(data, "--all")
                self.assertEqual([f["name"] for f in doc["fields"]], ["V"])
                self.assertEqual(doc["records"], [])

    def test_records_start_at_the_header_length(self):
        # Slack between the terminator and record 1 (the header length says
        # where the records are).
        data = bytearray(dbf(0x03, ONE_FIELD, [record(b"abc")], tail=b""))
        first_record = len(data) - 4
        data[first_record:first_record] = b"GARBAGE"
        struct.pack_into("<H", data, 8, first_record + 7)
        self.assertEqual(self.rows(bytes(data)), [(1, False, "abc")])

    def test_many_records_across_refills_in_file_order(self):
        cases = [  # record count, field width (record length - 1)
            (1000, 99),  # 40 records a buffer, 25 refills
            (3000, 6),   # 585 records a buffer, 4096 not a multiple of 7
            (5, 4095),   # one record a buffer
        ]
        for count, width in cases:
            with self.subTest(count=count, width=width):
                data = dbf(0x03, [Field(b"N", b"C", width)], numbered(count, width))
                self.assertEqual([int(v) for _, _, v in self.rows(data)],
                                 list(range(1, count + 1)))

    def test_deleted_records_skipped_across_refills(self):
        deleted = lambda n: n % 3 == 0 or 40 <= n <= 130
        data = dbf(0x03, [Field(b"N", b"C", 99)], numbered(1000, 99, deleted))
        live = [n for n in range(1, 1001) if not deleted(n)]
        self.assertEqual([(recno, int(v)) for recno, _, v in self.rows(data)],
                         [(n, n) for n in live])
        self.assertEqual([d for _, d, _ in self.rows(data, "--all")],
                         [deleted(n) for n in range(1, 1001)])

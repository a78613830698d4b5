"""Many generated contents of numeric and date fields, read by the dump and
by readers_model.py, which restates the readers' rules."""

import random

from dbf_file import Field, dbf, record
from kvr_cli import DumpCase
from readers_model import SKIP, read_date, read_float, read_integer, read_largeint

PIECES = [b" ", b"  ", b"-", b"+", b"0", b"1", b"7", b"9", b"12", b"345", b".", b"e",
          b"E", b"e-", b"$", b"x", b"0x", b"a", b"F", b"f", b"*", b",", b"\0"]


def number_like(rng):
    """A sign, digits or a hexadecimal form, a fraction, an exponent."""
    digits = lambda: b"%d" % rng.randint(0, 10**rng.randint(0, 6))
    text = rng.choice([b"", b"", b"-", b"+"])
    if rng.random() < 0.2:
        text += rng.choice([b"$", b"x", b"0x"]) + b"%x" % rng.randint(0, 2**rng.randint(0, 40))
    else:
        text += digits()
        if rng.random() < 0.5:
            text += b"." + digits()
        if rng.random() < 0.3:
            text += rng.choice([b"e", b"E", b"e-", b"E+"]) + digits()
    return text


def generated_cells(rng, width, count):
    """Field contents of the given width, padded on the left or the right:
    half number-like texts, half pieces put together at random."""
    cells = []
    for _ in range(count):
        if rng.random() < 0.5:
            text = number_like(rng)
        else:
            text = b"".join(rng.choice(PIECES) for _ in range(rng.randint(1, 5)))
        text = text[:width]
        cells.append(text.rjust(width) if rng.random() < 0.7 else text.ljust(width))
    return cells


def generated_dates(rng, count):
    """Digits of dates near the valid range, one byte in four replaced."""
    cells = []
    for _ in range(count):
        cell = bytearray(b"%04d%02d%02d" % (rng.randint(0, 9999), rng.randint(0, 13),
                                            rng.randint(0, 32)))
        if rng.random() < 0.25:
            cell[rng.randrange(8)] = rng.choice(b" :/-;0123456789")
        cells.append(bytes(cell))
    return cells


class Generated(DumpCase):
    def check(self, field, cells, model):
        doc = self.dump(dbf(0x03, [field], [record(c) for c in cells]))
        for cell, row in zip(cells, doc["records"]):
            expected = model(cell)
            if expected is SKIP:
                continue
            value = row["values"][0]
            with self.subTest(field=field, cell=cell):
                self.assertEqual((value["null"], value["text"], value["variant"]), expected)
                self.assertIs(type(value["variant"]), type(expected[2]))

    def test_numbers(self):
        rng = random.Random(7)
        cases = [(Field(b"I", b"N", 9), read_integer), (Field(b"I", b"F", 5), read_integer),
                 (Field(b"L", b"N", 10), read_largeint), (Field(b"L", b"N", 18), read_largeint),
                 (Field(b"R", b"N", 9, 2), read_float), (Field(b"R", b"F", 14, 4), read_float)]
        for field, model in cases:
            self.check(field, generated_cells(rng, field.length, 3000), model)

    def test_dates(self):
        rng = random.Random(8)
        self.check(Field(b"D", b"D", 8), generated_dates(rng, 3000), read_date)

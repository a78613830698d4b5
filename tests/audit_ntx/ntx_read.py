#!/usr/bin/python3
"""Reads a Clipper NTX index file on its own and prints what it holds as JSON.

Usage: ntx_read.py FILE

Layout read (all integers little-endian, unsigned; pages of 1024 bytes):
  header page at 0:
    0  u16 signature        2  u16 version        4  u32 root page offset
    8  u32 free list head  12  u16 item size     14  u16 key size K
   16  u16 key decimals    18  u16 maximum items 20  u16 half page
   22  char[256] key expression, NUL-terminated
  278  u8 unique  279 u8 reserved  280 u8 descending  281 u8 reserved
  282  char[256] FOR expression, NUL-terminated
  538  char[9] order name, NUL-terminated
  547..1023 zero
  tree page:
    0  u16 item count n
    2  u16[maximum + 1] byte offsets, within the page, of the item slots
    slot: u32 child page offset (0 = none), u32 record number, K key bytes
  The items of a page are the slots named by offsets 0 .. n-1, in key order;
  the slot named by offset n holds only the child with the keys above them.

The output holds the header fields, the entries of an in-order walk (key as
hex, record number) and a list of every structural fault found: slots out of
place, pages reached twice or never, leaves at different depths, underfull
pages, and bytes of a rightmost-child slot besides its child that are not zero.
"""
import json
import struct
import sys

PAGE = 1024


def text_field(raw):
    """A NUL-terminated text and whether everything after the NUL is zero."""
    end = raw.find(b"\0")
    if end < 0:
        return raw.decode("latin-1"), False
    return raw[:end].decode("latin-1"), all(b == 0 for b in raw[end:])


def read_header(data):
    (signature, version, root, free, item_size, key_size, decimals, max_items,
     half) = struct.unpack_from("<HHIIHHHHH", data, 0)
    key_expr, key_rest_zero = text_field(data[22:278])
    for_expr, for_rest_zero = text_field(data[282:538])
    order, order_rest_zero = text_field(data[538:547])
    return {
        "signature": signature, "version": version, "root": root, "free": free,
        "itemSize": item_size, "keySize": key_size, "decimals": decimals,
        "maxItems": max_items, "halfPage": half,
        "keyExpression": key_expr, "unique": data[278], "reserved279": data[279],
        "descending": data[280], "reserved281": data[281],
        "forExpression": for_expr, "orderName": order,
        "textFieldsEndInZeros": key_rest_zero and for_rest_zero and order_rest_zero,
        "restZero": all(b == 0 for b in data[547:PAGE]),
    }


class Walker:
    def __init__(self, data, header):
        self.data = data
        self.h = header
        self.problems = []
        self.entries = []
        self.seen = set()
        self.leaf_depths = set()
        self.pages = []
        m, size = header["maxItems"], header["itemSize"]
        self.slot_offsets = {2 * m + 4 + i * size for i in range(m + 1)}

    def fault(self, text):
        if len(self.problems) < 50:
            self.problems.append(text)

    def page(self, offset, depth):
        if offset % PAGE != 0 or offset < PAGE or offset + PAGE > len(self.data):
            self.fault(f"page offset {offset} outside the file or not on a page boundary")
            return
        if offset in self.seen:
            self.fault(f"page {offset} reached twice")
            return
        self.seen.add(offset)
        h = self.h
        m, size, k = h["maxItems"], h["itemSize"], h["keySize"]
        page = self.data[offset:offset + PAGE]
        n = struct.unpack_from("<H", page, 0)[0]
        self.pages.append({"offset": offset, "count": n, "depth": depth})
        if n > m:
            self.fault(f"page {offset} holds {n} items, more than {m}")
            return
        if depth > 0 and n < h["halfPage"]:
            self.fault(f"page {offset} holds {n} items, fewer than half page {h['halfPage']}")
        slots = list(struct.unpack_from(f"<{m + 1}H", page, 2))
        if set(slots) != self.slot_offsets:
            self.fault(f"page {offset} slot offsets {slots} are not a permutation of the slots")
            return
        items = []
        for i in range(n + 1):
            child, recno = struct.unpack_from("<II", page, slots[i])
            key = page[slots[i] + 8:slots[i] + 8 + k]
            items.append((child, recno, key))
        children = [child for child, _, _ in items]
        if any(children) and not all(children):
            self.fault(f"page {offset} mixes items with and without child pages: {children}")
        _, last_recno, last_key = items[n]
        if last_recno != 0 or any(last_key):
            self.fault(f"page {offset} rightmost-child slot carries record {last_recno} "
                       f"and key {last_key.hex()}")
        if not any(children):
            self.leaf_depths.add(depth)
        for child, recno, key in items[:n]:
            if child:
                self.page(child, depth + 1)
            if recno == 0:
                self.fault(f"page {offset} holds an item with record number 0")
            self.entries.append([key.hex(), recno])
        if items[n][0]:
            self.page(items[n][0], depth + 1)


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    result = {"size": len(data), "problems": []}
    if len(data) < 2 * PAGE or len(data) % PAGE != 0:
        result["problems"].append(f"file size {len(data)} is not a whole number of pages (>= 2)")
    if len(data) < PAGE:
        print(json.dumps(result))
        return
    header = read_header(data)
    result["header"] = header
    walker = Walker(data, header)
    if header["itemSize"] != header["keySize"] + 8 or header["maxItems"] < 2:
        walker.fault("item size or maximum items make no page layout")
    else:
        walker.page(header["root"], 0)
    if len(walker.leaf_depths) > 1:
        walker.fault(f"leaves at different depths {sorted(walker.leaf_depths)}")
    if len(walker.seen) != len(data) // PAGE - 1:
        walker.fault(f"{len(data) // PAGE - 1} pages in the file, {len(walker.seen)} in the tree")
    result["problems"] += walker.problems
    result["entries"] = walker.entries
    result["pages"] = walker.pages
    print(json.dumps(result))


if __name__ == "__main__":
    main()

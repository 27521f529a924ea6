#!/usr/bin/env python3
"""Folds a fresh dot-data report into a kept one, as an outside reader of the 7,832-byte
record: per up-stream block k the u16, u32 and signed 32-bit words at 264, 276 and 280 plus
264 k; per down-stream block i the u32 words at 1120 and 1124 and the u16 at 1380 plus 280 i.
Each keeps the larger of the two values; every other byte stays as the kept report has it.

usage: dotdata_max.py KEPT FRESH OUT"""
import struct
import sys

RECORD = 7832


def main():
    kept = bytearray(open(sys.argv[1], "rb").read())
    fresh = open(sys.argv[2], "rb").read()
    if len(kept) != RECORD or len(fresh) != RECORD:
        sys.exit("records must be %d bytes" % RECORD)

    def fold(fmt, offset):
        a = struct.unpack_from(fmt, kept, offset)[0]
        b = struct.unpack_from(fmt, fresh, offset)[0]
        struct.pack_into(fmt, kept, offset, max(a, b))

    for k in range(4):
        fold("<H", 264 + 264 * k)
        fold("<I", 276 + 264 * k)
        fold("<i", 280 + 264 * k)
    for i in range(24):
        fold("<I", 1120 + 280 * i)
        fold("<I", 1124 + 280 * i)
        fold("<H", 1380 + 280 * i)
    open(sys.argv[3], "wb").write(kept)


if __name__ == "__main__":
    main()

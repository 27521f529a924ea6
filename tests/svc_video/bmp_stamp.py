#!/usr/bin/env python3
"""Reads a snapshot BMP file field by field with struct, apart from the code under test.

usage: bmp_stamp.py FILE

Checks a 24-bit uncompressed file with bottom-up rows padded with zeros to 4 bytes, and the
stamp in the first 8 bytes of the top row: the frame number, then the CRC-32 of the whole file
with the 4 CRC bytes read as zero. Prints "WIDTH HEIGHT NUMBER"."""
import struct
import sys
import zlib


def main():
    data = open(sys.argv[1], "rb").read()
    magic, size, _, _, off = struct.unpack_from("<2sIHHI", data, 0)
    hsize, w, h, planes, bits, comp, isize = struct.unpack_from("<IiiHHII", data, 14)
    assert magic == b"BM" and size == len(data) and off == 54 and hsize == 40, (magic, size, off)
    assert planes == 1 and bits == 24 and comp == 0 and w > 0 and h > 0, (planes, bits, comp)
    stride = (w * 3 + 3) & ~3
    assert isize == stride * h and size == 54 + stride * h, (isize, size)
    for r in range(h):
        pad = data[54 + r * stride + 3 * w:54 + (r + 1) * stride]
        assert pad == bytes(len(pad)), ("padding", r)
    top = 54 + (h - 1) * stride
    number, crc = struct.unpack_from("<II", data, top)
    blank = data[:top + 4] + bytes(4) + data[top + 8:]
    assert zlib.crc32(blank) == crc, ("crc", hex(zlib.crc32(blank)), hex(crc))
    print(w, h, number)


if __name__ == "__main__":
    main()

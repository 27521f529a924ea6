#!/usr/bin/env python3
"""Writes a BMP file with struct, apart from the reader under test.

usage: bmp_write.py OUT WIDTH HEIGHT BITS [--top-down] [--gap N] [--bgr EXPECT]

The pixels are a pattern of their position. --gap puts N bytes of 0x5A between the headers and
the pixels (bfOffBits = 54 + N); --top-down writes a negative height and the rows top first;
--bgr also writes the picture as top-down rows of B, G, R bytes without padding."""
import argparse
import struct


def pixel(x, y):
    return bytes([(x * 3 + y) & 0xFF, (x + y * 5) & 0xFF, (x * y + 17) & 0xFF])


def encode(px, bits):
    if bits == 24:
        return px
    if bits == 32:
        return px + b"\xff"
    # 16 bits: 5-5-5
    b, g, r = px
    return struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("width", type=int)
    ap.add_argument("height", type=int)
    ap.add_argument("bits", type=int, choices=(16, 24, 32))
    ap.add_argument("--top-down", action="store_true")
    ap.add_argument("--gap", type=int, default=0)
    ap.add_argument("--bgr")
    a = ap.parse_args()

    rows = [[pixel(x, y) for x in range(a.width)] for y in range(a.height)]  # top first
    row_bytes = a.width * a.bits // 8
    stride = (row_bytes + 3) & ~3
    order = rows if a.top_down else list(reversed(rows))
    pixels = b"".join(
        b"".join(encode(p, a.bits) for p in row) + b"\0" * (stride - row_bytes) for row in order)
    off = 54 + a.gap
    height = -a.height if a.top_down else a.height
    file_header = struct.pack("<2sIHHI", b"BM", off + len(pixels), 0, 0, off)
    info_header = struct.pack("<IiiHHIIiiII", 40, a.width, height, 1, a.bits, 0, len(pixels),
                              2835, 2835, 0, 0)
    with open(a.out, "wb") as f:
        f.write(file_header + info_header + b"\x5a" * a.gap + pixels)
    if a.bgr:
        with open(a.bgr, "wb") as f:
            f.write(b"".join(b"".join(row) for row in rows))


if __name__ == "__main__":
    main()

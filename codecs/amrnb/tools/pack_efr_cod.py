#!/usr/bin/env python3
"""Packs a GSM EFR coder output file (.cod) into bits, or unpacks it again.

Usage: pack_efr_cod.py pack <file.cod> <file.cod.bits>
       pack_efr_cod.py unpack <file.cod.bits> <file.cod>

A .cod file holds 246 little-endian 16-bit words per frame, each 0 or 1: the 244 serial bits,
the VAD flag and the speech flag. Packed, each frame takes 31 bytes: its 246 words as bits,
the first word in the most significant bit of the first byte, then two 0 bits. Packing refuses
a word other than 0 or 1, so unpacking gives back the same file byte for byte.
"""
import struct
import sys

WORDS = 246
BYTES = (WORDS + 7) // 8


def pack(raw):
    if len(raw) % (2 * WORDS) != 0:
        sys.exit(f"not whole frames of {WORDS} words")
    words = struct.unpack(f"<{len(raw) // 2}h", raw)
    if any(w not in (0, 1) for w in words):
        sys.exit("a word other than 0 or 1")
    out = bytearray()
    for f in range(0, len(words), WORDS):
        value = 0
        for w in words[f:f + WORDS]:
            value = value << 1 | w
        out += (value << (8 * BYTES - WORDS)).to_bytes(BYTES, "big")
    return bytes(out)


def unpack(packed):
    if len(packed) % BYTES != 0:
        sys.exit(f"not whole frames of {BYTES} bytes")
    words = []
    for f in range(0, len(packed), BYTES):
        value = int.from_bytes(packed[f:f + BYTES], "big") >> (8 * BYTES - WORDS)
        words += [value >> (WORDS - 1 - i) & 1 for i in range(WORDS)]
    return struct.pack(f"<{len(words)}h", *words)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("pack", "unpack"):
        sys.exit(__doc__)
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    result = pack(data) if sys.argv[1] == "pack" else unpack(data)
    with open(sys.argv[3], "wb") as f:
        f.write(result)


if __name__ == "__main__":
    main()

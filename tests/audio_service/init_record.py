#!/usr/bin/env python3
"""The audio engine's start record as the audio service must fill it, from its offset table:
0 u32 6; 4 library path (260, empty); 264 path = log folder (260); 524 device name (32);
556 trace path = log folder (260); 816 the codec slots. Prints the bytes before the slots in hex.

usage: init_record.py <log folder or -> <device name or ->
"""
import struct
import sys


def text(value, size):
    raw = value.encode() if value != "-" else b""
    raw = raw[: size - 1]
    return raw + b"\0" * (size - len(raw))


def main():
    folder, device = sys.argv[1], sys.argv[2]
    record = bytearray(816)
    struct.pack_into("<I", record, 0, 6)
    record[4:264] = text("-", 260)
    record[264:524] = text(folder, 260)
    record[524:556] = text(device, 32)
    record[556:816] = text(folder, 260)
    sys.stdout.write(record.hex())


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Reads the audio entries of the media API's real-time record (5832 bytes, little-endian) as
its table lays them out, and prints one line per field: "<entry> <name> <value>". NI n is the
u32 at byte n of the audio service's last net information record; mos is the float at 36.

  realtime_reader.py FILE
"""
import struct
import sys

ENTRY = 972
AUDIO = {
    "send": (0, [(12, "NI32"), (16, "NI16"), (24, "NI44"), (28, "NI24"), (32, "NI28")]),
    "recv": (ENTRY, [(12, "NI36"), (16, "NI0"), (20, "NI4"), (24, "NI44"), (28, "NI8"),
                     (32, "NI12")]),
}


def main(path):
    data = open(path, "rb").read()
    if len(data) != 6 * ENTRY:
        print(f"size {len(data)}, not {6 * ENTRY}")
        return 1
    for entry, (base, fields) in AUDIO.items():
        for offset, name in fields:
            print(entry, name, struct.unpack_from("<I", data, base + offset)[0])
        print(entry, "mos", struct.unpack_from("<I", data, base + 36)[0])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

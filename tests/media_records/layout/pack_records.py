#!/usr/bin/env python3
"""Packs host records with Python's struct from the field lists of record_layout.py, for the
tests to hand to the code as the host would.

    pack_records.py POINTER RECORD ASSIGNMENTS...

POINTER is the build's pointer size; each ASSIGNMENTS argument is one record, given as
"path=value ..." (paths as read_records.py names them, e.g. stAudioConfig.aiNetAteParams[3];
values in C notation, a float field's as a decimal). Fields not named are 0. Prints each
record's bytes in hex, one line per record.
"""

import struct
import sys

import read_records
import record_layout


def pack(record, assignments, pointer, cache):
    size = record_layout.layout(record, pointer, cache)[0]
    data = bytearray(size)
    for item in assignments.split():
        path, value = item.split("=")
        offset, kind, _ = read_records.resolve(record, path, pointer, cache)
        fmt = "<" + read_records.FORMATS[kind]
        struct.pack_into(fmt, data, offset, float(value) if kind == "f32" else int(value, 0))
    return data.hex()


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    pointer, record, cache = int(argv[1]), argv[2], {}
    for assignments in argv[3:]:
        print(pack(record, assignments, pointer, cache))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Reads host records written by the record test and checks every value at its table offset.

    read_records.py FILE

FILE holds "pointer N" (the writer's pointer size), then per record "record NAME HEX" (its
bytes) followed by "field PATH KIND VALUE" for each field the writer set, PATH naming it from
the record down (stVideo.astDecPt[3].usPayloadType) and KIND one of int, float and bytes. The
offsets come from the field lists of record_layout.py, which hold the records' tables; every
field of those tables must have been set in some record of its type.
"""

import re
import struct
import sys

import record_layout

# The records that the host exchanges with the media API, each of which must be written.
HOST_RECORDS = [
    "tagMEDIA_CHAN_PARAMS", "tagMEDIA_STREAM_PARAMS", "tagMEDIA_S_UP_AUDIO_STREAM_INFO",
    "tagMEDIA_S_UP_STREAM_INFO", "tagMEDIA_S_SVC_STREAM", "_MEDIA_CRYPTO_PARAMS",
    "tagMEDIA_CHAN_INFO", "tagMEDIA_REALTIME_INFO", "_SessVideoStatistic",
]

FORMATS = {"u8": "B", "u16": "H", "u32": "I", "i32": "i", "f32": "f", "u64": "Q"}


def element(kind):
    """(element kind, count) of an array kind, or None."""
    m = re.fullmatch(r"(.+)\[(\d+)\]", kind)
    return (m.group(1), int(m.group(2))) if m else None


def resolve(record, path, pointer, cache):
    """(offset, kind, size) of the field that a path names."""
    offset, kind = 0, record
    for part in path.split("."):
        m = re.fullmatch(r"(\w+)(?:\[(\d+)\])?", part)
        if m is None or kind not in record_layout.BY_NAME:
            raise KeyError(path)
        _, _, fields = record_layout.layout(kind, pointer, cache)
        found = [f for f in fields if f[0] == m.group(1)]
        if not found:
            raise KeyError(path)
        _, foffset, size, kind = found[0]
        offset += foffset
        if m.group(2) is not None:
            kind, count = element(kind)
            size //= count
            offset += int(m.group(2)) * size
    return offset, kind, size


def table_fields(record, prefix=""):
    """Paths of the fields that the record's table places, down to their scalars and arrays."""
    for group in record_layout.groups(record):
        for entry in group:
            if len(entry) < 3:
                continue
            name, kind = entry[0], entry[1]
            arr = element(kind)
            if arr and arr[0] in record_layout.BY_NAME:
                for k in range(arr[1]):
                    yield from table_fields(arr[0], f"{prefix}{name}[{k}].")
            elif kind in record_layout.BY_NAME:
                yield from table_fields(kind, f"{prefix}{name}.")
            else:
                yield prefix + name


def check_field(data, where, kind, value, pointer):
    offset, fkind, size = where
    if kind == "bytes":
        return data[offset:offset + size] == bytes.fromhex(value)
    fmt = "<" + FORMATS.get(fkind, "I" if pointer == 4 else "Q")
    (got,) = struct.unpack_from(fmt, data, offset)
    if kind == "float":
        (want,) = struct.unpack("<f", struct.pack("<f", float(value)))
        return got == want
    return got == int(value) % (1 << (8 * size))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    errors, cache, pointer = [], {}, 4
    record, data, filled, checked = None, b"", {}, 0
    with open(argv[1]) as f:
        for line in f:
            words = line.split()
            if words[0] == "pointer":
                pointer = int(words[1])
            elif words[0] == "record":
                record, data = words[1], bytes.fromhex(words[2])
                size = record_layout.layout(record, pointer, cache)[0]
                if len(data) != size:
                    errors.append(f"{record}: {len(data)} bytes written, its table says {size}")
                filled.setdefault(record, set())
            else:
                _, path, kind, value = words
                try:
                    where = resolve(record, path, pointer, cache)
                except KeyError:
                    errors.append(f"{record}.{path}: no such field in its table")
                    continue
                if not check_field(data, where, kind, value, pointer):
                    errors.append(f"{record}.{path}: not found at offset {where[0]}")
                filled[record].add(path)
                checked += 1
    for name in HOST_RECORDS:
        if name not in filled:
            errors.append(f"{name}: not written")
            continue
        for path in table_fields(name):
            if path not in filled[name]:
                errors.append(f"{name}.{path}: in its table but never set")
    for line in errors:
        print(line, file=sys.stderr)
    print(f"{checked} fields of {len(filled)} records read back, {len(errors)} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

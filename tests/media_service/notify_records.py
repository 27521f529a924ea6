#!/usr/bin/env python3
"""Checks processed host notifications against the raw events they came from, by the
notification tables (byte offsets, little-endian), not by our header.

  notify_records.py FILE POINTER_SIZE

FILE holds entries: u32 medium (1 audio, 2 video), u32 event, u32 the session id the
notification must carry, u32 data length, the event data,
the 2064-byte notification, u32 block length, the block (the dot-data block the notification
pointed to, copied during the call). Every notification must equal the one built here from the
event, byte for byte, apart from the pointer of a dot-data report and the session's QoS summary
(offsets 8 to 31 and 60 of type 103), which the test checks on its own. Prints the types it
checked, in order, one line; exits 1 with the differences otherwise.
"""
import struct
import sys

RECORD = 2064
AUDIO, VIDEO = 1, 2

# (notification offset, event offset) pairs of the copied words.
AUDIO_NET_INFO = [(8, 0), (16, 8), (20, 12)]
VIDEO_NET_INFO = [(8, 0), (12, 12), (16, 4), (20, 8), (36, 16), (40, 20)]
QOS = [(36, 20), (40, 24), (44, 28), (48, 88), (52, 92), (56, 40), (64, 48), (68, 52), (72, 56),
       (76, 112), (80, 116), (84, 32), (88, 36)]
LOCAL_QOS = [(8, 0), (12, 8), (16, 12), (20, 16), (24, 4), (36, 20), (40, 24), (44, 28),
             (48, 88), (56, 40), (60, 44), (64, 48), (68, 52), (72, 56), (76, 112)]
QOS_SUMMARY = list(range(8, 32)) + list(range(60, 64))
# (medium, event): kind of the error notification.
ERRORS = {(AUDIO, 14): 1, (AUDIO, 15): 2, (AUDIO, 40): 3,
          (VIDEO, 11): 1, (VIDEO, 12): 2, (VIDEO, 39): 3}


def word(data, offset):
    return struct.unpack_from("<I", data, offset)[0]


def expected(medium, event, data, ssd, pointer):
    """(notification type, the expected record, offsets not compared)."""
    rec = bytearray(RECORD)
    skip = []

    def put(offset, fmt, *values):
        struct.pack_into("<" + fmt, rec, offset, *values)

    def copy(pairs):
        for to, frm in pairs:
            rec[to:to + 4] = data[frm:frm + 4]

    put(4, "I", ssd)
    if (medium, event) in ((AUDIO, 10), (VIDEO, 13)):
        ntype = 7 if medium == AUDIO else 11
        put(8, "BB", 0, data[0])
    elif (medium, event) in ((AUDIO, 11), (VIDEO, 14)):
        ntype = 8 if medium == AUDIO else 10
        copy(AUDIO_NET_INFO if medium == AUDIO else VIDEO_NET_INFO)
    elif (medium, event) == (AUDIO, 12):
        ntype = 9
        put(8, "f", struct.unpack_from("<f", data, 0)[0] * 1000.0)
    elif (medium, event) in ERRORS:
        ntype = 18
        put(8, "BB", medium, ERRORS[(medium, event)])
    elif (medium, event) in ((AUDIO, 16), (VIDEO, 15)):
        ntype = 19
        kind = word(data, 0)
        name = data[4:36].split(b"\0")[0]
        if len(name) > 30:  # longer than its field takes: refused, left empty
            name = b""
        put(8, "BB", medium, kind if kind in (1, 2) else 0)
        rec[10:10 + len(name)] = name
    elif (medium, event) == (AUDIO, 24):
        ntype = 103
        copy(QOS)
        skip = QOS_SUMMARY
    elif (medium, event) == (AUDIO, 25):
        ntype = 104
        copy(LOCAL_QOS)
    elif (medium, event) in ((AUDIO, 36), (VIDEO, 38)):
        ntype = 112
        put(8, "I", 0 if medium == AUDIO else 1)
        put(16 if pointer == 4 else 24, "I", len(data))
        skip = list(range(12, 12 + pointer) if pointer == 4 else range(16, 24))
    elif (medium, event) in ((AUDIO, 37), (VIDEO, 40)):
        ntype = 114
        put(8, "II", 0 if medium == AUDIO else 1, word(data, 0))
        text = data[4:2052].split(b"\0")[0]
        if len(text) > 2046:  # one byte short of the record's end: refused, left empty
            text = b""
        rec[16:16 + len(text)] = text
    else:
        return None, None, None
    put(0, "I", ntype)
    return ntype, rec, skip


def main(argv):
    path, pointer = argv[1], int(argv[2])
    with open(path, "rb") as f:
        raw = f.read()
    at, types, bad = 0, [], []
    while at < len(raw):
        medium, event, ssd, length = struct.unpack_from("<IIII", raw, at)
        at += 16
        data = raw[at:at + length]
        at += length
        rec = raw[at:at + RECORD]
        at += RECORD
        (block_len,) = struct.unpack_from("<I", raw, at)
        at += 4
        block = raw[at:at + block_len]
        at += block_len
        ntype, want, skip = expected(medium, event, data, ssd, pointer)
        if ntype is None:
            bad.append(f"medium {medium} event {event}: no notification expected")
            continue
        types.append(ntype)
        diff = [i for i in range(RECORD) if i not in skip and rec[i] != want[i]]
        if diff:
            bad.append(f"type {ntype} from event {event}: bytes {diff[:8]} differ "
                       f"(got {rec[diff[0]]}, want {want[diff[0]]})")
        if ntype == 112 and block != data:
            bad.append(f"type 112 from event {event}: the block differs from the event data")
    for line in bad:
        print(line)
    print(" ".join(str(t) for t in types))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Checks processed host notifications against the raw events they came from, by the
notification tables (byte offsets, little-endian), not by our header.

  notify_records.py FILE POINTER_SIZE

FILE holds entries: u32 medium (1 audio, 2 video), u32 event, u32 the session id the
notification must carry, u32 data length, the event data, the 2064-byte notification, u32 block
length, the block (the dot-data block or the engine threads' entries the notification pointed
to, copied during the call). Every notification must equal the one built here from the event,
byte for byte, apart from the pointers (dot-data block, render window, thread entries), the
session's QoS summary (offsets 8 to 31 and 60 of type 103), which the test checks on its own,
the new decoding bandwidth of type 42 and the record type of a failed recording (offset 11 of
type 18). Prints the types it checked, in order, one line;
exits 1 with the differences otherwise.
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


def word_or_0(data, offset):
    return word(data, offset) if len(data) >= offset + 4 else 0


def c_text(data, start, limit):
    """The text at start, up to its terminator; empty when it does not fit in limit bytes."""
    text = data[start:].split(b"\0")[0]
    return text if len(text) < limit else b""


# Audio events that copy words of their data (no data: the words are 0): the type, what the
# session-id slot holds ("ssd", "w0" or a constant) and the words copied from offset 8 on.
AUDIO_FIELDS = {1: (1, "ssd", 1), 6: (16, "ssd", 0), 18: (22, "w0", 0), 21: (36, 0, 0),
                22: (37, 0, 0), 23: (38, 0, 0), 26: (105, "w0", 1), 27: (106, "w0", 1),
                29: (107, "ssd", 3), 30: (108, 0, 0), 31: (109, "w0", 0), 32: (110, "ssd", 1),
                33: (47, 0, 1), 34: (47, 1, 1), 35: (48, "ssd", 1), 38: (53, "ssd", 0),
                41: (115, "ssd", 0), 2: (5, "w0", 0), 3: (6, "w0", 0), 7: (13, "ssd", 1),
                9: (14, "ssd", 1), 8: (20, "w0", 0), 13: (15, "w0", 0), 64: (70, "w0", 0),
                65: (71, "w0", 0), 66: (72, "w0", 0), 67: (73, "w0", 0), 68: (74, "w0", 0),
                0: (4, "w0", 0)}
# Video flow control, re-invite, and what word 0 of the event gives at offset 12.
VIDEO_FLOW = {23: 40, 24: 41, 25: 43, 26: 44, 27: 45}


def expected_own(medium, event, data, ssd, pointer, put, rec):
    """The notifications of the audio and video events without shared builders; (type, skip)
    or (None, None)."""
    skip = []
    if medium == AUDIO and event in AUDIO_FIELDS:
        ntype, slot, words = AUDIO_FIELDS[event]
        first = 1 if slot == "w0" else 0
        put(4, "I", ssd if slot == "ssd" else word_or_0(data, 0) if slot == "w0" else slot)
        for k in range(words):
            put(8 + 4 * k, "I", word_or_0(data, 4 * (k + first)))
        if event == 1:
            put(16, "I", 1)
        elif event == 29:
            text = c_text(data, 12, 256)
            rec[20:20 + len(text)] = text
    elif (medium, event) == (AUDIO, 17):
        ntype = 21
        if word(data, 0) != 0xFFFFFFFF:
            skip = list(range(4, 8))  # the session of an engine channel
        put(4, "II", 0, word(data, 4))
    elif (medium, event) in ((AUDIO, 69), (AUDIO, 70)):
        ntype = 80 if event == 69 else 81
        kind = word(data, 20)
        text = data[0:39 if kind == 23 else 15].split(b"\0")[0]
        put(4, "I", kind)
        rec[8:8 + len(text)] = text
        rec[48:50] = data[16:18]
    elif (medium, event) == (AUDIO, 71):
        if len(data) < 4:
            return 0, []  # sent without data: a record of type 0
        ntype = 90
        count = word(data, 0) if count_fits(word(data, 0)) else 0
        put(4, "I", count)
        if count:
            skip = list(range(8, 8 + pointer))
    elif medium == VIDEO and event <= 7:
        if ssd == 0:
            return 0, []  # sent without a session: a record of type 0
        ntype = 3
        side = 1 if event < 4 else 2
        put(8, "B", 1 << (event % 4))
        put(16 if pointer == 4 else 24, "B", side)
        skip = list(range(12, 16) if pointer == 4 else range(16, 24))  # the render window
    elif (medium, event) == (VIDEO, 8):
        ntype = 12
        put(8, "II", word_or_0(data, 0) & 0xFFFF, word_or_0(data, 4) & 0xFFFF)
    elif medium == VIDEO and event in (10, 16, 17):
        ntype = 35
        put(8, "BB", 1, {10: 2, 16: 1, 17: 0}[event])
        rec[10:12] = b"11"
    elif medium == VIDEO and event in (18, 21):
        ntype = 32
        put(8, "BB", 2 if event == 18 else 4, 1 if word(data, 0) else 2)
    elif medium == VIDEO and event in VIDEO_FLOW:
        ntype = VIDEO_FLOW[event]
        put(8, "II", 1, 0 if event == 25 else word(data, 0))
    elif (medium, event) in ((VIDEO, 28), (VIDEO, 32)):
        ntype = 46 if event == 28 else 49
        put(4, "II", word(data, 4), word(data, 8))
        if event == 28:
            put(12, "I", word(data, 0))
    elif (medium, event) == (VIDEO, 31):
        ntype = 113
        put(8, "I", word(data, 0))
    elif (medium, event) == (VIDEO, 36):
        ntype = 51
        put(8, "IIII", *struct.unpack_from("<IIII", data, 0))
    elif medium == VIDEO and event in (35, 37, 41):
        ntype = {35: 50, 37: 52, 41: 115}[event]
        if event == 41:
            put(8, "I", 1)
    else:
        return None, None
    return ntype, skip


def count_fits(count):
    """Whether the block of an engine thread count fits a 32-bit size."""
    return count * 12 <= 0xFFFFFFFF


def expected(medium, event, data, ssd, pointer, got_type=0):
    """(notification type, the expected record, offsets not compared). got_type tells the two
    forms of the audio net information apart (8, or 42 when the decoding bandwidth changed)."""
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
        if medium == AUDIO and got_type == 42:
            ntype = 42  # offset 8: the new bandwidth, from the session
            skip = list(range(8, 12))
    elif (medium, event) == (AUDIO, 12):
        ntype = 9
        put(8, "f", struct.unpack_from("<f", data, 0)[0] * 1000.0)
    elif (medium, event) in ERRORS:
        ntype = 18
        put(8, "BB", medium, ERRORS[(medium, event)])
        if (medium, event) == (AUDIO, 40) and len(data) >= 8:
            # A recording that failed (channel, what failed): named for the microphone (-1) and
            # for a session's channel; its record type at 11 is the session's, which the test
            # checks on its own.
            channel, failure = struct.unpack_from("<iI", data, 0)
            if failure in (1, 2) and (ssd != 0 or channel == -1):
                put(10, "B", failure)
                skip = [11]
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
        ntype, skip = expected_own(medium, event, data, ssd, pointer, put, rec)
        if ntype is None:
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
        ntype, want, skip = expected(medium, event, data, ssd, pointer,
                                     struct.unpack_from("<I", rec, 0)[0])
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
        if ntype == 90 and block != data[4:4 + 12 * word(want, 4)]:
            bad.append(f"type 90 from event {event}: the block differs from the entries")
    for line in bad:
        print(line)
    print(" ".join(str(t) for t in types))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Reads an audio capability report written by the RTC media layer and checks it, at the offsets
that the report's field list gives (tests/media_records/layout/record_layout.py), not at those
of the library's header.

    rtc_audio_caps.py LAYOUT_DIR FILE

FILE holds "pointer N", "version TEXT", one "codec NAME PT" per codec of the engine (as the
engine lists them), then "record HEX" (the _AudioCapsInfo), "input HEX", "output HEX" and
"codecs HEX" (the lists it points to).
"""

import struct
import sys


def main(argv):
    sys.path.insert(0, argv[1])
    import record_layout

    values, codecs = {}, []
    with open(argv[2]) as f:
        for line in f:
            key, _, rest = line.rstrip("\n").partition(" ")
            if key == "codec":
                name, pt = rest.rsplit(" ", 1)
                codecs.append((name, int(pt)))
            else:
                values[key] = rest
    pointer = int(values["pointer"])
    cache = {}

    def fields(record):
        return {name: (offset, size) for name, offset, size, _ in
                record_layout.layout(record, pointer, cache)[2]}

    def text(data, at, size):
        return data[at:at + size].split(b"\0", 1)[0].decode()

    bad = []

    def expect(what, got, want):
        if got != want:
            bad.append(f"{what}: {got!r}, expected {want!r}")

    info = bytes.fromhex(values["record"])
    top, dev = fields("_AudioCapsInfo"), fields("_AudioDeviceInfo")
    expect("size", len(info), record_layout.layout("_AudioCapsInfo", pointer, cache)[0])
    expect("version", text(info, *top["acVersion"]), values["version"])
    base = top["stDeviceInfo"][0]
    expect("input count", info[base + dev["uiInputNum"][0]], 1)
    expect("output count", info[base + dev["uiOutputNum"][0]], 1)
    expect("codec count", info[top["uiCodecNum"][0]], len(codecs))
    expect("volume", (info[top["uiMinVolume"][0]], info[top["uiMaxVolume"][0]]), (0, 100))
    pitch = struct.unpack_from("bb", info, top["iMinPitch"][0])
    expect("pitch", pitch, (-10, 10))

    device = fields("_DeviceInfo")
    for key, name in (("input", "microphone"), ("output", "speaker")):
        entry = bytes.fromhex(values[key])
        expect(f"{key} index", entry[device["ucCaptureIndex"][0]], 0)
        expect(f"{key} name", text(entry, *device["strName"]), name)
        expect(f"{key} unwritten bytes", entry[device["uiDeviceID"][0]:], bytes(4))

    entry = fields("_AudioCodecInfo")
    size = record_layout.layout("_AudioCodecInfo", pointer, cache)[0]
    listed = bytes.fromhex(values["codecs"])
    got = []
    for i in range(len(listed) // size):
        one = listed[i * size:(i + 1) * size]
        got.append((text(one, *entry["acCodecName"]),
                    struct.unpack_from("=I", one, entry["uiPayloadType"][0])[0]))
    expect("codecs", got, [(name[:29], pt & 0xFF) for name, pt in codecs])
    if ("opus", 112) not in got:
        bad.append("opus 112 is not listed")

    for line in bad:
        print(line, file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Builds the engine records of an up-stream encoder as an outside reader of their byte
layouts: the 204-byte encoder parameters, the 30-byte quality pairs and the 44-byte H.264
parameters, from the offset table of the up-stream setup.

usage: upstream_records.py CASES_JSON
CASES_JSON: a list of cases, each {"width", "height", "fps", "bandwidth", "pt", "key", "mtu", "tunnel", "flag",
            "h264", "harq_id", "hard", "packet_mode", "pnum",
            "items": [[height, width, min_fps, max_fps, max_kbps, min_kbps], ...]}
Prints three lines of hex per case: encoder parameters, quality pairs, H.264 parameters."""
import json
import struct
import sys


def encoder(c):
    rec = bytearray(204)
    tiny = c["width"] == 160 and c["height"] == 90
    n = min(len(c["items"]), 7)
    harq = 1 if c["h264"] and 1 <= c["harq_id"] <= 14 else 0
    bw = c["bandwidth"]
    cap = 768 if c["tunnel"] else 1536
    words = {
        0x00: 2, 0x04: 2, 0x08: 0,
        0x0C: 1000 if tiny or not c["hard"] else 1001,
        0x10: c["pt"], 0x14: 2, 0x18: 1, 0x1C: n,
        0xA0: c["key"], 0xA4: c["width"], 0xA8: c["height"], 0xB0: 0,
        0xB4: min(bw, cap), 0xB8: bw, 0xBC: bw, 0xC0: c["mtu"], 0xC4: harq,
        0xC8: 30 if c["flag"] and c["h264"] else 12,
    }
    for off, value in words.items():
        struct.pack_into("<I", rec, off, value)
    struct.pack_into("<f", rec, 0xAC, float(c["fps"]))
    for k in range(n):
        height, width, min_fps, max_fps = c["items"][k][:4]
        struct.pack_into("<4I", rec, 0x20 + 16 * (n - 1 - k), width, height, min_fps, max_fps)
    return rec


def quality(c):
    rec = bytearray(30)
    n = min(len(c["items"]), 7)
    struct.pack_into("<H", rec, 0, n)
    for k in range(n):
        max_kbps, min_kbps = c["items"][k][4:6]
        struct.pack_into("<2H", rec, 2 + 4 * (n - 1 - k), min_kbps, max_kbps)
    return rec


def h264(c):
    tiny = c["width"] == 160 and c["height"] == 90
    mode = c["packet_mode"] if c["packet_mode"] in (0, 1, 2) else 0
    pnum = 1 if tiny else c["pnum"]
    return struct.pack("<11I", mode, 1, 100, 1, 0, 4, pnum, 0, 0, 1, 0)


def main():
    for c in json.loads(sys.argv[1]):
        for rec in (encoder(c), quality(c), h264(c)):
            print(bytes(rec).hex())


if __name__ == "__main__":
    main()

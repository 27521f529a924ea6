#!/usr/bin/env python3
"""Reads the payloads of the statistics events as an outside reader of their byte layouts:
event 34 (4800 bytes: 24 slots of 200), event 14 (24 bytes) or event 38 (7832 bytes), all in
little-endian host order. Prints one line per slot or stream entry, "key=value" fields separated
by blanks; texts are printed up to their first zero byte.

usage: svc_rt_param.py 34|14|38 FILE"""
import struct
import sys


def text(b):
    return b.split(b"\0", 1)[0].decode("latin-1")


def rt_param(data):
    if len(data) != 4800:
        sys.exit("event 34 is 4800 bytes")
    for i in range(24):
        e = data[200 * i:200 * (i + 1)]
        u32 = lambda o: struct.unpack_from("<I", e, o)[0]
        u16 = lambda o: struct.unpack_from("<H", e, o)[0]
        u64 = lambda o: struct.unpack_from("<Q", e, o)[0]
        f = [
            ("slot", i),
            ("sendSize", text(e[0:32]) or "-"),
            ("sendProfile", text(e[32:36]) or "-"),
            ("sendW", u32(36)), ("sendH", u32(40)), ("sendFps", u32(44)), ("sendBps", u32(48)),
            ("sendLost", u32(52)), ("sendDelay", u32(56)), ("sendJitter", u32(60)),
            ("sendRes", u32(64)), ("sendProfileId", u16(68)),
            ("recvSize", text(e[70:102]) or "-"),
            ("recvProfile", text(e[102:106]) or "-"),
            ("pad106", u16(106)),
            ("recvW", u32(108)), ("recvH", u32(112)), ("recvFps", u32(116)), ("recvBps", u32(120)),
            ("recvRes", u32(124)), ("recvLost", u32(128)), ("recvDelay", u32(132)),
            ("recvJitter", u32(136)), ("recvProfileId", u16(140)), ("pad142", u16(142)),
            ("recvRes3", u32(144) | u32(148) | u32(152)), ("res", u32(156)), ("ssrc", u32(160)),
            ("pad164", u32(164)), ("chr0", u64(168)), ("chr1", u64(176)), ("chr2", u64(184)),
            ("res2", u32(192)), ("pad196", u32(196)),
        ]
        print(" ".join("%s=%s" % kv for kv in f))


def net_info(data):
    if len(data) != 24:
        sys.exit("event 14 is 24 bytes")
    names = ["recvLost", "recvDelay", "recvJitter", "sendLost", "sendDelay", "sendJitter"]
    print(" ".join("%s=%d" % (n, v) for n, v in zip(names, struct.unpack("<6I", data))))


def dot_data(data):
    if len(data) != 7832:
        sys.exit("event 38 is 7832 bytes")
    print("upNum=%d downNum=%d" % (struct.unpack_from("<I", data, 40)[0],
                                   struct.unpack_from("<I", data, 1104)[0]))
    for k in range(4):
        o = 48 + 264 * k
        print("up=%d ssrc=%d roc=%d encFrames=%d sendLost=%d jitter=%d delay=%d fps=%d "
              "encFrames5=%d keyFrames6=%d kbps=%d" % (
                  k, *struct.unpack_from("<II", data, o), struct.unpack_from("<I", data, o + 8)[0],
                  struct.unpack_from("<H", data, o + 216)[0],
                  *struct.unpack_from("<Ii", data, o + 228),
                  *struct.unpack_from("<IIII", data, o + 240)))
    for i in range(24):
        o = 1112 + 280 * i
        print("down=%d ssrc=%d roc=%d decFrames=%d fps=%d fps2=%d kbps=%d frames7=%d lost=%d" % (
            i, *struct.unpack_from("<II", data, o), struct.unpack_from("<I", data, o + 8)[0],
            *struct.unpack_from("<HHII", data, o + 256), struct.unpack_from("<H", data, o + 268)[0]))


def main():
    data = open(sys.argv[2], "rb").read()
    {"34": rt_param, "14": net_info, "38": dot_data}[sys.argv[1]](data)


main()

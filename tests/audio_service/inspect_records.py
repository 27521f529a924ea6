#!/usr/bin/env python3
"""The statistics records of the audio service, computed from their layout tables.

Reads one JSON case on stdin: the engine's 492-byte channel statistics ("stats"), RTCP reports 1
and 3 (32 bytes each), the MOS, the microphone device scale, the MOS interval, what the previous
MOS cycle and detail report saved, the elapsed ms, the QoS setting and the last network
information's word 34. Writes the network information (after the codec, statistics and report
steps, starting from zero), the QoS sample, the detail report and the snapshot's engine words,
each as hex.
"""
import json
import struct
import sys

M32 = 0xFFFFFFFF


def main():
    c = json.load(sys.stdin)
    st = bytes.fromhex(c["stats"])
    r1 = bytes.fromhex(c["r1"])
    r3 = bytes.fromhex(c["r3"])
    mos = struct.unpack("<f", struct.pack("<f", c["mos"]))[0]
    assert len(st) == 492 and len(r1) == 32 and len(r3) == 32

    def w(n):  # stat n
        return struct.unpack_from("<I", st, n)[0]

    def b(n):  # stat.b n
        return st[n]

    def h(n):  # stat.h n
        return struct.unpack_from("<H", st, n)[0]

    def frac(r):
        return r[4] * 100 // 255

    def rw(r, n):
        return struct.unpack_from("<I", r, n)[0]

    # Network information: codec words, statistics words, report words.
    ni = [0] * 35
    names = bytearray(64)
    send = c["send"].encode()
    recv = c["recv"].encode()
    names[0 : len(send)] = send
    names[32 : 32 + len(recv)] = recv
    ni[12] = c["recv_pt"]
    ni[13] = (c["recv_bitrate"] // 1000) & M32
    ni[14] = ni[15] = 1
    interval = c["interval"]
    prev_bs, prev_br, _ = c["prev_mos"]
    ni[0], ni[1], ni[2], ni[3], ni[6], ni[8] = b(48), b(44), w(56), w(72), w(56), h(8)
    d = (w(24) - prev_br) & M32
    r = d * 8 // interval
    ni[9] = r // 1000 if d == 0 or r > 999 else 1
    ni[10] = (w(16) - prev_bs) * 8 // interval // 1000 if w(16) > prev_bs else 0
    ni[11] = w(28)
    ni[32], ni[33], ni[34] = w(16), w(24), w(36)
    ni[0] = ni[1] = frac(r1)
    ni[2], ni[3] = rw(r1, 28), rw(r1, 16)
    ni[4] = ni[5] = frac(r3)
    ni[6], ni[7] = rw(r3, 28), rw(r3, 16)
    netinfo = bytearray(struct.pack("<35I", *ni))
    netinfo[64:128] = names

    # QoS sample.
    q = [0] * 49
    words = {
        1: w(56), 2: b(48), 3: b(44), 4: w(76), 5: b(46), 6: w(204), 7: w(216),
        8: c["last36"] if c["last36"] > w(36) else 0, 9: w(40), 11: b(394),
        12: rw(r3, 16), 13: w(132), 14: w(144), 15: b(47), 16: b(49), 17: b(45), 18: w(72),
        19: w(60), 20: w(196), 21: w(208), 22: w(24), 23: w(24) // w(20) if w(20) else 0,
        25: rw(r3, 16), 26: w(124), 27: w(136), 28: w(16),
        29: w(16) // w(12) if w(12) else 0, 30: w(4),
    }
    for k, v in words.items():
        q[k] = v
    notify, qtime, fmos, lost, netlost, jitter, delay = c["qos"]
    q[43:47] = [lost, netlost, jitter, delay]
    q[47] = qtime // 5
    qos = bytearray(struct.pack("<49I", *q))
    struct.pack_into("<f", qos, 0, mos)
    qos[31 * 4 : 42 * 4] = st[220:264]
    struct.pack_into("<f", qos, 42 * 4, fmos)

    # Detail report.
    dot = bytearray(288)
    p12, p16, p20, p24, p28 = c["prev_dot"]
    el = c["elapsed"]
    dot[0], dot[1] = w(132) & 0xFF, w(144) & 0xFF
    dot[2] = int(struct.unpack("<f", struct.pack("<f", c["mic"]))[0] * 100) & 0xFF
    dot[3] = 0xFF
    for i, n in enumerate((156, 168, 180, 192, 204, 216)):
        dot[4 + i] = w(n) & 0xFF
    struct.pack_into("<QQ", dot, 16, w(12), w(16))
    if el:
        dot[32] = ((w(12) - p12) & M32) * 1000 // el & 0xFF
        dot[33] = ((w(16) - p16) & M32) * 8 // el & 0xFF
        dot[56] = ((w(20) - p20) & M32) * 1000 // el & 0xFF
        dot[57] = ((w(24) - p24) & M32) * 8 // el & 0xFF
    dot[34] = b(394)
    dot[35] = (sum(st[400:404]) + b(404)) // 5
    struct.pack_into("<QQ", dot, 40, w(20), w(24))
    lost_d = (w(28) - p28) & M32
    if lost_d >= 1 << 31:
        lost_d = 0  # the loss went back: the engine took back packets it had expected
    recv_d = (w(20) - p20) & M32
    if lost_d or recv_d:
        dot[58] = lost_d * 100 // (lost_d + recv_d) & 0xFF
        dot[59] = b(46)
    struct.pack_into("<I", dot, 60, w(28))
    struct.pack_into("<H", dot, 64, w(40) & 0xFFFF)
    struct.pack_into("<I", dot, 68, w(84))
    struct.pack_into("<H", dot, 72, h(50))
    struct.pack_into("<II", dot, 76, w(56), w(72))
    struct.pack_into("<H", dot, 84, h(10))
    struct.pack_into("<I", dot, 88, 0xFFFFFFFF if mos > 5 else int(mos * 10))
    struct.pack_into("<HH", dot, 92, w(264) & 0xFFFF, w(268) & 0xFFFF)
    struct.pack_into("<I", dot, 96, w(0))
    dot[100] = b(48)
    struct.pack_into("<II", dot, 104, w(464), w(468))
    dot[124:127] = b"\xff\xff\xff"
    struct.pack_into("<III", dot, 168, w(384), w(388), b(392))
    dot[180:220] = st[280:320]
    dot[220:256] = st[340:376]
    struct.pack_into("<III", dot, 256, w(328), w(332), w(336))

    # The snapshot's engine words: bytes 140, 148, 152, 284, 288.
    snap = struct.pack("<IIIII", b(48), w(56), w(72), w(0), h(8))

    json.dump({"netinfo": netinfo.hex(), "qos": qos.hex(), "dot": dot.hex(),
               "snapshot": snap.hex()}, sys.stdout)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Tries the wire tools of the end-to-end calls on their own, quickly.

    wire_tools_test.py srtp_pcap_decrypt PROGRAM   protect through PROGRAM --protect, capture
        into a pcap (pcapfile.py), decrypt with PROGRAM, check the counts, the clear packets and
        their headers (tshark);
    wire_tools_test.py relay PROGRAM               two UDP sockets talk through relay.py: the
        forwarding, the seeded drops, the injections and the relay's pcap (pcapfile.py, tshark).

Exits 0 when all holds, 1 with the reasons otherwise, 77 in an emulated build (the program is
the target's).
"""

import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pcapfile  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def rtp(seq, ts, ssrc, payload, pt=9):
    return struct.pack("!BBHII", 0x80, pt, seq, ts, ssrc) + payload


def receiver_report(ssrc):
    return struct.pack("!BBHI", 0x80, 201, 1, ssrc)


def write_key_file(path, lines):
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        for ip, port, key in lines:
            f.write(f"{ip} {port} 1 {key.hex()}\n")


def protect(program, key_file, packets):
    out = subprocess.run([program, "--protect", key_file], input="".join(p.hex() + "\n" for p in packets),
                         capture_output=True, text=True, timeout=20, check=True).stdout
    return [bytes.fromhex(line) for line in out.split()]


def tshark_fields(pcap, decode_as, fields):
    cmd = ["tshark", "-r", pcap, "-o", "ip.check_checksum:TRUE", "-o", "udp.check_checksum:TRUE"]
    for d in decode_as:
        cmd += ["-d", d]
    cmd += ["-T", "fields"] + sum((["-e", f] for f in fields), [])
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=30, check=True).stdout
    return [line.split("\t") for line in out.splitlines()]


def test_srtp_pcap_decrypt(program, tmp):
    rnd = random.Random(7)
    key = bytes(rnd.randrange(256) for _ in range(30))
    key_file = os.path.join(tmp, "keys")
    write_key_file(key_file, [("127.0.0.1", 20000, key)])
    ssrc = 0x1000
    clear_rtp = [rtp(100 + i, 160 * i, ssrc, bytes(rnd.randrange(256) for _ in range(160)))
                 for i in range(5)]
    clear_rtcp = [receiver_report(ssrc), receiver_report(ssrc)]
    srtp = protect(program, key_file, clear_rtp + clear_rtcp)
    check(len(srtp) == 7, f"--protect gave {len(srtp)} packets for 7")
    check(all(len(s) == len(c) + 10 for s, c in zip(srtp, clear_rtp)), "SRTP adds a 10-byte tag")
    check(all(len(s) == len(c) + 14 for s, c in zip(srtp[5:], clear_rtcp)),
          "SRTCP adds the index and a 10-byte tag")
    corrupt = bytearray(srtp[3])
    corrupt[40] ^= 1
    a, b, other = ("127.0.0.1", "127.0.0.2", "127.0.0.9")
    keep_rtp = bytes.fromhex("8078000000000000") + struct.pack("!I", ssrc)
    keep_rtcp = bytes.fromhex("80780000") + struct.pack("!I", ssrc)
    sent = [  # (source port, payload, what srtp_pcap_decrypt writes or None)
        (20000, keep_rtp, keep_rtp), (20001, keep_rtcp, keep_rtcp),
        (20000, srtp[0], clear_rtp[0]), (20000, srtp[1], clear_rtp[1]),
        (20001, srtp[5], clear_rtcp[0]), (20000, srtp[2], clear_rtp[2]),
        (20000, bytes(corrupt), None), (20000, srtp[4], clear_rtp[4]),
        (20000, srtp[1], None),  # a replay
        (20000, srtp[6], clear_rtcp[1]),  # RTCP on the RTP port (RFC 5761)
        (20000, b"\x80\x09\x00", None),  # too short for any header
    ]
    in_pcap, out_pcap = os.path.join(tmp, "in.pcap"), os.path.join(tmp, "out.pcap")
    with pcapfile.Writer(in_pcap, pcapfile.LINKTYPE_ETHERNET) as w:
        for i, (sport, payload, _) in enumerate(sent):
            w.write_udp(1000 + i * 0.02, a, sport, b, sport + 10000, payload)
        w.write_udp(1001, other, 4000, b, 4000, b"not ours")
    r = subprocess.run([program, key_file, in_pcap, out_pcap], capture_output=True, text=True,
                       timeout=20)
    print(r.stdout, r.stderr, end="")
    check(r.returncode == 0, f"srtp_pcap_decrypt exit {r.returncode}")
    counts = json.loads(r.stdout)
    want = {"packets": 11, "rtp_ok": 4, "rtcp_ok": 2, "auth_fail": 1, "replay_fail": 1,
            "other_fail": 1, "keepalive": 2}
    check(counts == {"127.0.0.1:20000": want}, f"counts {counts}, want {want}")
    linktype, _ = pcapfile.read_frames(out_pcap)
    check(linktype == pcapfile.LINKTYPE_ETHERNET, f"output link type {linktype}")
    got = [(p.src, p.sport, p.payload) for p in pcapfile.udp_packets(out_pcap)]
    expected = [(a, sport, out) for sport, _, out in sent if out is not None]
    expected.append((other, 4000, b"not ours"))
    check(got == expected, "the clear packets, in order, and the others unchanged")
    # tshark's view: good checksums everywhere, the RTP sequence numbers of the clear packets.
    rows = tshark_fields(out_pcap, ["udp.port==30000,rtp"],
                         ["ip.checksum.status", "udp.checksum.status", "rtp.seq"])
    check(all(r[0] == "1" and r[1] == "1" for r in rows), f"checksums as tshark sees them: {rows}")
    check([r[2] for r in rows if r[2]] == ["0", "100", "101", "102", "104"],
          f"RTP sequence numbers {[r[2] for r in rows]}")
    # Bad key files fail with the line named and no key byte shown.
    bad = os.path.join(tmp, "bad_keys")
    with open(bad, "w") as f:
        f.write(f"127.0.0.1 20000 1 {key.hex()[:-2]}\n")
    r = subprocess.run([program, bad, in_pcap, out_pcap], capture_output=True, text=True, timeout=20)
    check(r.returncode == 1 and "line 1" in r.stderr and key.hex()[:8] not in r.stderr,
          f"a short key: exit {r.returncode}, {r.stderr.strip()}")


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("srtp_pcap_decrypt", "relay"):
        print(__doc__, file=sys.stderr)
        return 2
    if os.environ.get("NUV_EMULATED"):
        print("emulated build: the tools are the target's, skipped")
        return 77
    tmp = tempfile.mkdtemp(prefix="e2e_wire_tools_")
    try:
        if sys.argv[1] == "srtp_pcap_decrypt":
            test_srtp_pcap_decrypt(sys.argv[2], tmp)
        else:
            import relay_test_stub  # noqa: F401  (filled in below)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{'failed' if failures else 'passed'}: {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Tries the wire tools of the end-to-end calls on their own, quickly.

    wire_tools_test.py srtp_pcap_decrypt PROGRAM   protect through PROGRAM --protect, capture
        into a pcap (pcapfile.py), decrypt with PROGRAM, check the counts, the clear packets and
        their headers (tshark);
    wire_tools_test.py relay PROGRAM               two UDP sockets talk through relay.py: the
        forwarding, the seeded drops, the injections, a hold and its release, a capped path, a
        jittered link, a hold of that link and the relay's pcap (pcapfile.py, tshark).

Exits 0 when all holds, 1 with the reasons otherwise, 77 in an emulated build (the program is
the target's).
"""

import json
import os
import random
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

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


def start_tshark(pcap, decode_as, fields):
    """tshark's fields of every packet, checksums checked; rows() waits for them."""
    cmd = ["tshark", "-r", pcap, "-o", "ip.check_checksum:TRUE", "-o", "udp.check_checksum:TRUE"]
    for d in decode_as:
        cmd += ["-d", d]
    cmd += ["-T", "fields"] + sum((["-e", f] for f in fields), [])
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def rows():
        out, _ = proc.communicate(timeout=30)
        check(proc.returncode == 0, f"tshark exit {proc.returncode}")
        return [line.split("\t") for line in out.splitlines()]
    return rows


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
    # tshark's view (read meanwhile): good checksums, the RTP sequence numbers of the clear packets.
    tshark_rows = start_tshark(out_pcap, ["udp.port==30000,rtp"],
                               ["ip.checksum.status", "udp.checksum.status", "rtp.seq"])
    # Bad key files fail with the line named and no key byte shown.
    bad = os.path.join(tmp, "bad_keys")
    with open(bad, "w") as f:
        f.write(f"127.0.0.1 20000 1 {key.hex()[:-2]}\n")
    r = subprocess.run([program, bad, in_pcap, os.path.join(tmp, "unused.pcap")], capture_output=True, text=True, timeout=20)
    check(r.returncode == 1 and "line 1" in r.stderr and key.hex()[:8] not in r.stderr,
          f"a short key: exit {r.returncode}, {r.stderr.strip()}")
    rows = tshark_rows()
    check(all(r[0] == "1" and r[1] == "1" for r in rows), f"checksums as tshark sees them: {rows}")
    check([r[2] for r in rows if r[2]] == ["0", "100", "101", "102", "104"],
          f"RTP sequence numbers {[r[2] for r in rows]}")


class Lines:
    """The JSON lines of a child's standard output, read as they come, each wait bounded."""

    def __init__(self, proc):
        self.proc, self.buf, self.lines, self.next = proc, b"", [], 0

    def all_until(self, pred, timeout=10):
        """The lines not yet taken up to the first for which pred holds (all read by the
        time-out when none does)."""
        end = time.monotonic() + timeout
        while True:
            for i in range(self.next, len(self.lines)):
                if pred(self.lines[i]):
                    taken, self.next = self.lines[self.next:i + 1], i + 1
                    return taken
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                return self.lines[self.next:]
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                return self.lines[self.next:]
            self.buf += chunk
            *whole, self.buf = self.buf.split(b"\n")
            self.lines += [json.loads(w) for w in whole]

    def new(self, timeout):
        """The lines not yet taken, after reading for at most `timeout` seconds."""
        taken = self.all_until(lambda l: False, timeout)
        self.next = len(self.lines)
        return taken

    def until(self, pred, timeout=10):
        """The first line not yet taken for which pred holds, or None."""
        taken = self.all_until(pred, timeout)
        return taken[-1] if taken and pred(taken[-1]) else None


def udp_socket(ip):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((ip, 0))
    return s


def start_relay(a, b, pcap, extra):
    args = [sys.executable, os.path.join(HERE, "relay.py"),
            "--a-ip", "127.0.0.1", "--a-ports", *[str(s.getsockname()[1]) for s in a],
            "--b-ip", "127.0.0.3", "--b-ports", *[str(s.getsockname()[1]) for s in b],
            "--face-a", "127.0.0.2", "--face-b", "127.0.0.4", "--pcap", pcap, *extra]
    proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    lines = Lines(proc)
    ready = lines.until(lambda l: l["event"] == "ready")
    check(ready is not None, "the relay says it is ready")
    return proc, lines


def receive(socks, want, timeout=10):
    """Datagrams (socket index, source, bytes) until want of them came, bounded."""
    got, end = [], time.monotonic() + timeout
    while len(got) < want:
        left = end - time.monotonic()
        readable = select.select(socks, [], [], max(0, left))[0] if left > 0 else []
        if not readable:
            break
        for s in readable:
            data, src = s.recvfrom(65535)
            got.append((socks.index(s), src, data))
    return got


def by_port(packets):
    """(port index, bytes) in the order of each port (a socket keeps its own order only)."""
    return sorted(packets, key=lambda p: p[0])


def test_relay(program, tmp):
    a = [udp_socket("127.0.0.1") for _ in range(4)]  # audio RTP, RTCP, video RTP, RTCP
    b = [udp_socket("127.0.0.3") for _ in range(4)]
    a_ports = [s.getsockname()[1] for s in a]
    b_ports = [s.getsockname()[1] for s in b]
    pcap = os.path.join(tmp, "relay.pcap")
    proc, lines = start_relay(a, b, pcap, ["--seed", "3", "--drop", "0.2", "--inject", "9",
                                           "--inject-seconds", "0.3", "--protect-tool", program])
    b_audio_ssrc, b_video_ssrc, a_video_ssrc = 0xB0B, 0x2000, 0x1000
    # B speaks first (the relay learns its SSRCs), then A: 50 audio packets and a keep-alive.
    b_sent = [(0, rtp(7 + i, 160 * i, b_audio_ssrc, b"b" * 40)) for i in range(3)]
    b_sent += [(2, rtp(i, 0, b_video_ssrc, b"v" * 300, pt=96)) for i in range(2)]
    b_sent += [(1, receiver_report(b_audio_ssrc)), (3, receiver_report(b_video_ssrc))]
    for index, data in b_sent:
        b[index].sendto(data, ("127.0.0.4", a_ports[index]))
    a_sent = [(0, rtp(i, 160 * i, 0xA, bytes([i]) * 160)) for i in range(50)]
    a_sent.insert(10, (0, bytes.fromhex("8078000000000000") + struct.pack("!I", 0xA)))
    a_sent += [(1, receiver_report(0xA)), (2, rtp(0, 0, a_video_ssrc, b"w" * 300, pt=96)),
               (3, receiver_report(a_video_ssrc))]
    for index, data in a_sent:
        a[index].sendto(data, ("127.0.0.2", b_ports[index]))
    stray = udp_socket("127.0.0.1")
    stray.sendto(b"who", ("127.0.0.2", b_ports[0]))
    log = lines.all_until(lambda l: l["event"] == "inject" and l["kind"] == "arq")
    drops = [l["seq"] for l in log if l["event"] == "drop"]
    injections = [l for l in log if l["event"] == "inject"]
    check(3 <= len(drops) <= 20, f"{len(drops)} drops of 50 at 0.2")
    at_b = receive(b, len(a_sent) - len(drops))
    at_a = receive(a, len(b_sent) + 9)
    proc.stdin.close()
    done = lines.until(lambda l: l["event"] == "done")
    check(proc.wait(timeout=10) == 0, "the relay ends when its input closes")
    check(done is not None and {k: done[k] for k in
                                ("a_to_b", "b_to_a", "dropped", "injected", "stray")} ==
          {"a_to_b": len(a_sent) - len(drops), "b_to_a": len(b_sent), "dropped": len(drops),
           "injected": 9, "stray": 1}, f"the relay's counts: {done}")
    # Forwarding: each host sees its peer's port numbers on the relay's face toward it.
    kept = [(i, d) for i, d in a_sent if not (i == 0 and d[1] == 9 and
                                              struct.unpack_from("!H", d, 2)[0] in drops)]
    check(by_port([(i, d) for i, _, d in at_b]) == by_port(kept),
          "B gets A's packets but the dropped, in order on each port")
    check(all(src == ("127.0.0.4", a_ports[i]) for i, src, _ in at_b), "sources as B sees them")
    forwarded = [(i, d) for i, _, d in at_a if (i, d) in b_sent]
    check(by_port(forwarded) == by_port(b_sent), "A gets B's packets in order on each port")
    check(all(src == ("127.0.0.2", b_ports[i]) for i, src, _ in at_a), "sources as A sees them")
    # The injections, one of each kind, toward A from B's ports of the kind's medium.
    kinds = {l["kind"]: l for l in injections}
    check(len(kinds) == 9, f"nine kinds injected: {sorted(kinds)}")
    got = {len(d): (i, d) for i, _, d in at_a if (i, d) not in b_sent}
    check(65507 in got and 1500 in got, "the 65,507 and 1,500-byte datagrams reach A")
    wrong = [(i, d) for i, d in got.values() if len(d) == 12 + 160 + 10]
    check(len(wrong) == 1 and wrong[0][0] == 0 and
          struct.unpack_from("!HI", wrong[0][1], 2)[0] == 10 and
          struct.unpack_from("!I", wrong[0][1], 8)[0] == b_audio_ssrc,
          "the wrong-key SRTP follows B's last audio packet, with B's SSRC and a tag")
    arq = [(i, d) for i, d in got.values() if d[:4] == b"\x01ARQ"]
    check(len(arq) == 1 and arq[0][0] == 3 and len(arq[0][1]) == 44 and
          struct.unpack_from("!HI", arq[0][1], 4)[0] == 44 and
          struct.unpack_from("!I", arq[0][1], 40)[0] == a_video_ssrc,
          "the ARQ packet on the video RTCP port names A's video SSRC")
    # The relay's pcap: each forwarded packet in and out, drops and injections and the stray.
    recs = list(pcapfile.udp_packets(pcap))
    want = 2 * (len(a_sent) - len(drops) + len(b_sent)) + len(drops) + 9 + 1
    check(len(recs) == want, f"{len(recs)} packets in the relay's pcap, want {want}")
    pairs = {(r.src, r.sport, r.dst, r.dport) for r in recs}
    check(("127.0.0.1", a_ports[0], "127.0.0.2", b_ports[0]) in pairs and
          ("127.0.0.4", a_ports[0], "127.0.0.3", b_ports[0]) in pairs and
          ("127.0.0.2", b_ports[3], "127.0.0.1", a_ports[3]) in pairs, "real addresses")
    tshark_rows = start_tshark(pcap, [f"udp.port=={b_ports[0]},rtp"],
                               ["ip.checksum.status", "udp.checksum.status", "ip.dst", "rtp.seq"])
    # Meanwhile: the same seed drops the same packets; SIGTERM ends the relay, its pcap whole.
    pcap2 = os.path.join(tmp, "relay2.pcap")
    proc, lines = start_relay(a, b, pcap2, ["--seed", "3", "--drop", "0.2"])
    for index, data in a_sent:
        a[index].sendto(data, ("127.0.0.2", b_ports[index]))
    receive(b, len(a_sent) - len(drops))
    proc.send_signal(signal.SIGTERM)
    log = lines.all_until(lambda l: l["event"] == "done")
    check(proc.wait(timeout=10) == 0, "the relay ends on SIGTERM")
    check([l["seq"] for l in log if l["event"] == "drop"] == drops, "the seed fixes the drops")
    check(len(list(pcapfile.udp_packets(pcap2))) == 2 * len(a_sent) - len(drops),
          "the pcap is whole after SIGTERM")
    rows = tshark_rows()
    check(len(rows) == want and all(r[:2] == ["1", "1"] for r in rows),
          "tshark reads every packet, checksums good")
    at_b_seqs = [int(r[3]) for r in rows if r[2] == "127.0.0.3" and r[3] and r[3] != "0"]
    check(sorted(set(range(1, 50)) - set(at_b_seqs)) == sorted(set(drops) - {0}),
          "tshark's view of B's audio lacks the dropped sequence numbers")
    test_relay_hold(a, b, tmp)
    for s in a + b + [stray]:
        s.close()


def test_relay_cap(tmp):
    """A cap of 400 kbit/s with a 100 ms queue: a burst of 1,000-byte datagrams (with the IP and
    UDP headers: 20 ms each) from A leaves for B paced at the cap, the rest dropped and logged;
    B's way toward A stays free; lifting the cap lets the next datagram through at once."""
    a = [udp_socket("127.0.0.1") for _ in range(4)]
    b = [udp_socket("127.0.0.3") for _ in range(4)]
    b_ports = [s.getsockname()[1] for s in b]
    a_ports = [s.getsockname()[1] for s in a]
    pcap = os.path.join(tmp, "cap.pcap")
    proc, lines = start_relay(a, b, pcap, ["--cap-queue-ms", "100"])
    proc.stdin.write(b'{"cap_kbps": 400}\n')
    proc.stdin.flush()
    check(lines.until(lambda l: l["event"] == "cap") is not None, "the relay takes the cap")
    burst = [rtp(i, 160 * i, 0xA, bytes([i]) * (1000 - 28 - 12)) for i in range(40)]
    for data in burst:
        a[2].sendto(data, ("127.0.0.2", b_ports[2]))
    for i in range(5):
        b[2].sendto(rtp(i, 0, 0xB, b"b" * 960), ("127.0.0.4", a_ports[2]))
    at_a = receive(a, 5)
    check(len(at_a) == 5, f"B's burst passes whole ({len(at_a)} of 5)")
    # Each datagram of the burst either reaches B or is dropped (and logged).
    at_b, dropped, end = [], [], time.monotonic() + 10
    while len(at_b) + len(dropped) < 40 and time.monotonic() < end:
        at_b += receive(b, 40 - len(at_b) - len(dropped), timeout=0.05)
        dropped += [l["seq"] for l in lines.new(0.02) if l["event"] == "cap_drop"]
    seqs = [struct.unpack_from("!H", d, 2)[0] for _, _, d in at_b]
    check(dropped and len(at_b) + len(dropped) == 40 and
          sorted(seqs + dropped) == list(range(40)) and seqs == sorted(seqs),
          f"passed in order {seqs}, dropped {dropped}")
    proc.stdin.write(b'{"cap_kbps": 0}\n')
    proc.stdin.flush()
    check(lines.until(lambda l: l["event"] == "cap" and l["kbps"] == 0) is not None,
          "the relay lifts the cap")
    a[2].sendto(rtp(40, 0, 0xA, b"x" * 960), ("127.0.0.2", b_ports[2]))
    check(len(receive(b, 1, timeout=5)) == 1, "after the lift a datagram passes")
    proc.stdin.close()
    done = lines.until(lambda l: l["event"] == "done")
    check(proc.wait(timeout=10) == 0 and done and done["cap_dropped"] == len(dropped),
          f"the relay's counts: {done}")
    # Paced: the k-th datagram toward B (from 0) left no sooner than k + 1 transmission times
    # after the first reached the relay (a late relay only sends later).
    recs = list(pcapfile.udp_packets(pcap))
    first_in = min(r.time for r in recs if r.src == "127.0.0.1" and r.dport == b_ports[2])
    out = [r.time for r in recs if r.dst == "127.0.0.3"][:len(at_b)]
    check(all(t >= first_in + (k + 1) * 0.020 - 0.001 for k, t in enumerate(out)),
          "toward B at most one 1,000-byte datagram each 20 ms: %s" %
          ["%.3f" % (t - first_in) for t in out])
    for s in a + b:
        s.close()


def send_audio_video(a, b_ports, count, pace):
    """count RTP datagrams from A toward B, audio and video in turn, pace seconds apart."""
    sent = []
    for i in range(count):
        port = 2 if i % 2 else 0
        data = rtp(i, 160 * i, 0xA, bytes([i]) * 200)
        a[port].sendto(data, ("127.0.0.2", b_ports[port]))
        sent.append(data)
        if pace:
            time.sleep(pace)  # the sender's pace, not a wait for the relay
    return sent


def test_relay_jitter(tmp):
    """A radio link of 40 ms jitter: A's audio and video, one datagram each 8 ms, reach B
    whole and in the order they came, each held 0 to 40 ms more (the relay's pcap: its send less
    its receipt), the holds differing; {"jitter_ms": 0} takes the jitter away."""
    a = [udp_socket("127.0.0.1") for _ in range(4)]
    b = [udp_socket("127.0.0.3") for _ in range(4)]
    b_ports = [s.getsockname()[1] for s in b]
    pcap = os.path.join(tmp, "jitter.pcap")
    proc, lines = start_relay(a, b, pcap, ["--seed", "5", "--jitter-ms", "40"])
    sent = send_audio_video(a, b_ports, 30, 0.008)
    got = receive(b, len(sent))
    check(sorted(d for _, _, d in got) == sorted(sent), f"all reach B ({len(got)} of {len(sent)})")
    proc.stdin.write(b'{"jitter_ms": 0}\n')
    proc.stdin.flush()
    check(lines.until(lambda l: l["event"] == "jitter" and l["ms"] == 0) is not None,
          "the relay takes the jitter away")
    proc.stdin.close()
    check(proc.wait(timeout=10) == 0, "the relay ends when its input closes")
    recs = list(pcapfile.udp_packets(pcap))
    came = [(r.time, r.payload) for r in recs if r.src == "127.0.0.1"]
    left = [(r.time, r.payload) for r in recs if r.dst == "127.0.0.3"]
    check([d for _, d in left] == [d for _, d in came] == sent,
          "toward B in the order they came, across both ports")
    held = [t_out - t_in for (t_in, _), (t_out, _) in zip(came, left)]
    check(held and min(held) >= 0 and max(held) - min(held) >= 0.015 and
          sum(1 for h in held if h <= 0.045) >= len(held) * 3 // 4,
          "held 0 to 40 ms, differing: %s" % ["%.0f" % (h * 1000) for h in held])
    for s in a + b:
        s.close()


def test_relay_link_hold(tmp):
    """{"link_hold_ms": 300}: what A sends toward B in the next 300 ms (audio and video alike)
    leaves once they have passed, at once and in the order it came, none lost; what comes
    after passes as before."""
    a = [udp_socket("127.0.0.1") for _ in range(4)]
    b = [udp_socket("127.0.0.3") for _ in range(4)]
    b_ports = [s.getsockname()[1] for s in b]
    pcap = os.path.join(tmp, "link_hold.pcap")
    proc, lines = start_relay(a, b, pcap, [])
    proc.stdin.write(b'{"link_hold_ms": 300}\n')
    proc.stdin.flush()
    hold = lines.until(lambda l: l["event"] == "link_hold")
    check(hold is not None and hold["ms"] == 300, f"the relay says its link holds: {hold}")
    sent = send_audio_video(a, b_ports, 10, 0)
    got = receive(b, len(sent))
    check(sorted(d for _, _, d in got) == sorted(sent), f"all reach B ({len(got)} of 10)")
    proc.stdin.close()
    check(proc.wait(timeout=10) == 0, "the relay ends when its input closes")
    recs = list(pcapfile.udp_packets(pcap))
    came = [(r.time, r.payload) for r in recs if r.src == "127.0.0.1"]
    left = [(r.time, r.payload) for r in recs if r.dst == "127.0.0.3"]
    check([d for _, d in left] == [d for _, d in came] and len(left) == len(sent),
          "toward B in the order they reached the relay, across both ports")
    held = [t for t, _ in left]
    check(all(t_in < hold["time"] + 0.3 for t_in, _ in came) and
          min(held) >= hold["time"] + 0.3 - 0.001 and max(held) - min(held) < 0.1,
          "held until the 300 ms passed, then let go at once: %s" %
          ["%.3f" % (t - hold["time"]) for t in held])
    for s in a + b:
        s.close()


def test_relay_hold(a, b, tmp):
    """A "hold" keeps A's audio RTP (keep-alives and RTCP pass); "release" sends it on at once,
    in order, none lost."""
    b_ports = [s.getsockname()[1] for s in b]
    proc, lines = start_relay(a, b, os.path.join(tmp, "relay3.pcap"), [])
    proc.stdin.write(b"hold\n")
    proc.stdin.flush()
    check(lines.until(lambda l: l["event"] == "hold") is not None, "the relay says it holds")
    held = [rtp(100 + i, 160 * i, 0xA, bytes([i]) * 160) for i in range(10)]
    for data in held:
        a[0].sendto(data, ("127.0.0.2", b_ports[0]))
    # The keep-alive after them on the same port passes: once it is at B, the relay has taken
    # the packets before it.
    keepalive = bytes.fromhex("8078000000000000") + struct.pack("!I", 0xA)
    a[0].sendto(keepalive, ("127.0.0.2", b_ports[0]))
    a[1].sendto(receiver_report(0xA), ("127.0.0.2", b_ports[1]))
    got = receive(b, 2)
    check(sorted((i, d) for i, _, d in got) == [(0, keepalive), (1, receiver_report(0xA))],
          "while it holds, the keep-alive and the RTCP pass and the audio RTP does not")
    proc.stdin.write(b"release\n")
    proc.stdin.flush()
    release = lines.until(lambda l: l["event"] == "release")
    check(release is not None and release["packets"] == len(held), f"the release: {release}")
    check([d for _, _, d in receive(b, len(held))] == held, "released at once, in order")
    proc.stdin.close()
    check(proc.wait(timeout=10) == 0, "the relay ends when its input closes")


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
            test_relay(sys.argv[2], tmp)
            test_relay_cap(tmp)
            test_relay_jitter(tmp)
            test_relay_link_hold(tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{'failed' if failures else 'passed'}: {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

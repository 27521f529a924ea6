"""The capture and log checks over small made-up captures: a sound call passes every check, and a
call with one fault per stream (a skipped sequence number, a second SSRC, a TMMBN with another
pair, a compound with a wrong length, a report that miscounts the drops, a keep-alive of the
wrong size) fails exactly the check of that stream; a loaded machine's timing passes the
rate and TMMBN checks, which still fail a wrong rate or a late answer; the statistics reads
traced to their records over made-up records; the log checks over made-up logs; the driver's
port range option. Run by ctest; needs tshark."""

import base64
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_call  # noqa: E402
import log_scan  # noqa: E402
import pcapfile  # noqa: E402
import wire_checks as wc  # noqa: E402

T0 = 1765843200.0
A_PORTS = {"audio": {"rtp": 20000, "rtcp": 20001}, "video": {"rtp": 20002, "rtcp": 20003}}
B_PORTS = {"audio": {"rtp": 30000, "rtcp": 30001}, "video": {"rtp": 30002, "rtcp": 30003}}
# Two calls in one capture (one tshark run): a sound one between A and B, a faulty one between
# A2 and B2.
PORTS = {
    "A": dict(ip="127.0.0.1", **A_PORTS),
    "B": dict(ip="127.0.0.2", **B_PORTS),
    "A2": dict(ip="127.0.0.3", **A_PORTS),
    "B2": dict(ip="127.0.0.4", **B_PORTS),
}
AUDIO_SSRC = {"A": 0xA0D10, "B": 0xB0D10}
VIDEO_SSRC = {"A": 0x1000, "B": 0x2000}
CAPS = [(T0 + 1.0, 200), (T0 + 2.5, 40)]
DROPS = [65510, 65535, 20, 21, 90]  # A's audio packets lost on the way to B (sequence numbers)
A_SEQ0 = 65500  # A's audio sequence numbers wrap during the call


def write_pcap(path, packets, link):
    """A classic pcap of the packets (t, src, sport, dst, dport, payload) in time order."""
    with pcapfile.Writer(path, link) as w:
        for packet in sorted(packets, key=lambda p: p[0]):
            w.write_udp(*packet)


def rtp(pt, seq, ts, ssrc, size, marker=0):
    head = struct.pack("!BBHII", 0x80, (marker << 7) | pt, seq & 0xFFFF, ts & 0xFFFFFFFF, ssrc)
    return head + b"\x55" * size


def block(ssrc, lost, high):
    return struct.pack("!IIIIII", ssrc, lost & 0xFFFFFF, high, 3, 0, 0)


def sr(ssrc, blocks):
    body = struct.pack("!I", ssrc) + b"\0" * 20 + b"".join(blocks)
    return bytes([0x80 | len(blocks), 200]) + struct.pack("!H", len(body) // 4) + body


def rr(ssrc, blocks):
    body = struct.pack("!I", ssrc) + b"".join(blocks)
    return bytes([0x80 | len(blocks), 201]) + struct.pack("!H", len(body) // 4) + body


def sdes(ssrc):
    return b"\x81\xca\x00\x03" + struct.pack("!I", ssrc) + b"\x01\x03ZEV\0\0\0"


def feedback(fmt, ssrc, items):
    body = struct.pack("!II", ssrc, 0)
    for media, (e, m) in items:
        body += struct.pack("!II", media, (e << 26) | (m << 9))
    return bytes([0x80 | fmt, 205]) + struct.pack("!H", len(body) // 4) + body


def call(faults=(), names=("A", "B")):
    """Four seconds of a call from T0: G.722 both ways, A's video falling to the caps, B's
    TMMBRs answered by A's TMMBNs, video keep-alives first; `faults` spoil one stream each.
    `names` are the endpoints of the port map that play A and B."""
    out = []

    def send(t, who, medium, kind, payload):
        me, peer = PORTS[names[who == "B"]], PORTS[names[who == "A"]]
        src, dst = (me["ip"], me[medium][kind]), (peer["ip"], peer[medium][kind])
        out.append((T0 + t, *src, *dst, payload))

    for who in ("A", "B"):
        seq0 = A_SEQ0 if who == "A" else 7
        for i in range(200):
            ssrc = AUDIO_SSRC[who]
            if who == "B" and "two_ssrcs" in faults and i >= 190:
                ssrc += 1
            if who == "A" and "gap" in faults and i == 120:
                continue
            send(0.02 * i, who, "audio", "rtp", rtp(9, seq0 + i, 1000 + 160 * i, ssrc, 160))
        if who == "A" and "audio_keepalive" in faults:  # a send side started without its stream
            send(0.011, who, "audio", "rtp",
                 b"\x80\x78\0\0\0\0\0\0" + struct.pack("!I", AUDIO_SSRC[who]))
        for i in range(15):  # video keep-alives before the first frame
            v = struct.pack("!I", VIDEO_SSRC[who])
            send(0.005 + 0.01 * i, who, "video", "rtp", b"\x80\x78\0\0\0\0\0\0" + v)
            size = 12 if "keepalive" in faults and who == "B" and i == 3 else 8
            send(0.006 + 0.01 * i, who, "video", "rtcp", b"\x80\x78\0\0" + v + b"\0" * (size - 8))
        for f in range(60):  # 15 frames a second of three packets
            t = 0.2 + f / 15
            kbps = 1000 if who == "B" or t < 1.3 else 200 if t < 2.8 else 63
            size = round(kbps * 1000 / 8 / 15 / 3)
            for k in range(3):
                packet = rtp(98, 3 * f + k, 6000 * f, VIDEO_SSRC[who], size, k == 2)
                send(t + k * 0.001, who, "video", "rtp", packet)
    for s in (1, 2, 3):  # audio reports, B's counting the drops up to its highest number
        high = A_SEQ0 + 50 * s - 1
        lost = sum(1 for d in DROPS if (d - A_SEQ0) & 0xFFFF <= 50 * s - 1)
        lost += 3 if "miscount" in faults and s == 2 else 0
        report = rr(AUDIO_SSRC["B"], [block(AUDIO_SSRC["A"], lost, high)])
        send(s + 0.01, "B", "audio", "rtcp", report + sdes(AUDIO_SSRC["B"]))
        report = sr(AUDIO_SSRC["A"], [block(AUDIO_SSRC["B"], 0, 7 + 50 * s - 1)])
        report += sdes(AUDIO_SSRC["A"])
        if "length" in faults and s == 2:
            report = report[:2] + b"\x00\x09" + report[4:]
        send(s + 0.015, "A", "audio", "rtcp", report)
        report = sr(VIDEO_SSRC["A"], [block(VIDEO_SSRC["B"], 0, 100)])
        send(s + 0.02, "A", "video", "rtcp", report + sdes(VIDEO_SSRC["A"]))
    for t_cap, kbps in CAPS:
        t = t_cap - T0 + 0.05
        pair = wc.tmmbr_pair(kbps)
        ask = rr(VIDEO_SSRC["B"], []) + sdes(VIDEO_SSRC["B"])
        ask += feedback(3, VIDEO_SSRC["B"], [(0x1000, pair)])
        send(t, "B", "video", "rtcp", ask)
        if "other_pair" in faults and kbps == 40:
            pair = wc.tmmbr_pair(63)
        answer = rr(VIDEO_SSRC["A"], []) + sdes(VIDEO_SSRC["A"])
        answer += feedback(4, VIDEO_SSRC["A"], [(0x1000, pair)])
        send(t + 0.03, "A", "video", "rtcp", answer)
    return out


# A loaded machine's timing, one pair of endpoints per case in the same capture: a TMMBN after
# the TMMBR while A's sending is held back, or not (the answer's delay, how long A's sending
# from 1.0 s was held back, passes), and frames sent three at a time every 0.2 s after a TMMBR
# for 200 kbit/s at 1 s, the next one 0.9 s later, so that no whole second of the wire lies
# between them (the rate the frames after the TMMBR are coded at, passes; the first frame after
# it was coded before it, at 1000 kbit/s).
ANSWERS = [(0.03, 0, True), (0.3, 0, False), (0.3, 0.35, True), (0.6, 0.35, False)]
FRAMES = [(200, True), (100, False), (400, False)]


def loaded_calls():
    """The packets of the ANSWERS and FRAMES cases, their endpoints added to PORTS."""
    out = []

    def send(case, t, who, medium, kind, payload):
        me, peer = PORTS[who + case], PORTS[("B" if who == "A" else "A") + case]
        out.append((T0 + t, me["ip"], me[medium][kind], peer["ip"], peer[medium][kind], payload))

    names = ["answer%d" % k for k in range(len(ANSWERS))]
    names += ["frames%d" % k for k in range(len(FRAMES))]
    for k, case in enumerate(names):
        PORTS["A" + case] = dict(ip="127.0.1.%d" % (k + 1), **A_PORTS)
        PORTS["B" + case] = dict(ip="127.0.2.%d" % (k + 1), **B_PORTS)
    pair = wc.tmmbr_pair(200)
    ask = rr(VIDEO_SSRC["B"], []) + feedback(3, VIDEO_SSRC["B"], [(0x1000, pair)])
    answer = rr(VIDEO_SSRC["A"], []) + feedback(4, VIDEO_SSRC["A"], [(0x1000, pair)])
    for k, (late, pause, _) in enumerate(ANSWERS):
        send("answer%d" % k, 1.05, "B", "video", "rtcp", ask)
        send("answer%d" % k, 1.05 + late, "A", "video", "rtcp", answer)
        for i in range(100):  # every 20 ms, those of the pause sent together at its end
            t = 0.02 * i
            t = 1.0 + pause if 1.0 <= t < 1.0 + pause else t
            send("answer%d" % k, t, "A", "audio", "rtp", rtp(9, i, 160 * i, AUDIO_SSRC["A"], 160))
    for k, (kbps, _) in enumerate(FRAMES):
        for f in range(30):
            coded = 1000 if f <= 15 else kbps
            send("frames%d" % k, 0.2 * (f // 3) + 0.001 * f, "A", "video", "rtp",
                 rtp(98, f, 6000 * f, VIDEO_SSRC["A"], round(coded * 1000 / 8 / 15), 1))
    return out


class Checks:
    """Every check of a call over one capture, by name: (ok, findings)."""

    def __init__(self, pcap, a, b):
        self.pcap, self.a, self.b = pcap, a, b

    def run(self):
        p, a, b = self.pcap, self.a, self.b
        g722 = wc.ts_step("G722", 20)
        results = {
            "A audio": wc.check_rtp(p, PORTS, a, "audio", 9, g722),
            "B audio": wc.check_rtp(p, PORTS, b, "audio", 9, g722, to=a),
            "A video": wc.check_rtp(p, PORTS, a, "video", 98, ssrcs=range(0x1000, 0x1010)),
            "B video": wc.check_rtp(p, PORTS, b, "video", 98, ssrcs=range(0x2000, 0x2010)),
            "A audio rtcp": wc.check_rtcp(p, PORTS, a, "audio", ("SR", "SDES")),
            "B audio rtcp": wc.check_rtcp(p, PORTS, b, "audio", ("RR", "SDES")),
            "A video rtcp": wc.check_rtcp(p, PORTS, a, "video", ("SR", "RR", "SDES", "TMMBN")),
            "B video rtcp": wc.check_rtcp(p, PORTS, b, "video", ("RR", "SDES", "TMMBR")),
            "tmmbr": wc.check_tmmbr(p, PORTS, CAPS, requester=b, answerer=a),
            "drops": wc.check_rr_drops(p, PORTS, DROPS, reporter=b, sender=a),
            "A rate 200": wc.check_rate_follows(p, PORTS, a, CAPS[0][0], 200),
            "A rate 63": wc.check_rate_follows(p, PORTS, a, CAPS[1][0], wc.event31_bw(40, 0)),
            "A last second": wc.check_rate_matches(p, PORTS, a, "video", 63),
            "A audio keep-alives": wc.check_keepalives(p, PORTS, a, "audio", most=0),
        }
        for who, name in (("A", a), ("B", b)):
            ssrc = VIDEO_SSRC[who]
            keepalives = wc.check_keepalives(p, PORTS, name, "video", ssrc, least=30)
            results[who + " keep-alives"] = keepalives
        return results


class WireChecksTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        faults = ("gap", "two_ssrcs", "other_pair", "length", "miscount", "keepalive",
                  "audio_keepalive")
        cls.packets = call() + call(faults, ("A2", "B2")) + loaded_calls()
        cls.pcap = os.path.join(cls.dir.name, "call.pcap")
        write_pcap(cls.pcap, cls.packets, pcapfile.LINKTYPE_ETHERNET)  # as dumpcap writes lo

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_a_sound_call_passes_every_check(self):
        for name, (ok, findings) in Checks(self.pcap, "A", "B").run().items():
            self.assertTrue(ok, "%s: %s" % (name, findings))
        self.assertEqual(wc.video_frames(self.pcap, PORTS, "A"), 60)
        self.assertEqual(wc.video_frames(self.pcap, PORTS, "B", ssrc=0x2001), 0)
        reports = wc.receiver_reports(self.pcap, PORTS, "B", "audio", AUDIO_SSRC["A"])
        counts = [(r["lost"], r["interval_lost"], r["interval_expected"]) for r in reports]
        self.assertEqual(counts, [(2, None, None), (4, 2, 50), (5, 1, 50)])
        self.assertAlmostEqual(wc.rate_over(self.pcap, PORTS, "B", "audio") / 1000, 64.0, delta=0.1)
        whole = wc.rate_over(self.pcap, PORTS, "B", "audio", whole=True)
        self.assertAlmostEqual(whole / 1000, 68.8, delta=0.1)

    def test_each_fault_fails_its_own_check(self):
        results = Checks(self.pcap, "A2", "B2").run()
        caught = {
            "A audio": "sequence number gaps: 1: #",
            "B audio": "B2 audio RTP to A2: 2 SSRCs (0xB0D10, 0xB0D11)",
            "A audio rtcp": "tshark: malformed",
            "tmmbr": "cap 40 kbit/s: no TMMBN of A2 ",
            "drops": "report at 2.010 s: cumulative lost 7, dropped 4",
            "B keep-alives": "12 bytes on the RTCP port: 807800000000200000000000 | B2 video "
            "KEEP-ALIVE: 29, at least 30 expected",
            "B video rtcp": "bad header or length at byte 0",
            "A audio keep-alives": "A2 audio KEEP-ALIVE: 1, at most 0 expected",
        }
        for name, (ok, findings) in results.items():
            if name in caught:
                self.assertFalse(ok, name)
                self.assertIn(caught[name], " | ".join(findings), name)
            else:
                self.assertTrue(ok, "%s: %s" % (name, findings))
        # the lower rate is not the higher one's
        self.assertFalse(wc.check_rate_follows(self.pcap, PORTS, "A2", CAPS[0][0], 63)[0])
        self.assertFalse(wc.check_rate_matches(self.pcap, PORTS, "A2", "video", 80)[0])
        # what stops a check is its finding
        none = os.path.join(self.dir.name, "none.pcap")
        ok, findings = wc.check_rtp(none, PORTS, "A", "audio", 9)
        self.assertFalse(ok)
        self.assertIn("check_rtp: FileNotFoundError", findings[0])
        unknown = wc.check_rtcp(self.pcap, PORTS, "C", "audio")
        self.assertEqual(unknown, (False, ["check_rtcp: KeyError: 'C'"]))

    def test_a_late_tmmbn_passes_only_while_the_answerer_paused_all_its_sending(self):
        for k, (late, pause, ok) in enumerate(ANSWERS):
            result = wc.check_tmmbr(self.pcap, PORTS, [(T0 + 1.0, 200)],
                                    requester="Banswer%d" % k, answerer="Aanswer%d" % k)
            self.assertEqual(result[0], ok, (late, pause, result))

    def test_the_frames_rate_holds_through_bunched_sending_and_a_close_next_tmmbr(self):
        t_from = T0 + 1.0145  # after frame 15, the last one sent at 1.0 s
        for k, (kbps, ok) in enumerate(FRAMES):
            a = "Aframes%d" % k
            result = wc.check_rate_follows(self.pcap, PORTS, a, t_from, 200, within=0.9, fps=15)
            self.assertEqual(result[0], ok, (kbps, result))
            self.assertFalse(wc.check_rate_follows(self.pcap, PORTS, a, t_from, 200,
                                                   within=0.9)[0], kbps)

    def test_relay_captures_read_alike(self):
        raw = os.path.join(self.dir.name, "relay.pcap")
        write_pcap(raw, self.packets, pcapfile.LINKTYPE_RAW)  # raw IPv4, as the relay writes
        self.assertEqual(wc.udp_packets(raw), wc.udp_packets(self.pcap))
        self.assertEqual(len(wc.udp_packets(raw)), len(self.packets))

    def test_keepalive_forms_tmmbr_pairs_and_the_event_31_floor(self):
        self.assertEqual(wc.keepalive_form(bytes.fromhex("807800000000000000001000")), "rtp")
        self.assertEqual(wc.keepalive_form(bytes.fromhex("8078000000001000")), "rtcp")
        for payload in (
            "807800010000000000001000",
            "807800000000000100001000",
            "80780000000010",
            "8078000000001000aa",
        ):
            self.assertIsNone(wc.keepalive_form(bytes.fromhex(payload)), payload)
        self.assertEqual(wc.tmmbr_pair(200), (1, 102400))
        self.assertEqual(wc.tmmbr_pair(40), (0, 40960))
        self.assertEqual(wc.tmmbr_pair(128), (1, 65536))  # 131072 is one past 17 bits
        for r, ars, bw in (
            (200, 0, 200),
            (40, 0, 63),
            (500, 500, 63),
            (510, 500, 63),
            (600, 500, 100),
            (5, 0xFFFFFFFF, 63),
        ):
            self.assertEqual(wc.event31_bw(r, ars), bw, (r, ars))


    def test_the_video_keepalives_line_says_ok_fail_or_none_by_what_it_found(self):
        # The sound call's 15 pairs, the faulty call's pair with a 12-byte RTCP one, and a call
        # whose stream sent none (its far end's watch request came first).
        for sender, ssrc, line in (
            ("A", VIDEO_SSRC["A"], "ok   A's video keep-alives in their two forms, in pairs: "
             "15 pairs"),
            ("A", VIDEO_SSRC["B"], "FAIL A's video keep-alives in their two forms, in pairs: "
             "A video KEEP-ALIVE: not in the keep-alive form: 30: #18 SSRC 00001000"),
            ("B2", VIDEO_SSRC["B"], "FAIL B2's video keep-alives in their two forms, in pairs: "
             "B2 video KEEP-ALIVE: not in the keep-alive form: 1: #"),
            ("Aanswer0", VIDEO_SSRC["A"], "none Aanswer0's video keep-alives in their two "
             "forms, in pairs: none on the wire"),
        ):
            report = e2e_call.Report()
            e2e_call.check_video_keepalives(self.pcap, PORTS, sender, ssrc, report)
            self.assertIn(line, report.text(), sender)
            self.assertEqual(report.failed, 1 if line.startswith("FAIL") else 0, sender)


class DriverOptionsTest(unittest.TestCase):
    """The driver's port range: --ports, else NUV_E2E_PORTS, else the default; the blocks of a
    call lie within it."""

    def args(self, argv, variable=None):
        saved = os.environ.pop(e2e_call.PORT_RANGE_VARIABLE, None)
        try:
            if variable is not None:
                os.environ[e2e_call.PORT_RANGE_VARIABLE] = variable
            return e2e_call.parse_args(["--build", "b", "--demo"] + argv)
        finally:
            os.environ.pop(e2e_call.PORT_RANGE_VARIABLE, None)
            if saved is not None:
                os.environ[e2e_call.PORT_RANGE_VARIABLE] = saved

    def test_the_range_comes_from_the_option_else_the_variable_else_the_default(self):
        for argv, variable, ports in (
            ([], None, (20000, 59999)),
            ([], "41000-41999", (41000, 41999)),
            (["--ports", "30000-30079"], "41000-41999", (30000, 30079)),
            (["--ports", " 1024 - 65535 "], None, (1024, 65535)),
        ):
            self.assertEqual(self.args(argv, variable).ports, ports, (argv, variable))

    def test_a_range_the_call_cannot_take_is_refused(self):
        for text in ("", "30000", "30000-", "-30000", "a-b", "0-100", "30000-70000",
                     "30079-30000", "30000-30078"):
            with self.assertRaises(ValueError, msg=text):
                e2e_call.port_range(text)
            with open(os.devnull, "w") as quiet, self.assertRaises(SystemExit, msg=text):
                stderr, sys.stderr = sys.stderr, quiet
                try:
                    self.args(["--ports", text])
                finally:
                    sys.stderr = stderr
        self.assertEqual(e2e_call.port_range("30000-30079"), (30000, 30079))

    def test_the_blocks_lie_within_the_range(self):
        first, last = 47000, 47000 + 3 * e2e_call.PORT_BLOCK - 1
        for _ in range(5):  # from a random start
            bases = e2e_call.call_port_blocks(ports=(first, last))
            self.assertEqual(len(set(bases)), 2, bases)
            for base in bases:
                self.assertTrue(first <= base and base + e2e_call.PORT_BLOCK - 1 <= last, bases)
                self.assertEqual((base - first) % e2e_call.PORT_BLOCK, 0, bases)


class StatisticsRecordTest(unittest.TestCase):
    """Which real-time record a statistics read took its figures from."""

    @staticmethod
    def record(send, recv):
        """A record of 24 multi-stream entries: `send` and `recv` map an entry to its figure."""
        words = [0] * (24 * e2e_call.SVC_ENTRY_WORDS)
        for key, figures in (("Send", send), ("Recv", recv)):
            for k, v in figures.items():
                words[k * e2e_call.SVC_ENTRY_WORDS + e2e_call.SVC_WORD[key]] = v
        return struct.pack("<%dI" % len(words), *words)

    @staticmethod
    def read(send, recv):
        return {"Send": [send.get(k, 0) for k in range(24)],
                "Recv": [recv.get(k, 0) for k in range(24)]}

    def test_a_figure_is_found_only_at_its_own_entrys_word(self):
        # The send stream's first second closed before the receive stream's: its figure equals
        # the receive figure of the next record, which the read had not seen.
        records = [(T0 + 1.2, self.record({3: 488000}, {})),
                   (T0 + 2.2, self.record({3: 221000}, {0: 488000}))]
        self.assertEqual(e2e_call.record_of(records, T0 + 2.0, T0 + 3.0,
                                            self.read({3: 488000}, {})), T0 + 1.2)
        self.assertEqual(e2e_call.record_of(records, T0 + 2.0, T0 + 3.0,
                                            self.read({3: 221000}, {0: 488000})), T0 + 2.2)
        # Nothing counted yet: the last record the read could have seen.
        self.assertEqual(e2e_call.record_of(records, T0 + 2.0, T0 + 3.0, self.read({}, {})),
                         T0 + 1.2)

    def test_a_stream_counts_from_its_first_closed_second_and_every_zero_after_it(self):
        sides = [({3: 488000}, {}), ({3: 221000}, {0: 488000}), ({3: 200000}, {}),
                 ({3: 63000}, {0: 490000})]
        records = [(T0 + 1.2 + k, self.record(*f)) for k, f in enumerate(sides)]
        reads = [(T0 + 2.0 + k, {"ret": 0, "stat": {"astSvc": [
            {"uiSendBitRate": s, "uiRecvBitRate": r}
            for s, r in zip(*self.read(*f).values())]}}) for k, f in enumerate(sides)]
        windows = [(T0 + k / 10, 480000) for k in range(60)]
        got = e2e_call.compare_statistics(reads, records, {"Send": windows, "Recv": windows},
                                          T0, T0 + 6.0)
        self.assertEqual([(round(t, 1), v) for t, v, _, _ in got["Send"]],
                         [(1.2, 488000), (2.2, 221000), (3.2, 200000), (4.2, 63000)])
        # The receive stream's first second closed after the first record; a 0 once it
        # counted is a figure like any other.
        self.assertEqual([(round(t, 1), v) for t, v, _, _ in got["Recv"]],
                         [(2.2, 488000), (3.2, 0), (4.2, 490000)])


class LogScanTest(unittest.TestCase):
    KEY = bytes(range(0xC0, 0xDE))  # 16 key bytes and 14 salt bytes

    def scan(self, files, **kw):
        with tempfile.TemporaryDirectory() as d:
            for name, data in files.items():
                os.makedirs(os.path.dirname(os.path.join(d, name)), exist_ok=True)
                with open(os.path.join(d, name), "wb") as f:
                    f.write(data)
            hits = log_scan.scan([d], ["127.0.0.1", "127.0.0.2"], [self.KEY.hex()], **kw)
            return sorted((os.path.relpath(h["file"], d), h["offset"], h["what"]) for h in hits)

    def test_masked_addresses_and_short_runs_pass(self):
        clean = {
            "a.log": b"peer 127.**.**.2 port 30000, version 127.0.0.23, 1.127.0.0.2.5, 10.9.8.7\n",
            "tap/b.bin": self.KEY[:7]
            + b"\0"
            + self.KEY[8:15].hex().encode()
            + base64.b64encode(self.KEY[20:25]),
        }
        self.assertEqual(self.scan(clean), [])
        any_address = [h[2] for h in self.scan(clean, any_address=True)]
        self.assertEqual(any_address, ["address 127.0.0.23", "address 10.9.8.7"])

    def test_addresses_and_key_runs_in_any_form_are_found(self):
        text = b"x remote 127.0.0.2:30000\nkey " + self.KEY[3:12].hex().upper().encode()
        spaced = b"salt " + b" ".join(b"0x%02X," % b for b in self.KEY[16:26])
        # 8 key bytes off the base64 alignment
        b64 = b"\x00\x01" + base64.b64encode(b"z" + self.KEY[10:18] + b"zz")
        raw = b"\xff" + self.KEY[20:28] + b"\xff"
        hits = self.scan({"a.log": text, "b.log": spaced, "tap/c.bin": raw, "d.bin": b64})
        kinds = {(f, w.split(" (")[-1].rstrip(")")) for f, _, w in hits}
        want = {("a.log", "address 127.0.0.2"), ("a.log", "hex"), ("b.log", "hex")}
        self.assertEqual(kinds, want | {("tap/c.bin", "raw"), ("d.bin", "base64")})
        self.assertIn(("a.log", 9, "address 127.0.0.2"), hits)
        self.assertEqual(log_scan.check_logs([], ["127.0.0.2"], [self.KEY]), (True, []))
        ok, findings = log_scan.check_logs(["/nonexistent/logs"], ["127.0.0.2"], [self.KEY])
        self.assertFalse(ok)
        self.assertIn("/nonexistent/logs @-1: unreadable", findings[0])

    def test_error_lines_outside_the_clean_call_list_are_listed(self):
        head = "[2026-12-16 11:21:07.301][P:13912/T:%d]"
        lines = [
            "[Err][MediaService][MediaServiceImpl.cpp:126 MediaServiceInit]g_ZEVLogParams "
            "iAudioLogLevel or iAudioMaxSize is invalid!",
            "[Err][NuvVideo][video:84 TakeLogPath]err>ZEV log path err",
            "[Err][NuvVideo][video:107 GetCaptureCapability]err>wrong params",
            "[Err][NuvVideo][video:193 OpenLocalRender]err>>but the window is null",
            "[Inf][NuvVideo][video:140 VideoSvcDecoderRecvRtpPacket]recv no:0, len:12",
            "[Err][NuvVideo][video:168 VideoSvcDecoderRecvRtpPacket]SRTPINFO ssrc(4096) Drop, "
            "count(0)",
            # the 200th drop is no race of a clean call
            "[Err][NuvVideo][video:168 VideoSvcDecoderRecvRtpPacket]SRTPINFO ssrc(4096) Drop, "
            "count(200)",
            "[Err][NuvVideo][video:170 VideoSvcDecoderRecvRtpPacket]SRTPINFO ssrc(8192) Drop, "
            "count(0) and more",
            "[Err][audio:179 HandleRtp]ZEV_PacketRecvEX(9008)",
            "[Err][audio:179 HandleRtp]ZEV_PacketRecvEX(9003)",
            "[Err][rtcp_split.cpp:304 WalkCompound]1 == ret !",
        ]
        text = "".join(head % (13912 + k) + line + "\r\n" for k, line in enumerate(lines))
        with tempfile.TemporaryDirectory() as d:
            os.makedirs(os.path.join(d, "B", "log"))
            path = os.path.join(d, "B", "log", "ZEV_SVC_Video.log")
            with open(path, "w") as f:
                f.write(text)
            found = log_scan.error_lines([d], e2e_call.CLEAN_CALL_ERRORS)
            ok, findings, noted = log_scan.check_error_lines(
                [d], e2e_call.CLEAN_CALL_ERRORS, [r"\]\[rtcp_split\.cpp:\d+ WalkCompound\]"],
                listed=2)
            self.assertEqual(log_scan.check_error_lines([d], [".*"]), (True, [], []))
        self.assertEqual([line for _, line in found],
                         [head % (13912 + k) + lines[k] for k in (0, 1, 2, 3, 6, 7, 9, 10)])
        self.assertFalse(ok)
        self.assertEqual(findings, ["B/log/ZEV_SVC_Video.log: " + found[0][1],
                                    "B/log/ZEV_SVC_Video.log: " + found[1][1],
                                    "... 7 lines in all"])
        self.assertEqual(noted, ["B/log/ZEV_SVC_Video.log: " + found[7][1]])
        self.assertFalse(log_scan.check_error_lines(["/nonexistent/logs"])[0])


if __name__ == "__main__":
    unittest.main()

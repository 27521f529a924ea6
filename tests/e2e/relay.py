#!/usr/bin/python3
"""The middle box of a relayed call: forwards both hosts' RTP and RTCP, drops and injects.

Host A and host B each have four ports: audio RTP, audio RTCP, video RTP, video RTCP. The relay
has two faces: the face toward A (e.g. 127.0.0.2) binds B's four port numbers, the face toward
B (e.g. 127.0.0.4) binds A's. Each host is told the relay's face toward it and its peer's ports.
A datagram from A's port p to the face toward A on port q goes on to B's port q, sent from the
face toward B on port p (and the other way round), so each host sees its peer's ports on the
relay's address. Datagrams from any other address or port are counted as stray and dropped.

Impairments, all seeded:
  --drop F       drops the fraction F of A's audio RTP toward B (keep-alives always pass);
  --inject N     sends N bad packets toward A from B's ports (on the face toward A) over the
                 first --inject-seconds after both hosts sent something, kinds in turn:
                 truncated RTCP, a lying RTCP length, a zero RTCP length, RTCP padding with a
                 pad count of 0, 1,500 bytes of garbage, SRTP under a wrong key with B's SSRC of
                 that medium (made by `srtp_pcap_decrypt --protect`, --protect-tool), RTP of an
                 unknown SSRC, a 65,507-byte datagram, and an ARQ packet (first byte 1, "ARQ",
                 its length in bytes 4-5, A's video SSRC in bytes 40-43) on the video RTCP port.
  --cap-queue-ms M  the bottleneck's buffer under a rate cap (default 250). A capped path
                 carries everything A sends toward B (all four ports) at the cap's rate,
                 counting 28 bytes of IP and UDP headers per datagram, through one queue of
                 at most M milliseconds at that rate; a datagram that does not fit is dropped
                 (drop-tail). A line on standard input sets the cap, {"cap_kbps": N}, and 0
                 lifts it (what waits still leaves in turn).
  --jitter-ms J  a radio link after the cap on A's way toward B: each datagram waits a further
                 0 to J ms (uniform, seeded), and never leaves before the one before it, as a
                 real link keeps them in order; {"jitter_ms": J} on standard input sets it.
  --spike-ms S, --spike-length-ms L, --spike-every-s E
                 the same link holds what comes in the last L ms of every E s (from the
                 relay's start) S ms more: a delay spike, nothing lost. {"link_hold_ms": H} on
                 standard input makes the link hold everything that reaches it in the next H ms
                 and let it go at once when they have passed, in order, none lost (a handover,
                 a Wi-Fi scan on A's way toward B).

Commands on standard input, one a line: "hold" keeps A's audio RTP toward B from then on (a
mobile link that holds packets: handover, a Wi-Fi scan), "release" sends what it kept on at once,
in order, none lost.

It writes a pcap (raw IPv4, pcapfile.py) of every datagram it receives and sends, with the real
addresses, and JSON lines on standard output: "ready" once every socket is bound, one "drop"
(sequence number, time) per drop, one "inject" per injected packet, "hold" and "release" (time,
packets) per command, "stray" for the first strays, "cap" when a cap is set or lifted, "jitter"
when the jitter is set, "link_hold" (time, ms) when the link holds, one
"cap_drop" (port, sequence number, time) per datagram the capped queue drops, and "done" with
the counts. It ends on SIGTERM or when its standard input closes, and flushes the pcap. It needs
no capture rights.

    relay.py --config relay.json          (keys as the long options, with _ for -)
    relay.py --a-ip 127.0.0.1 --a-ports 20000 20001 20002 20003 --b-ip 127.0.0.3 \\
        --b-ports 30000 30001 30002 30003 --face-a 127.0.0.2 --face-b 127.0.0.4 \\
        --seed 1 --drop 0.05 --inject 50 --inject-seconds 1.5 \\
        --protect-tool build-asan/bin/srtp_pcap_decrypt --pcap relay.pcap
"""

import argparse
import collections
import json
import os
import random
import secrets
import selectors
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pcapfile  # noqa: E402

AUDIO_RTP, AUDIO_RTCP, VIDEO_RTP, VIDEO_RTCP = range(4)
PORT_NAMES = ("audio_rtp", "audio_rtcp", "video_rtp", "video_rtcp")
MAX_UDP = 65507
STRAYS_LOGGED = 10

INJECT_KINDS = ("truncated_rtcp", "lying_length", "zero_length", "pad_count_0", "garbage_1500",
                "unknown_ssrc_rtp", "big_65507", "wrong_key_srtp", "arq")


def log(event, **fields):
    sys.stdout.write(json.dumps({"event": event, **fields}) + "\n")
    sys.stdout.flush()


def is_keepalive(p):
    """The clear keep-alives: 80 78 00 00 00 00 00 00 SSRC (RTP port), 80 78 00 00 SSRC (RTCP)."""
    return ((len(p) == 12 and p[:8] == b"\x80\x78" + bytes(6)) or
            (len(p) == 8 and p[:4] == b"\x80\x78\0\0"))


def is_rtp_media(p):
    """An RTP packet of media: version 2, not a keep-alive, not RTCP by RFC 5761's rule."""
    return len(p) >= 12 and p[0] >> 6 == 2 and not is_keepalive(p) and not 72 <= (p[1] & 0x7F) <= 76


class Protector:
    """`srtp_pcap_decrypt --protect` under a fresh random key: the wrong key for both hosts."""

    def __init__(self, tool):
        self._dir = tempfile.TemporaryDirectory(prefix="relay_key_")
        key_file = os.path.join(self._dir.name, "wrong_key")
        fd = os.open(key_file, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write(f"0.0.0.0 1 1 {secrets.token_bytes(30).hex()}\n")
        self._proc = subprocess.Popen([tool, "--protect", key_file], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, text=True)

    def protect(self, packet):
        self._proc.stdin.write(packet.hex() + "\n")
        self._proc.stdin.flush()
        line = self._proc.stdout.readline()
        if not line:
            raise RuntimeError(f"srtp_pcap_decrypt --protect ended ({self._proc.poll()})")
        return bytes.fromhex(line.strip())

    def close(self):
        self._proc.stdin.close()
        try:
            self._proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._proc.kill()
            self._proc.wait()
        self._dir.cleanup()


class CappedPath:
    """A bottleneck: datagrams leave one after another at the cap's rate, each taking its
    transmission time (28 bytes of IP and UDP headers included); the queue holds at most
    queue_ms of them, and a datagram that would wait longer is dropped (drop-tail)."""

    HEADERS = 28

    def __init__(self, queue_ms):
        self.limit = queue_ms / 1000.0
        self.kbps = 0
        self.waiting = collections.deque()  # (departure time, what to send)
        self.free_at = 0.0  # when the link has sent everything queued

    def set(self, kbps):
        self.kbps = kbps

    def offer(self, now, size, item):
        """Queues the item: True when queued or not capped (then the item waits for nothing
        and leaves first at the next release), False when dropped."""
        start = max(now, self.free_at)
        if self.kbps:
            if start - now > self.limit:
                return False
            self.free_at = start + (size + self.HEADERS) * 8 / (self.kbps * 1000.0)
        else:
            self.free_at = start  # lifted: only what still waits goes first
        self.waiting.append((self.free_at, item))
        return True

    def next_departure(self):
        return self.waiting[0][0] if self.waiting else None

    def release(self, now):
        """The items whose time has come, in order, with the time each left."""
        out = []
        while self.waiting and self.waiting[0][0] <= now:
            out.append(self.waiting.popleft())
        return out


class RadioLink:
    """After the cap: each datagram waits a further 0 to jitter_ms (uniform) and, every
    spike_every seconds, spike_ms more for the last spike_length_ms of the period; none
    overtakes the one before it, as a real link keeps its packets in order."""

    def __init__(self, rnd, jitter_ms, spike_ms, spike_length_ms, spike_every, start):
        self.rnd, self.jitter = rnd, jitter_ms / 1000.0
        self.spike, self.spike_length = spike_ms / 1000.0, spike_length_ms / 1000.0
        self.spike_every, self.start = spike_every, start
        # (its own departure time, what to send), in the order they came: one whose time came
        # waits for those before it
        self.waiting = collections.deque()
        self.hold_until = 0.0  # what reaches it before then leaves then

    def active(self):
        return (self.jitter > 0 or (self.spike > 0 and self.spike_every > 0) or self.waiting or
                self.hold_until > time.time())

    def hold(self, now, seconds):
        self.hold_until = now + seconds

    def offer(self, at, item):
        """The item reached the link at `at`."""
        extra = self.rnd.uniform(0, self.jitter) if self.jitter > 0 else 0.0
        if self.spike > 0 and self.spike_every > 0 and \
                (at - self.start) % self.spike_every >= self.spike_every - self.spike_length:
            extra += self.spike
        leaves = at + extra
        if at < self.hold_until:
            leaves = max(leaves, self.hold_until)
        self.waiting.append((leaves, item))

    def next_departure(self):
        return self.waiting[0][0] if self.waiting else None

    def release(self, now):
        """The items whose time has come, in order."""
        out = []
        while self.waiting and self.waiting[0][0] <= now:
            out.append(self.waiting.popleft()[1])
        return out


class Relay:
    def __init__(self, cfg):
        self.cfg = cfg
        self.a_ip, self.b_ip = cfg["a_ip"], cfg["b_ip"]
        self.a_ports, self.b_ports = list(cfg["a_ports"]), list(cfg["b_ports"])
        self.face_a, self.face_b = cfg["face_a"], cfg["face_b"]
        seed = cfg.get("seed", 0)
        # Apart, so that the drops do not hang on how many injections came before them.
        self.drop_rnd = random.Random(f"{seed}/drop")
        self.inject_rnd = random.Random(f"{seed}/inject")
        self.drop = float(cfg.get("drop") or 0)
        self.pcap = pcapfile.Writer(cfg["pcap"]) if cfg.get("pcap") else None
        self.sel = selectors.DefaultSelector()
        # socket key: (face, port) -> socket; the face toward A binds B's ports and the other way.
        self.socks = {}
        for face, ports in ((self.face_a, self.b_ports), (self.face_b, self.a_ports)):
            for index, port in enumerate(ports):
                s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
                s.bind((face, port))
                s.setblocking(False)
                self.socks[(face, port)] = s
                self.sel.register(s, selectors.EVENT_READ, (face, port, index))
        self.counts = {"a_to_b": 0, "b_to_a": 0, "dropped": 0, "injected": 0, "stray": 0,
                       "send_errors": 0, "cap_dropped": 0}
        self.path = CappedPath(float(cfg.get("cap_queue_ms") or 250))
        self.link = RadioLink(random.Random(f"{seed}/jitter"), float(cfg.get("jitter_ms") or 0),
                              float(cfg.get("spike_ms") or 0),
                              float(cfg.get("spike_length_ms") or 500),
                              float(cfg.get("spike_every_s") or 0), time.time())
        # What the injections need to look right: the last RTP header each host sent per medium.
        self.last_rtp = {}  # (host, index) -> (seq, ts, ssrc)
        self.seen = set()  # hosts that sent something
        self.inject_total = int(cfg.get("inject") or 0)
        self.inject_seconds = float(cfg.get("inject_seconds") or 1.5)
        self.inject_start = None
        self.injected = 0
        # A's audio RTP kept while a "hold" lasts: (A's port, B's port, datagram).
        self.held = None
        self.commands = b""
        self.protector = None
        if self.inject_total and cfg.get("protect_tool"):
            self.protector = Protector(cfg["protect_tool"])

    # --- forwarding

    def on_datagram(self, face, port, index, data, src):
        now = time.time()
        if face == self.face_a:
            host, peer_ip, out_face, own_ports = "a", self.b_ip, self.face_b, self.a_ports
            ip = self.a_ip
        else:
            host, peer_ip, out_face, own_ports = "b", self.a_ip, self.face_a, self.b_ports
            ip = self.b_ip
        self.record(now, src[0], src[1], face, port, data)
        if src[0] != ip or src[1] not in own_ports:
            self.counts["stray"] += 1
            if self.counts["stray"] <= STRAYS_LOGGED:
                log("stray", time=now, face=face, port=port, src=f"{src[0]}:{src[1]}",
                    bytes=len(data))
            return
        self.seen.add(host)
        if index in (AUDIO_RTP, VIDEO_RTP) and len(data) >= 12 and data[0] >> 6 == 2:
            self.last_rtp[(host, index)] = struct.unpack_from("!HII", data, 2)
        if (host == "a" and index == AUDIO_RTP and self.drop and is_rtp_media(data) and
                self.drop_rnd.random() < self.drop):
            self.counts["dropped"] += 1
            seq, _, ssrc = struct.unpack_from("!HII", data, 2)
            log("drop", time=now, seq=seq, ssrc=ssrc)
            return
        if host == "a" and index == AUDIO_RTP and self.held is not None and is_rtp_media(data):
            self.held.append((src[1], port, data))
            return
        item = (out_face, src[1], peer_ip, port, data)
        if host == "a" and (self.path.kbps or self.path.waiting):
            if not self.path.offer(now, len(data), item):
                self.counts["cap_dropped"] += 1
                seq = struct.unpack_from("!H", data, 2)[0] if is_rtp_media(data) else None
                log("cap_drop", time=now, port=PORT_NAMES[index], seq=seq, bytes=len(data))
                return
            self.release_capped()
        elif host == "a" and self.link.active():
            self.link.offer(now, item)
            self.release_capped()
        else:
            self.send(now, *item)
        self.counts["a_to_b" if host == "a" else "b_to_a"] += 1

    def release_capped(self):
        """Sends on what left the cap's queue (through the radio link when it is on) and what
        the link let go."""
        now = time.time()
        for left, item in self.path.release(now):
            if self.link.active():
                self.link.offer(left, item)
            else:
                self.send(now, *item)
        for item in self.link.release(now):
            self.send(now, *item)

    def send(self, now, face, sport, dst_ip, dport, data):
        try:
            self.socks[(face, sport)].sendto(data, (dst_ip, dport))
        except OSError as e:
            self.counts["send_errors"] += 1
            log("send_error", time=now, dst=f"{dst_ip}:{dport}", error=e.strerror)
            return False
        self.record(now, face, sport, dst_ip, dport, data)
        return True

    def record(self, now, src, sport, dst, dport, data):
        if self.pcap:
            self.pcap.write_udp(now, src, sport, dst, dport, data)

    # --- commands on standard input

    def command(self, line):
        """A line of standard input: {"cap_kbps": N} sets the cap of A's way toward B,
        {"jitter_ms": J} the jitter of its radio link, {"link_hold_ms": H} a hold of that link;
        "hold" and "release" hold A's audio toward B and let it go."""
        now = time.time()
        if line.startswith("{"):
            try:
                record = json.loads(line)
                key = next((k for k in ("jitter_ms", "link_hold_ms") if k in record), "cap_kbps")
                value = float(record[key])
            except (ValueError, KeyError, TypeError):
                log("bad_command", time=now, line=line[:80])
                return
            if key == "jitter_ms":
                self.link.jitter = max(0.0, value) / 1000.0
                log("jitter", time=now, ms=value)
            elif key == "link_hold_ms":
                self.link.hold(now, max(0.0, value) / 1000.0)
                log("link_hold", time=now, ms=value)
            else:
                self.path.set(int(value))
                log("cap", time=now, kbps=int(value))
        elif line == "hold" and self.held is None:
            self.held = []
            log("hold", time=now)
        elif line == "release" and self.held is not None:
            held, self.held = self.held, None
            for sport, dport, data in held:
                self.send(now, self.face_b, sport, self.b_ip, dport, data)
                self.counts["a_to_b"] += 1
            log("release", time=now, packets=len(held))
        else:
            log("bad_command", time=now, line=line[:80])

    def on_input(self, data):
        self.commands += data
        while b"\n" in self.commands:
            line, self.commands = self.commands.split(b"\n", 1)
            if line.strip():
                self.command(line.decode(errors="replace").strip())

    # --- injections toward A, from B's ports on the face toward A

    def next_injection_time(self):
        if self.injected >= self.inject_total:
            return None
        if self.inject_start is None:
            if self.seen != {"a", "b"}:
                return None
            self.inject_start = time.time()
        return self.inject_start + self.injected * self.inject_seconds / self.inject_total

    def injection(self, n):
        """The n-th injected packet: (kind, port index, payload)."""
        kind = INJECT_KINDS[n % len(INJECT_KINDS)]
        second_round = (n // len(INJECT_KINDS)) % 2
        rtcp = VIDEO_RTCP if second_round else AUDIO_RTCP
        rtp = VIDEO_RTP if second_round else AUDIO_RTP
        # B's last RTP header of that medium (its SSRC is the right one), or a made-up one.
        seq, ts, ssrc = self.last_rtp.get(("b", rtp), (0, 0, self.inject_rnd.getrandbits(32)))
        sender = ssrc
        if kind == "truncated_rtcp":  # a sender report cut after 12 of its 28 bytes
            return kind, rtcp, struct.pack("!BBHI", 0x80, 200, 6, sender) + bytes(4)
        if kind == "lying_length":  # a receiver report claiming 21 words in 8 bytes
            return kind, rtcp, struct.pack("!BBHI", 0x80, 201, 20, sender)
        if kind == "zero_length":
            return kind, rtcp, struct.pack("!BBHI", 0x80, 201, 0, sender)
        if kind == "pad_count_0":  # padding bit set, last byte (the pad count) 0
            return kind, rtcp, struct.pack("!BBHII", 0xA0, 201, 2, sender, 0)
        if kind == "garbage_1500":
            return kind, rtp, self.inject_rnd.randbytes(1500)
        if kind == "unknown_ssrc_rtp":
            unknown = (ssrc ^ 0x5A5A5A5A) or 1
            return kind, rtp, struct.pack("!BBHII", 0x80, 9, seq, ts, unknown) + bytes(160)
        if kind == "big_65507":
            return kind, rtp, self.inject_rnd.randbytes(MAX_UDP)
        if kind == "wrong_key_srtp":
            if not self.protector:
                return None
            clear = struct.pack("!BBHII", 0x80, 9, (seq + 1) & 0xFFFF, ts, ssrc) + bytes(160)
            return kind, rtp, self.protector.protect(clear)
        # ARQ: bytes 0-3 01 "ARQ", 4-5 the length in bytes, 40-43 the SSRC it concerns (A's).
        a_video_ssrc = self.last_rtp.get(("a", VIDEO_RTP), (0, 0, 0))[2]
        return kind, VIDEO_RTCP, (b"\x01ARQ" + struct.pack("!H", 44) + bytes(34) +
                                  struct.pack("!I", a_video_ssrc))

    def inject(self):
        now = time.time()
        made = self.injection(self.injected)
        self.injected += 1
        if made is None:
            log("inject_skipped", time=now, reason="no --protect-tool for wrong_key_srtp")
            return
        kind, index, payload = made
        sport, dport = self.b_ports[index], self.a_ports[index]
        if self.send(now, self.face_a, sport, self.a_ip, dport, payload):
            self.counts["injected"] += 1
            log("inject", time=now, kind=kind, port=PORT_NAMES[index], bytes=len(payload))

    # --- the loop

    def run(self, wakeup):
        """Until SIGTERM (a byte on the wake-up socket) or the end of standard input."""
        self.sel.register(wakeup, selectors.EVENT_READ, None)
        self.sel.register(sys.stdin.fileno(), selectors.EVENT_READ, None)
        log("ready", face_a=self.face_a, face_b=self.face_b, a_ports=self.a_ports,
            b_ports=self.b_ports)
        last_flush = time.time()
        while True:
            due = [t for t in (self.next_injection_time(), self.path.next_departure(),
                               self.link.next_departure()) if t is not None]
            timeout = max(0.0, min([0.2] + [t - time.time() for t in due]))
            for key, _ in self.sel.select(timeout):
                if key.data is None:
                    data = b"" if key.fileobj is wakeup else os.read(key.fd, 4096)
                    if not data:
                        return
                    self.on_input(data)
                    continue
                face, port, index = key.data
                while True:
                    try:
                        data, src = key.fileobj.recvfrom(65535)
                    except (BlockingIOError, InterruptedError):
                        break
                    except OSError:
                        break  # an ICMP error of an earlier send: nothing to read
                    self.on_datagram(face, port, index, data, src)
            self.release_capped()
            due = self.next_injection_time()
            while due is not None and due <= time.time():
                self.inject()
                due = self.next_injection_time()
            if self.pcap and time.time() - last_flush > 0.5:
                self.pcap.flush()
                last_flush = time.time()

    def close(self):
        for s in self.socks.values():
            s.close()
        if self.pcap:
            self.pcap.close()
        if self.protector:
            self.protector.close()
        log("done", **self.counts)


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--config", help="JSON file with the options below (the options win)")
    p.add_argument("--a-ip")
    p.add_argument("--a-ports", type=int, nargs=4, metavar="PORT")
    p.add_argument("--b-ip")
    p.add_argument("--b-ports", type=int, nargs=4, metavar="PORT")
    p.add_argument("--face-a", help="the relay's address toward A")
    p.add_argument("--face-b", help="the relay's address toward B")
    p.add_argument("--seed", type=int)
    p.add_argument("--drop", type=float)
    p.add_argument("--inject", type=int)
    p.add_argument("--inject-seconds", type=float)
    p.add_argument("--protect-tool")
    p.add_argument("--cap-queue-ms", type=float)
    p.add_argument("--jitter-ms", type=float)
    p.add_argument("--spike-ms", type=float)
    p.add_argument("--spike-length-ms", type=float)
    p.add_argument("--spike-every-s", type=float)
    p.add_argument("--pcap")
    args = p.parse_args(argv)
    cfg = {}
    if args.config:
        with open(args.config) as f:
            cfg = json.load(f)
    cfg.update({k: v for k, v in vars(args).items() if v is not None and k != "config"})
    missing = [k for k in ("a_ip", "a_ports", "b_ip", "b_ports", "face_a", "face_b")
               if k not in cfg]
    if missing:
        p.error("missing: " + ", ".join(missing))
    return cfg


def main(argv):
    cfg = parse_args(argv)

    # SIGTERM only wakes the loop up (a byte on the socket), so no record is cut in half.
    wakeup, wakeup_w = socket.socketpair()
    wakeup.setblocking(False)
    wakeup_w.setblocking(False)
    signal.set_wakeup_fd(wakeup_w.fileno(), warn_on_full_buffer=False)
    signal.signal(signal.SIGTERM, lambda *_: None)
    relay = Relay(cfg)
    try:
        relay.run(wakeup)
    finally:
        relay.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""Checks of the traffic of an end-to-end call, read from a clear capture.

The capture is a classic pcap (Ethernet frames from `dumpcap -i lo -P`, or raw IPv4 from the
relay's writer), already decrypted by srtp_pcap_decrypt. tshark decodes it with the ports of the
port map (`-d udp.port==P,rtp`, `-d udp.port==Q,rtcp`) and is the oracle for the RTP and RTCP
fields and for malformed packets; the records themselves (read by pcapfile) give each packet's
time, addresses and exact bytes (keep-alive forms, payload sizes, which item of an RTCP compound
belongs to which packet).

The port map names the endpoints of the call (the hosts, and the relay's faces when there is a
relay):

    {"A": {"ip": "127.0.0.1", "audio": {"rtp": 20000, "rtcp": 20001},
           "video": {"rtp": 20002, "rtcp": 20003}}, "B": {...}}

A stream is what one endpoint sends from one of its ports (optionally only toward another named
endpoint). Checks return (ok, findings): findings are lines for the driver to print, ok is True
when there are none. Nothing here exits or prints.
"""

import functools
import json
import os
import struct
import subprocess

import pcapfile

# RTP clock rates (Hz) by codec name as the hosts take them. G.722 runs its RTP clock at 8 kHz
# whatever its sampling rate, so a 20 ms packet steps the time stamp by 160.
CLOCK_HZ = {
    "G722": 8000,
    "G729": 8000,
    "PCMU": 8000,
    "PCMA": 8000,
    "AMR": 8000,
    "AMR-WB": 16000,
    "OPUS": 48000,
    "H264": 90000,
}

# The two keep-alive forms a channel or stream sends while it has no media: 12 bytes on the RTP
# port (version 2, payload type 120, sequence number and time stamp 0, the SSRC) and 8 bytes on
# the RTCP port (the same first four bytes, the SSRC).
KEEPALIVE_HEAD = b"\x80\x78\x00\x00"

RTCP_KINDS = {200: "SR", 201: "RR", 202: "SDES", 203: "BYE", 204: "APP", 206: "PSFB"}
RTPFB_KINDS = {1: "NACK", 3: "TMMBR", 4: "TMMBN"}

_MAX_LISTED = 5  # findings of one kind listed one by one, the rest counted

_TSHARK_FIELDS = [
    "frame.number",
    "_ws.malformed",
    "rtcp.length_check.bad",
    "rtp.version",
    "rtp.p_type",
    "rtp.ssrc",
    "rtp.seq",
    "rtp.timestamp",
    "rtp.marker",
    "rtcp.pt",
    "rtcp.rtpfb.fmt",
    "rtcp.rtpfb.tmmbr.fci.ssrc",
    "rtcp.rtpfb.tmmbr.fci.exp",
    "rtcp.rtpfb.tmmbr.fci.mantissa",
    "rtcp.rtpfb.tmmbr.fci.measuredoverhead",
    "rtcp.ssrc.cum_nr",
    "rtcp.ssrc.ext_high",
]


def ts_step(codec, ptime_ms):
    """The RTP time stamp step of one packet of `ptime_ms` milliseconds of `codec`."""
    return CLOCK_HZ[codec] * ptime_ms // 1000


def keepalive_form(payload):
    """'rtp' or 'rtcp' when the UDP payload is exactly one of the keep-alive forms, else None."""
    if len(payload) == 12 and payload[:8] == KEEPALIVE_HEAD + b"\0\0\0\0":
        return "rtp"
    if len(payload) == 8 and payload[:4] == KEEPALIVE_HEAD:
        return "rtcp"
    return None


def event31_bw(r, ars):
    """The bandwidth (kbit/s) that a received TMMBR of `r` raises as video event 31 at the sender
    whose audio-derived limit is `ars`: r - ars when r is above ars, at least 63; else 63."""
    r, ars = r & 0xFFFFFFFF, ars & 0xFFFFFFFF
    return max(r - ars, 63) if r > ars else 63


def tmmbr_pair(kbps):
    """(exponent, mantissa) of a TMMBR item for `kbps` (units of 1024 bit/s): the smallest
    exponent whose 17-bit mantissa holds kbps x 1024."""
    value = kbps * 1024
    for e in range(32):
        if (0x1FFFF << e) & 0xFFFFFFFF >= value:
            return e, value >> e
    return 31, value >> 31


# --- reading the capture


class Packet:
    """One UDP packet of the capture with tshark's reading of it."""

    __slots__ = ("no", "t", "src", "sport", "dst", "dport", "payload", "ts")

    def __init__(self, no, t, src, sport, dst, dport, payload):
        self.no, self.t = no, t
        self.src, self.sport, self.dst, self.dport = src, sport, dst, dport
        self.payload = payload
        self.ts = {}  # tshark's fields by name, each a list of texts

    def malformed(self):
        return bool(self.ts.get("_ws.malformed")) or bool(self.ts.get("rtcp.length_check.bad"))


def _ports_of(ports):
    """The RTP and RTCP ports of every endpoint of the map."""
    rtp, rtcp = set(), set()
    for name, host in ports.items():
        for medium in ("audio", "video"):
            if medium in host:
                rtp.add(_endpoint(ports, name, medium, "rtp")[1])
                rtcp.add(_endpoint(ports, name, medium, "rtcp")[1])
    if rtp & rtcp:
        both = sorted(rtp & rtcp)
        raise ValueError("ports %s are RTP ports of one endpoint and RTCP of another" % both)
    return sorted(rtp), sorted(rtcp)


def _endpoint(ports, name, medium, kind):
    host = ports[name]
    media = host[medium]
    port = media.get(kind, media["rtp"] + 1 if kind == "rtcp" else None)
    return host["ip"], int(port)


def _split(text):
    return text.split(";") if text else []


def _tshark(path, ports):
    rtp, rtcp = _ports_of(ports)
    cmd = ["tshark", "-r", path, "-n", "-T", "fields", "-E", "occurrence=a", "-E", "aggregator=;"]
    for p in rtp:
        cmd += ["-d", "udp.port==%d,rtp" % p]
    for p in rtcp:
        cmd += ["-d", "udp.port==%d,rtcp" % p]
    for field in _TSHARK_FIELDS:
        cmd += ["-e", field]
    run = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
    if run.returncode != 0 and not run.stdout:  # a capture cut short still gives its frames
        raise RuntimeError("tshark failed (%d): %s" % (run.returncode, run.stderr.strip()[-400:]))
    frames = {}
    for line in run.stdout.splitlines():
        cols = line.split("\t")
        cols += [""] * (len(_TSHARK_FIELDS) - len(cols))
        frames[int(cols[0])] = {f: _split(v) for f, v in zip(_TSHARK_FIELDS[1:], cols[1:])}
    return frames


def udp_packets(pcap):
    """(no, t, src, sport, dst, dport, payload) of every whole IPv4 UDP packet of the capture;
    no counts every record from 1, as tshark's frame numbers do."""
    out = []
    link, frames = pcapfile.read_frames(pcap)
    for no, (t, frame) in enumerate(frames, 1):
        ip = pcapfile.ipv4_of_frame(link, frame)
        udp = pcapfile.parse_udp(ip) if ip is not None else None
        if udp is not None:
            out.append((no, t) + udp)
    return out


_cache = {}


def capture(pcap, ports):
    """The UDP packets of the capture with tshark's fields (read once per file and map; a
    failure too is kept, so that the checks after it do not try again)."""
    st = os.stat(pcap)
    key = (os.path.abspath(pcap), st.st_size, st.st_mtime_ns, json.dumps(ports, sort_keys=True))
    if key not in _cache:
        _cache.clear()
        try:
            fields = _tshark(pcap, ports)
            packets = [Packet(*row) for row in udp_packets(pcap)]
            for p in packets:
                p.ts = fields.get(p.no, {})
            _cache[key] = packets
        except (OSError, ValueError, RuntimeError, subprocess.SubprocessError) as e:
            _cache[key] = e
    if isinstance(_cache[key], Exception):
        raise _cache[key]
    return _cache[key]


def stream(pcap, ports, sender, medium, kind="rtp", to=None):
    """The packets `sender` sent from its `kind` port of `medium` (toward `to` when given)."""
    src = _endpoint(ports, sender, medium, kind)
    dst = _endpoint(ports, to, medium, kind) if to else None
    return [
        p
        for p in capture(pcap, ports)
        if (p.src, p.sport) == src and (dst is None or (p.dst, p.dport) == dst)
    ]


def _first(p, field):
    values = p.ts.get(field)
    return int(values[0], 0) if values else None


def _never_raises(check):
    """A check that reports what stops it (no capture, no tshark, a name not in the map) as its
    finding instead of raising."""

    @functools.wraps(check)
    def run(*args, **kwargs):
        try:
            return check(*args, **kwargs)
        except (OSError, ValueError, KeyError, RuntimeError, subprocess.SubprocessError) as e:
            return False, ["%s: %s: %s" % (check.__name__, type(e).__name__, e)]

    return run


def _listed(findings, title, items):
    """Adds one finding for `items` (texts), the first few of them spelled out."""
    if items:
        shown = "; ".join(items[:_MAX_LISTED])
        more = " (and %d more)" % (len(items) - _MAX_LISTED) if len(items) > _MAX_LISTED else ""
        findings.append("%s: %d: %s%s" % (title, len(items), shown, more))


def _name(sender, medium, kind, to):
    return "%s %s %s%s" % (sender, medium, kind.upper(), " to " + to if to else "")


# --- RTP


def rtp_payload_size(payload):
    """The media payload bytes of an RTP packet (header, CSRCs, extension and padding off)."""
    if len(payload) < 12:
        return 0
    size = len(payload) - 12 - 4 * (payload[0] & 0x0F)
    if payload[0] & 0x10 and len(payload) >= 16 + 4 * (payload[0] & 0x0F):
        at = 12 + 4 * (payload[0] & 0x0F)
        size -= 4 + 4 * struct.unpack("!H", payload[at + 2 : at + 4])[0]
    if payload[0] & 0x20 and payload:
        size -= payload[-1]
    return max(size, 0)


def media_packets(pcap, ports, sender, medium, to=None):
    """The RTP packets of a stream without its keep-alives."""
    packets = stream(pcap, ports, sender, medium, "rtp", to)
    return [p for p in packets if keepalive_form(p.payload) != "rtp"]


@_never_raises
def check_rtp(pcap, ports, sender, medium, pt, step=None, to=None, one_ssrc=None, ssrcs=None):
    """Version 2, payload type `pt`, no malformed packet, consecutive sequence numbers per SSRC
    and, with `step`, time stamps advancing by `step` per sequence number (else never going
    back). One SSRC in all (`one_ssrc`, the default for audio), or only SSRCs of `ssrcs`.
    Keep-alives stay out of every count; a stream without media is a finding."""
    name = _name(sender, medium, "rtp", to)
    one_ssrc = medium == "audio" if one_ssrc is None else one_ssrc
    findings = []
    packets = media_packets(pcap, ports, sender, medium, to)
    if not packets:
        return False, ["%s: no media packet in the capture" % name]
    bad, last = [], {}
    gaps, stamps = [], []
    for p in packets:
        version, ptype = _first(p, "rtp.version"), _first(p, "rtp.p_type")
        ssrc = _first(p, "rtp.ssrc")
        if p.malformed() or version is None:
            bad.append("#%d malformed" % p.no)
            continue
        if version != 2 or ptype != pt:
            bad.append("#%d version %d payload type %d" % (p.no, version, ptype))
            continue
        seq, ts = _first(p, "rtp.seq"), _first(p, "rtp.timestamp")
        if ssrc in last:
            seq0, ts0, no0 = last[ssrc]
            dseq = (seq - seq0) & 0xFFFF
            if dseq != 1:
                gaps.append("#%d seq %d after %d (#%d)" % (p.no, seq, seq0, no0))
            dts = (ts - ts0) & 0xFFFFFFFF
            if step is not None and dts != (step * dseq) & 0xFFFFFFFF:
                text = "#%d time stamp +%d after seq %d (want +%d)"
                stamps.append(text % (p.no, dts, seq0, step * dseq))
            elif step is None and dts >= 0x80000000:
                stamps.append("#%d time stamp %d goes back from %d" % (p.no, ts, ts0))
        last[ssrc] = (seq, ts, p.no)
    _listed(findings, name + ": packets not RTP 2 of payload type %d" % pt, bad)
    _listed(findings, name + ": sequence number gaps", gaps)
    _listed(findings, name + ": time stamps", stamps)
    if one_ssrc and len(last) != 1:
        findings.append("%s: %d SSRCs (%s), one expected" % (name, len(last), _hex_list(last)))
    if ssrcs is not None:
        strangers = [s for s in last if s not in set(ssrcs)]
        if strangers:
            findings.append("%s: SSRCs outside the stream's: %s" % (name, _hex_list(strangers)))
    return not findings, findings


def _hex_list(values):
    return ", ".join("0x%X" % v for v in sorted(values))


def keepalives(pcap, ports, sender, medium, to=None):
    """(kind of port, packet) of every packet of a stream that starts like a keep-alive."""
    return [(kind, p) for kind in ("rtp", "rtcp")
            for p in stream(pcap, ports, sender, medium, kind, to)
            if p.payload[:2] == KEEPALIVE_HEAD[:2]]


@_never_raises
def check_keepalives(pcap, ports, sender, medium, ssrc=None, to=None, least=0, most=None):
    """Every packet of a stream that starts like a keep-alive has exactly one of the two forms,
    on the port of its form, with `ssrc` when given; at least `least` of them, and at most
    `most` when given."""
    findings, wrong = [], []
    count = 0
    for kind, p in keepalives(pcap, ports, sender, medium, to):
        form = keepalive_form(p.payload)
        at = 8 if form == "rtp" else 4
        if form != kind:
            text = "#%d %d bytes on the %s port: %s"
            wrong.append(text % (p.no, len(p.payload), kind.upper(), p.payload[:16].hex()))
        elif ssrc is not None and struct.unpack("!I", p.payload[at : at + 4])[0] != ssrc:
            wrong.append("#%d SSRC %s" % (p.no, p.payload[at : at + 4].hex()))
        else:
            count += 1
    name = _name(sender, medium, "keep-alive", to)
    _listed(findings, name + ": not in the keep-alive form", wrong)
    if count < least:
        findings.append("%s: %d, at least %d expected" % (name, count, least))
    if most is not None and count > most:
        findings.append("%s: %d, at most %d expected" % (name, count, most))
    return not findings, findings


# --- RTCP


def _rtcp_compound(payload):
    """The packets of an RTCP compound, each a dict: pt, kind, ssrc, blocks (report blocks:
    ssrc, fraction, lost, high), items (TMMBR and TMMBN items: ssrc, exp, mantissa, overhead),
    and 'error' for a compound that does not add up."""
    out, at = [], 0
    while at + 4 <= len(payload):
        b0, pt = payload[at], payload[at + 1]
        words = struct.unpack("!H", payload[at + 2 : at + 4])[0]
        body = payload[at : at + 4 * (words + 1)]
        if b0 >> 6 != 2 or len(body) < 4 * (words + 1) or len(body) < 8:
            out.append({"pt": pt, "kind": "?", "error": "bad header or length at byte %d" % at})
            return out
        count = b0 & 0x1F
        pkt = {"pt": pt, "kind": RTCP_KINDS.get(pt, str(pt))}
        pkt["ssrc"] = struct.unpack("!I", body[4:8])[0]
        pkt["blocks"], pkt["items"] = [], []
        if pt in (200, 201):
            first = 28 if pt == 200 else 8
            for i in range(count):
                blk = body[first + 24 * i : first + 24 * (i + 1)]
                if len(blk) < 24:
                    pkt["error"] = "report block %d cut" % i
                    break
                ssrc, fraction_lost, high = struct.unpack("!III", blk[:12])
                lost = fraction_lost & 0xFFFFFF
                pkt["blocks"].append(
                    {
                        "ssrc": ssrc,
                        "fraction": fraction_lost >> 24,
                        "lost": lost - (1 << 24) if lost & 0x800000 else lost,
                        "high": high,
                    }
                )
        elif pt == 205:
            pkt["kind"] = RTPFB_KINDS.get(count, "RTPFB %d" % count)
            pkt["fmt"] = count
            for i in range(12, len(body) - 7, 8) if count in (3, 4) else ():
                ssrc, word = struct.unpack("!II", body[i : i + 8])
                pkt["items"].append((ssrc, word >> 26, (word >> 9) & 0x1FFFF, word & 0x1FF))
        out.append(pkt)
        at += 4 * (words + 1)
    if at != len(payload):
        left = "%d bytes left after the compound" % (len(payload) - at)
        out.append({"pt": None, "kind": "?", "error": left})
    return out


def rtcp_packets(pcap, ports, sender, medium, to=None):
    """The RTCP of a stream, keep-alives left out: one dict per compound with t (seconds, the
    capture's stamp), no (frame number), malformed (tshark) and packets (see _rtcp_compound)."""
    out = []
    for p in stream(pcap, ports, sender, medium, "rtcp", to):
        if keepalive_form(p.payload) == "rtcp":
            continue
        c = {"t": p.t, "no": p.no, "malformed": p.malformed(), "frame": p}
        c["packets"] = _rtcp_compound(p.payload)
        out.append(c)
    return out


def _tshark_agrees(p, packets):
    """Differences between tshark's reading of a compound and ours (empty when none)."""
    diffs = []
    pts = [int(v) for v in p.ts.get("rtcp.pt", [])]
    ours = [q["pt"] for q in packets if "error" not in q]
    if pts != ours:
        diffs.append("packet types %s, tshark %s" % (ours, pts))
    items = [i for q in packets for i in q.get("items", ())]
    names = ("ssrc", "exp", "mantissa", "measuredoverhead")
    fci = zip(*(p.ts.get("rtcp.rtpfb.tmmbr.fci." + f, []) for f in names))
    theirs = [tuple(int(v, 0) for v in row) for row in fci]
    if items != theirs:
        diffs.append("feedback items %s, tshark %s" % (items, theirs))
    blocks = [(b["lost"], b["high"]) for q in packets for b in q.get("blocks", ())]
    lost = (int(v) for v in p.ts.get("rtcp.ssrc.cum_nr", []))
    tblocks = list(zip(lost, (int(v) for v in p.ts.get("rtcp.ssrc.ext_high", []))))
    if blocks != tblocks:
        diffs.append("report blocks (lost, high) %s, tshark %s" % (blocks, tblocks))
    return diffs


@_never_raises
def check_rtcp(pcap, ports, sender, medium, expect=("SR", "RR", "SDES"), to=None):
    """The RTCP of a stream: every compound well formed (tshark finds nothing malformed, our
    walk adds up, both read the same packets, items and report blocks), and each kind of
    `expect` ('SR', 'RR', 'SDES', 'TMMBR', 'TMMBN', ...) present at least once."""
    name = _name(sender, medium, "rtcp", to)
    findings, bad = [], []
    seen = set()
    compounds = rtcp_packets(pcap, ports, sender, medium, to)
    for c in compounds:
        p = c["frame"]
        errors = [q["error"] for q in c["packets"] if "error" in q]
        if c["malformed"]:
            errors.append("tshark: malformed")
        errors += _tshark_agrees(p, c["packets"])
        if errors:
            bad.append("#%d %s" % (p.no, ", ".join(errors)))
        seen.update(q["kind"] for q in c["packets"])
    _listed(findings, name + ": compounds not well formed", bad)
    missing = [k for k in expect if k not in seen]
    if missing:
        findings.append("%s: no %s among %d compounds" % (name, ", ".join(missing), len(compounds)))
    return not findings, findings


def feedback(pcap, ports, sender, kind="TMMBR", to=None):
    """(t, items) of every TMMBR or TMMBN the endpoint sent on its video RTCP port."""
    out = []
    for c in rtcp_packets(pcap, ports, sender, "video", to):
        for q in c["packets"]:
            if q["kind"] == kind:
                out.append((c["t"], q["items"]))
    return out


def sending_times(pcap, ports, sender):
    """The times of every packet a sender sent from any of its ports, in order."""
    return sorted(
        p.t for medium in ("audio", "video") for kind in ("rtp", "rtcp")
        if medium in ports[sender] for p in stream(pcap, ports, sender, medium, kind)
    )


def sending_pause(times, t_from, t_to):
    """The longest pause between two packets in `times` (in order) that reaches into t_from to
    t_to, in seconds (0 when nothing was sent around it)."""
    gaps = [b - a for a, b in zip(times, times[1:]) if b >= t_from and a <= t_to]
    return max(gaps, default=0.0)


@_never_raises
def check_tmmbr(pcap, ports, caps, requester="B", answerer="A", media_ssrc=0x1000, answer_s=0.1):
    """For each cap (t, kbps) of the requester's receive bandwidth: a TMMBR of the requester,
    after t and before the next cap, asks `media_ssrc` for the cap (mantissa << exponent =
    kbps x 1024, the smallest exponent, overhead 0), and within `answer_s` seconds of it the
    answerer's TMMBN carries the same pair. A loaded machine that held the answerer back holds
    its other sending back too: the bound grows by the answerer's longest pause in sending
    (`sending_pause`) over the second after the TMMBR, so that a late answer fails only when
    the answerer went on sending meanwhile."""
    findings = []
    requests = feedback(pcap, ports, requester, "TMMBR")
    notes = feedback(pcap, ports, answerer, "TMMBN")
    sent = sending_times(pcap, ports, answerer)
    caps = sorted(caps)
    for i, (t_cap, kbps) in enumerate(caps):
        t_next = caps[i + 1][0] if i + 1 < len(caps) else float("inf")
        want = tmmbr_pair(kbps)
        asked = [
            (t, it)
            for t, items in requests
            if t_cap <= t < t_next
            for it in items
            if it[0] == media_ssrc
        ]
        match = [(t, it) for t, it in asked if it[1:3] == want and it[3] == 0]
        if not match:
            seen = ["%.3f s: %s" % (t - t_cap, _item_text(it)) for t, it in asked]
            findings.append(
                "cap %d kbit/s: no TMMBR of %s for 0x%X with exponent %d, mantissa %d (seen: %s)"
                % (kbps, requester, media_ssrc, *want, "; ".join(seen[:_MAX_LISTED]) or "none")
            )
            continue
        t_req = match[0][0]
        pair = match[0][1][:3]
        pause = sending_pause(sent, t_req, t_req + 1.0)
        answered = [
            t
            for t, items in notes
            if t_req <= t <= t_req + answer_s + pause and any(it[:3] == pair for it in items)
        ]
        if not answered:
            near = [
                "%+.3f s: %s" % (t - t_req, ", ".join(_item_text(it) for it in items))
                for t, items in notes
                if t_req - 1 <= t <= t_req + 1
            ]
            findings.append(
                "cap %d kbit/s: no TMMBN of %s with the pair within %d ms of the TMMBR, %d of them "
                "its longest pause in sending (seen: %s)"
                % (kbps, answerer, round((answer_s + pause) * 1000), round(pause * 1000),
                   "; ".join(near[:_MAX_LISTED]) or "none")
            )
    return not findings, findings


def _item_text(item):
    ssrc, e, m, o = item
    return "0x%X %d kbit/s (exp %d, mantissa %d, overhead %d)" % (ssrc, (m << e) // 1024, e, m, o)


def receiver_reports(pcap, ports, reporter, medium, media_ssrc, to=None):
    """The report blocks about `media_ssrc` in the reporter's SRs and RRs, in order: dicts with
    t, lost (cumulative), high (extended highest sequence number), and interval_lost and
    interval_expected, the changes since the previous report (from the first one: None)."""
    out = []
    for c in rtcp_packets(pcap, ports, reporter, medium, to):
        for q in c["packets"]:
            for b in q.get("blocks", ()):
                if b["ssrc"] == media_ssrc:
                    r = {"t": c["t"], "lost": b["lost"], "high": b["high"]}
                    r["interval_lost"] = r["interval_expected"] = None
                    if out:
                        r["interval_lost"] = b["lost"] - out[-1]["lost"]
                        r["interval_expected"] = (b["high"] - out[-1]["high"]) & 0xFFFFFFFF
                    out.append(r)
    return out


def single_ssrc(pcap, ports, sender, medium, to=None):
    """The one SSRC of a stream's media, or None when it has none or several."""
    found = {_first(p, "rtp.ssrc") for p in media_packets(pcap, ports, sender, medium, to)}
    found.discard(None)
    return found.pop() if len(found) == 1 else None


@_never_raises
def check_rr_drops(pcap, ports, drops, reporter="B", sender="A", medium="audio", slack=1):
    """Each report of the reporter about the sender's stream counts the packets that were
    dropped on the way (`drops`: their 16-bit sequence numbers): the cumulative loss equals the
    drops up to the report's highest sequence number, and the loss of each interval the drops
    in it, each within `slack`."""
    name = "%s's reports on %s %s" % (reporter, sender, medium)
    ssrc = single_ssrc(pcap, ports, sender, medium)
    if ssrc is None:
        return False, ["%s: %s's %s has not exactly one SSRC" % (name, sender, medium)]
    reports = receiver_reports(pcap, ports, reporter, medium, ssrc)
    if not reports:
        return False, ["%s: no report block about 0x%X" % (name, ssrc)]
    findings, wrong = [], []
    first = [p for p in media_packets(pcap, ports, sender, medium) if _first(p, "rtp.ssrc") == ssrc]
    seq0 = _first(first[0], "rtp.seq")
    # Drops and reports on one axis: packets since the stream's first sequence number.
    since = sorted(((d - seq0) & 0xFFFF) for d in drops)
    prev, t0 = None, capture(pcap, ports)[0].t
    for r in reports:
        high = (r["high"] - seq0) & 0xFFFF
        upto = sum(1 for d in since if d <= high)
        if abs(r["lost"] - upto) > slack:
            text = "report at %.3f s: cumulative lost %d, dropped %d"
            wrong.append(text % (r["t"] - t0, r["lost"], upto))
        if prev is not None:
            dropped = upto - prev
            if abs(r["interval_lost"] - dropped) > slack:
                text = "report at %.3f s: lost %d in the interval, dropped %d"
                wrong.append(text % (r["t"] - t0, r["interval_lost"], dropped))
        prev = upto
    _listed(findings, name + ": losses unlike the drops", wrong)
    return not findings, findings


# --- video frames and bit rates


def video_frames(pcap, ports, sender, to=None, ssrc=None):
    """The video frames a stream carried: its packets with the marker bit (of `ssrc` when given)."""
    return sum(
        1
        for p in media_packets(pcap, ports, sender, "video", to)
        if _first(p, "rtp.marker") == 1 and (ssrc is None or _first(p, "rtp.ssrc") == ssrc)
    )


def _size(p, whole):
    return len(p.payload) if whole else rtp_payload_size(p.payload)


def payload_rates(pcap, ports, sender, medium, window=1.0, to=None, whole=False):
    """(t, bit/s) of a stream's media payload (`whole`: whole RTP packets) over the `window`
    seconds that end at each of its packets, from the capture's stamps (the first full window
    onward)."""
    packets = media_packets(pcap, ports, sender, medium, to)
    if not packets:
        return []
    times = [p.t for p in packets]
    sizes = [_size(p, whole) for p in packets]
    out, lo, total = [], 0, 0
    for hi, t in enumerate(times):
        total += sizes[hi]
        while times[lo] <= t - window:
            total -= sizes[lo]
            lo += 1
        if t - times[0] >= window:
            out.append((t, total * 8 / window))
    return out


def rate_over(pcap, ports, sender, medium, t_end=None, window=1.0, to=None, whole=False):
    """A stream's media payload (`whole`: whole RTP packets) bit rate over the `window` seconds
    up to `t_end` (default: its last packet), or None without packets."""
    packets = media_packets(pcap, ports, sender, medium, to)
    if not packets:
        return None
    t_end = packets[-1].t if t_end is None else t_end
    bits = sum(8 * _size(p, whole) for p in packets if t_end - window < p.t <= t_end)
    return bits / window


def frame_payloads(pcap, ports, sender, to=None):
    """(time of its last packet, payload bytes) of each video frame a stream carried: its packets
    up to one with the marker bit."""
    out, size = [], 0
    for p in media_packets(pcap, ports, sender, "video", to):
        size += rtp_payload_size(p.payload)
        if _first(p, "rtp.marker") == 1:
            out.append((p.t, size))
            size = 0
    return out


@_never_raises
def check_rate_follows(
    pcap, ports, sender, t_from, kbps, within=2.0, lo=0.8, hi=1.1, window=1.0, to=None, fps=None
):
    """The sender's video payload rate over some `window` that starts at or after `t_from` and
    ends within `within` seconds of it lies between lo and hi times `kbps` (kbit/s = 1000 bit/s).
    With `fps`, the stream's frame rate, the rate is the frames' own instead, which a loaded
    machine's late or bunched sending leaves alone: some run of frames, all sent after `t_from`
    and the last within `within` seconds of it, codes between lo and hi times `kbps` at `fps`
    frames a second. A run is a second of frames, or half of those in the span when it holds
    fewer (the first frames after the change may have been coded before it)."""
    name = _name(sender, "video", "rtp", to)
    if fps:
        frames = [b for t, b in frame_payloads(pcap, ports, sender, to)
                  if t_from < t <= t_from + within]
        if not frames:
            return False, ["%s: no frame within %.1f s after the change" % (name, within)]
        n = min(fps, max(1, len(frames) // 2))
        rates = [(k, sum(frames[k:k + n]) * 8 * fps / n) for k in range(len(frames) - n + 1)]
        what = "runs of %d frames at %d fps" % (n, fps)
    else:
        rates = [
            (t, r)
            for t, r in payload_rates(pcap, ports, sender, "video", window, to)
            if t_from + window <= t <= t_from + within
        ]
        if not rates:
            text = "%s: no %.1f s window between %.1f and %.1f s after the change"
            return False, [text % (name, window, window, within)]
        what = "%.1f s windows" % window
    if any(lo * kbps * 1000 <= r <= hi * kbps * 1000 for _, r in rates):
        return True, []
    shown = ", ".join("%.0f" % (r / 1000) for _, r in rates[:: max(1, len(rates) // 8)])
    text = "%s: payload rate never %.2f to %.2f x %d kbit/s within %.1f s (%s, kbit/s: %s)"
    return False, [text % (name, lo, hi, kbps, within, what, shown)]


@_never_raises
def check_rate_matches(
    pcap, ports, sender, medium, kbps, tol=0.10, t_end=None, window=1.0, to=None, whole=False
):
    """A reported bit rate (`kbps`, kbit/s) lies within `tol` of the stream's payload rate
    (`whole`: of whole RTP packets) over the capture's last `window` seconds (ending at `t_end`,
    default the stream's last packet)."""
    name = _name(sender, medium, "rtp", to)
    rate = rate_over(pcap, ports, sender, medium, t_end, window, to, whole)
    if rate is None:
        return False, ["%s: no media packet in the capture" % name]
    if abs(kbps * 1000 - rate) <= tol * rate:
        return True, []
    text = "%s: reported %g kbit/s, the capture's last %.1f s %.1f kbit/s"
    return False, [text % (name, kbps, window, rate / 1000)]

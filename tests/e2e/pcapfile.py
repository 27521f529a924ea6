"""Classic pcap files of UDP over IPv4: reading what dumpcap writes and writing our own.

Reads the link types Ethernet (1, what `dumpcap -i lo -P` writes for the loopback interface),
raw IPv4 (101, 228) and Linux cooked (113), in either byte order, with micro- or nanosecond
time stamps. Writes Ethernet or raw IPv4 frames with complete IPv4 and UDP headers and their
checksums, so that tshark takes the packets as if captured.

    for p in pcapfile.udp_packets("call.pcap"):
        print(p.time, p.src, p.sport, p.dst, p.dport, len(p.payload))

    with pcapfile.Writer("out.pcap") as w:
        w.write_udp(time.time(), "127.0.0.1", 20000, "127.0.0.2", 30000, payload)
"""

import socket
import struct
import sys
from typing import BinaryIO, Iterator, NamedTuple, Tuple

LINKTYPE_ETHERNET = 1
LINKTYPE_RAW = 101
LINKTYPE_IPV4 = 228
LINKTYPE_LINUX_SLL = 113

_MAGIC_US = 0xA1B2C3D4
_MAGIC_NS = 0xA1B23C4D
_ETHERTYPE_IPV4 = 0x0800
_IPPROTO_UDP = 17
# Big enough for the largest IPv4 datagram behind any link header.
SNAPLEN = 262144


class UdpPacket(NamedTuple):
    time: float  # seconds since the epoch
    src: str
    sport: int
    dst: str
    dport: int
    payload: bytes


class PcapError(ValueError):
    pass


def read_frames(path: str) -> Tuple[int, Iterator[Tuple[float, bytes]]]:
    """Returns the link type and an iterator of (time, frame bytes) of a classic pcap file."""
    f = open(path, "rb")
    head = f.read(24)
    if len(head) < 24:
        f.close()
        raise PcapError(f"{path}: not a pcap file (only {len(head)} bytes)")
    for order in "<>":
        magic = struct.unpack(order + "I", head[:4])[0]
        if magic in (_MAGIC_US, _MAGIC_NS):
            break
    else:
        f.close()
        raise PcapError(f"{path}: not a classic pcap file (magic {head[:4].hex()})")
    linktype = struct.unpack(order + "I", head[20:24])[0] & 0x0FFFFFFF
    scale = 1e-9 if magic == _MAGIC_NS else 1e-6
    return linktype, _frames(f, order, scale)


def _frames(f: BinaryIO, order: str, scale: float) -> Iterator[Tuple[float, bytes]]:
    record = struct.Struct(order + "IIII")
    with f:
        while True:
            rh = f.read(16)
            if len(rh) < 16:
                return  # end of file (a record header cut short by a stopped capture too)
            sec, frac, incl, _orig = record.unpack(rh)
            data = f.read(incl)
            if len(data) < incl:
                return
            yield sec + frac * scale, data


def ipv4_of_frame(linktype: int, frame: bytes):
    """The IPv4 packet a frame carries, or None."""
    if linktype == LINKTYPE_ETHERNET:
        if len(frame) < 14:
            return None
        etype = struct.unpack_from("!H", frame, 12)[0]
        off = 14
        if etype == 0x8100 and len(frame) >= 18:  # one VLAN tag
            etype = struct.unpack_from("!H", frame, 16)[0]
            off = 18
        return frame[off:] if etype == _ETHERTYPE_IPV4 else None
    if linktype == LINKTYPE_LINUX_SLL:
        if len(frame) < 16 or struct.unpack_from("!H", frame, 14)[0] != _ETHERTYPE_IPV4:
            return None
        return frame[16:]
    if linktype in (LINKTYPE_RAW, LINKTYPE_IPV4):
        return frame if frame and frame[0] >> 4 == 4 else None
    raise PcapError(f"link type {linktype} is not read here")


def parse_udp(ip: bytes):
    """(src, sport, dst, dport, payload) of a whole IPv4 UDP packet, or None (other protocols,
    fragments, cut or inconsistent headers)."""
    if len(ip) < 20 or ip[0] >> 4 != 4:
        return None
    ihl = (ip[0] & 0x0F) * 4
    total = struct.unpack_from("!H", ip, 2)[0]
    flags_frag = struct.unpack_from("!H", ip, 6)[0]
    if ip[9] != _IPPROTO_UDP or ihl < 20 or flags_frag & 0x3FFF or total > len(ip):
        return None
    if total < ihl + 8:
        return None
    sport, dport, ulen = struct.unpack_from("!HHH", ip, ihl)
    if ulen < 8 or ihl + ulen > total:
        return None
    return (socket.inet_ntoa(ip[12:16]), sport, socket.inet_ntoa(ip[16:20]), dport,
            bytes(ip[ihl + 8:ihl + ulen]))


def udp_packets(path: str) -> Iterator[UdpPacket]:
    """Every whole UDP/IPv4 packet of the file, in file order."""
    linktype, frames = read_frames(path)
    for t, frame in frames:
        ip = ipv4_of_frame(linktype, frame)
        if ip is None:
            continue
        u = parse_udp(ip)
        if u is not None:
            yield UdpPacket(t, *u)


def checksum(data: bytes) -> int:
    """The Internet checksum (RFC 1071) of the bytes."""
    if len(data) % 2:
        data += b"\0"
    # The one's complement sum does not depend on the byte order of the words it adds: add them
    # in the machine's order and swap the result once.
    s = sum(memoryview(data).cast("H"))
    while s >> 16:
        s = (s & 0xFFFF) + (s >> 16)
    if sys.byteorder == "little":
        s = ((s & 0xFF) << 8) | (s >> 8)
    return ~s & 0xFFFF


def ipv4_udp(src: str, sport: int, dst: str, dport: int, payload: bytes, ident: int = 0,
             ttl: int = 64) -> bytes:
    """An IPv4 packet carrying the UDP datagram, both checksums set."""
    ulen = 8 + len(payload)
    total = 20 + ulen
    if total > 0xFFFF:
        raise PcapError(f"a UDP payload of {len(payload)} bytes does not fit in IPv4")
    s, d = socket.inet_aton(src), socket.inet_aton(dst)
    pseudo = s + d + struct.pack("!BBH", 0, _IPPROTO_UDP, ulen)
    udp = struct.pack("!HHHH", sport, dport, ulen, 0) + payload
    ucs = checksum(pseudo + udp) or 0xFFFF  # 0 would mean "no checksum"
    hdr = struct.pack("!BBHHHBBH4s4s", 0x45, 0, total, ident & 0xFFFF, 0x4000, ttl,
                      _IPPROTO_UDP, 0, s, d)
    hdr = hdr[:10] + struct.pack("!H", checksum(hdr)) + hdr[12:]
    return hdr + udp[:6] + struct.pack("!H", ucs) + udp[8:]


class Writer:
    """Writes a classic pcap file (microsecond stamps, the machine's byte order as dumpcap)."""

    def __init__(self, path: str, linktype: int = LINKTYPE_RAW, snaplen: int = SNAPLEN):
        if linktype not in (LINKTYPE_ETHERNET, LINKTYPE_RAW, LINKTYPE_IPV4):
            raise PcapError(f"link type {linktype} is not written here")
        self.linktype = linktype
        self._ident = 0
        self._f = open(path, "wb")
        self._f.write(struct.pack("=IHHiIII", _MAGIC_US, 2, 4, 0, 0, snaplen, linktype))

    def write_frame(self, t: float, frame: bytes):
        sec = int(t)
        usec = min(int(round((t - sec) * 1e6)), 999999)
        self._f.write(struct.pack("=IIII", sec, usec, len(frame), len(frame)))
        self._f.write(frame)

    def frame_of_ip(self, ip: bytes) -> bytes:
        if self.linktype == LINKTYPE_ETHERNET:
            # As on the loopback interface: both addresses zero.
            return b"\0" * 12 + struct.pack("!H", _ETHERTYPE_IPV4) + ip
        return ip

    def write_udp(self, t: float, src: str, sport: int, dst: str, dport: int, payload: bytes):
        self._ident = (self._ident + 1) & 0xFFFF
        self.write_frame(t, self.frame_of_ip(ipv4_udp(src, sport, dst, dport, payload,
                                                      self._ident)))

    def flush(self):
        self._f.flush()

    def close(self):
        if not self._f.closed:
            self._f.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

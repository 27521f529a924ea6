#!/usr/bin/env python3
"""Host records for the session conversion tests, laid out by hand from the media API's record
tables (byte offsets, little-endian), not from our header.

  session_records.py write DIR     writes every case below into DIR as <name>.bin
  session_records.py read FILE...  prints each address record (52 bytes) our code filled as
                                   "type=T text=S ext=E rtp=P rtcp=Q"
"""
import os
import struct
import sys

ADDR_SIZE = 52
CHAN_SIZE = 1024
STREAM_SIZE = 688


def addr(addr_type, text, ext=0, rtp=0, rtcp=0, fill=b"\0"):
    """_MEDIA_NET_ADDR_S: u32 type at 0, 40 text bytes at 4, u32 ext at 44, u16 ports at 48, 50.
    `fill` pads the text field after the text (no terminator when the text fills its field)."""
    raw = text.encode()
    field = raw + fill * (40 - len(raw))
    return struct.pack("<I40sIHH", addr_type, field, ext, rtp, rtcp)


def put(buf, offset, data):
    buf[offset:offset + len(data)] = data


def aac_ld(b, at, kw):
    """The AAC-LD settings, the same run in both audio records: the format type (u8) at `at`,
    then u32 and 128 bytes at +16 and +20, u8 at +150, u32 and 128 bytes at +156 and +160."""
    put(b, at, struct.pack("<B", kw.get("format_type", 0)))
    put(b, at + 16, struct.pack("<I", kw.get("config2_len", 0)))
    put(b, at + 20, kw.get("config2", b"\0" * 128))
    put(b, at + 150, struct.pack("<B", kw.get("mux_present", 0)))
    put(b, at + 156, struct.pack("<I", kw.get("mux_len", 0)))
    put(b, at + 160, kw.get("mux", b"\0" * 128))


def chan(protocol, pt, ptime, rate, **kw):
    """tagMEDIA_CHAN_PARAMS: its codec part from 32."""
    b = bytearray(b"\xEE" * CHAN_SIZE)  # bytes that are not read stay as the host put them
    put(b, 0, struct.pack("<IIIIII", 0, kw.get("dir", 2), 0, kw.get("secs", 0), kw.get("srtp", 0),
                          kw.get("bandwidth", 64)))
    put(b, 32, struct.pack("<IIIII", protocol, pt, ptime, rate, kw.get("codec_param", 1)))
    put(b, 64, kw.get("remote", addr(2, "192.0.2.7", 0, 4000, 4001)))
    put(b, 168, kw.get("client", addr(2, "198.51.100.23", 0, 7000, 7001)))
    put(b, 220, struct.pack("<II", kw.get("use2833", 0), kw.get("pt2833", 0)))
    put(b, 244, struct.pack("<II", kw.get("positive_seq", 0), kw.get("br_mode", 0)))
    aac_ld(b, 252, kw)
    return bytes(b)


def audio_stream(protocol, pt, ptime, rate, **kw):
    """tagMEDIA_STREAM_PARAMS with its audio part from 16."""
    b = bytearray(b"\xEE" * STREAM_SIZE)
    put(b, 0, struct.pack("<IIII", 0, kw.get("srtp", 0), 0, 64))
    put(b, 16, struct.pack("<IIIII", protocol, pt, ptime, rate, 1))
    put(b, 44, kw.get("remote", addr(2, "192.0.2.7", 0, 4000, 4001)))
    put(b, 160, struct.pack("<I", kw.get("br_mode", 0)))
    aac_ld(b, 164, kw)
    return bytes(b)


def video_stream(protocol, pt, dec_num, **kw):
    """tagMEDIA_STREAM_PARAMS with its video part from 16; every one of the 18 payload-type
    entries at 164 (24 bytes each) is filled, entry k with type k, payload type 96 + k, profile
    66 + k and parameters 1000 + k, 2000 + k, 3000 + k."""
    b = bytearray(b"\xEE" * STREAM_SIZE)
    put(b, 0, struct.pack("<IIII", 1, kw.get("srtp", 1), 0, 512))
    put(b, 16, struct.pack("<IIB", protocol, pt, kw.get("profile", 66)))
    put(b, 28, struct.pack("<IIIIIIII", 640, 360, 100, 900, 25, 7, 1, 0))
    put(b, 60, kw.get("remote", addr(2, "192.0.2.9", 0, 5000, 5001)))
    for k in range(18):
        put(b, 164 + 24 * k, struct.pack("<IHHIIII", k, 96 + k, 66 + k, 0, 1000 + k, 2000 + k,
                                         3000 + k))
    put(b, 596, struct.pack("<HH", dec_num, 0))
    put(b, 600, struct.pack("<II", kw.get("svc", 1), kw.get("enc_param", 77)))
    return bytes(b)


V6_FULL = "2001:0db8:85a3:0000:0000:8a2e:0370:73345"  # 40 characters, no room for a terminator


CASES = {
    "addr_v4": addr(2, "192.0.2.7", 5, 4000, 4001),
    "addr_v6": addr(23, "2001:db8::1", 9, 6000, 6001),
    # The text fills the 40-byte field; the extra word behind it is "AAAA".
    "addr_v6_full": addr(23, V6_FULL, 0x41414141, 6002, 6003),
    # 16 characters fill the IPv4 field; the union's bytes behind it are 'Z'.
    "addr_v4_full": addr(2, "192.168.100.1001", 0, 4002, 4003, fill=b"Z"),
    "addr_v4_empty": addr(2, "", 0, 4000, 4001),
    "addr_v6_empty": addr(23, "", 0, 4000, 4001),
    "addr_type7": addr(7, "192.0.2.7", 0, 4000, 4001),
    # Same text as addr_v4 with another RTP port; with another RTCP port only.
    "addr_v4_rtp": addr(2, "192.0.2.7", 5, 4010, 4001),
    "addr_v4_rtcp": addr(2, "192.0.2.7", 5, 4000, 4011),
    "addr_v4_other": addr(2, "192.0.2.8", 5, 4000, 4001),
    "chan_g729": chan(8, 0, 0, 0, use2833=1, pt2833=101, bandwidth=8, srtp=1, secs=1,
                      positive_seq=1),
    "chan_g729a": chan(9, 0, 30, 0, use2833=0, pt2833=101, br_mode=3),
    "chan_aacld": chan(12, 104, 20, 0, format_type=2, config2_len=5,
                       config2=bytes(range(128)), mux_present=1, mux_len=7,
                       mux=bytes(range(128, 256))),
    "chan_g7221": chan(4, 121, 20, 16, positive_seq=1),
    "chan_bad_remote": chan(0, 0, 20, 8, remote=addr(2, "", 0, 4000, 4001),
                            client=addr(23, V6_FULL, 0x41414141, 7002, 7003)),
    "stream_aacld": audio_stream(12, 104, 0, 0, srtp=1, format_type=2, config2_len=5,
                                 config2=bytes(range(128)), mux_present=1, mux_len=7,
                                 mux=bytes(range(128, 256))),
    "stream_bad_remote": audio_stream(0, 0, 20, 8, srtp=1, remote=addr(7, "192.0.2.7")),
    "video_2": video_stream(0, 97, 2),
    "video_19": video_stream(1, 98, 19),
    "video_65535": video_stream(2, 99, 65535),
}


def read_addr(path):
    with open(path, "rb") as f:
        raw = f.read()
    assert len(raw) == ADDR_SIZE, path
    addr_type, field, ext, rtp, rtcp = struct.unpack("<I40sIHH", raw)
    width = 40 if addr_type == 23 else 16
    text = field[:width].split(b"\0", 1)[0].decode("latin-1")
    return "type=%d text=%s ext=%d rtp=%d rtcp=%d" % (addr_type, text, ext, rtp, rtcp)


def main(argv):
    if len(argv) == 3 and argv[1] == "write":
        for name, data in CASES.items():
            with open(os.path.join(argv[2], name + ".bin"), "wb") as f:
                f.write(data)
        return 0
    if len(argv) >= 3 and argv[1] == "read":
        for path in argv[2:]:
            print(read_addr(path))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

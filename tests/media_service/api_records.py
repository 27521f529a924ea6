#!/usr/bin/env python3
"""Host records of the media API, laid out from their field lists with natural alignment
(pointer-sized fields 4 bytes on armhf, 8 on 64-bit builds), little-endian.

  api_records.py write RECORD --ptr N [field=value ...]   prints the record's bytes in hex
  api_records.py read RECORD --ptr N HEX                  prints field=value lines
  api_records.py batch --ptr N                            reads "RECORD field=value ..." lines,
                                                          prints each record's hex on a line
Fields not given are 0 (texts empty). A text value is written as given, without a terminator
when it fills its field."""
import argparse
import struct
import sys

# (name, kind): u8, i8, u16, u32, i32, u64, f32, ptr, ("text", size), ("bytes", size), a nested
# record ("rec", RECORD), a union of records ("union", (RECORD, ...)) or an array
# ("array", kind, count); a field of kind "aptr" takes no bytes: it aligns the next field as a
# pointer (where a nested record holding a pointer starts). Nested records and arrays are read
# and written as bytes here; tests/e2e/media_ctypes.py builds ctypes records from this table.
RECORDS = {
    "tagMEDIA_LOG_SET": [
        ("uiSwitch", "u32"), ("cMode", "i8"), ("pfnLogFunc", "ptr"),
        ("acLogPath", ("text", 256)), ("cLogLevel", "u8"), ("uiFileSizeKB", "u32"),
        ("uiFileNum", "u32"),
    ],
    "tagMEDIA_SUPPORT_LOG_SET": [
        ("acLogPath", ("text", 256)), ("iAudioLogLevel", "i32"), ("iAudioMaxSize", "i32"),
        ("iAudioTrace", "i8"), ("iVideoLogLevel", "i32"), ("iVideoMaxSize", "i32"),
    ],
    "tagMEDIA_MEDIA_LOG_SET": [
        ("acLogPath", ("text", 256)), ("iAudioLogLevel", "i32"), ("iAudioMaxSize", "i32"),
        ("iAudioTrace", "i8"), ("iVideoLogLevel", "i32"), ("iVideoMaxSize", "i32"),
        ("aucReserved", ("bytes", 12)), ("cLogLevel", "u8"), ("uiFileSizeKB", "u32"),
        ("uiFileNum", "u32"),
    ],
    "_MediaInit": [
        ("uiAudioEnable", "u32"), ("uiVideoEnable", "u32"), ("uiExtSwitch1", "u32"),
        ("uiExtSwitch2", "u32"), ("acUserID", ("text", 128)), ("acDeviceName", ("text", 32)),
    ],
    "_AudioCapsInfo": [
        ("uiSessionId", "u32"), ("acVersion", ("text", 128)), ("stDeviceInfo", "aptr"),
        ("uiInputNum", "u8"), ("uiOutputNum", "u8"), ("pstInput", "ptr"), ("pstOutput", "ptr"),
        ("uiCodecNum", "u8"), ("uiInGain", "u32"), ("uiOutGain", "u32"),
        ("auiReserved1", ("bytes", 12)), ("uiMinVolume", "u8"), ("uiMaxVolume", "u8"),
        ("iMinPitch", "i8"), ("iMaxPitch", "i8"), ("auiReserved2", ("bytes", 8)),
        ("pstCodec", "ptr"),
    ],
    "_DeviceInfo": [
        ("ucCaptureIndex", "u8"), ("aucReserved", ("bytes", 3)), ("uiOrientation", "u32"),
        ("strName", ("text", 256)), ("uiDeviceID", "u32"),
    ],
    "_AudioCodecInfo": [
        ("acCodecName", ("text", 30)), ("aucReserved1", ("bytes", 2)), ("uiPayloadType", "u32"),
        ("auiReserved2", ("bytes", 8)),
    ],
    "_VideoCapsInfo": [
        ("uiSessionId", "u32"), ("stDeviceInfo", "aptr"), ("uiReserved", "u32"),
        ("ucCaptureNum", "u8"), ("pstCapture", "ptr"), ("stResolution", ("bytes", 194)),
    ],
    "_SessAudioStatistic": [
        ("uiReserved0", "u32"), ("auiLink4to7[0]", "u32"), ("auiLink4to7[1]", "u32"),
        ("auiLink4to7[2]", "u32"), ("auiLink4to7[3]", "u32"), ("uiZero", "u32"),
        ("fMos", "f32"), ("auiReserved1", ("array", "u32", 3)), ("uiPacketsLost", "u32"),
        ("auiReserved2", ("array", "u32", 4)), ("auiLink0to3[0]", "u32"),
        ("auiLink0to3[1]", "u32"), ("auiLink0to3[2]", "u32"), ("auiLink0to3[3]", "u32"),
        ("auiReserved3", ("array", "u32", 5)),
        ("uiPacketsLost2", "u32"), ("uiBytesSent", "u32"), ("uiBytesRecv", "u32"),
        ("uiStat136", "u32"), ("uiLink8", "u32"), ("uiRecvRate", "u32"), ("uiZero2", "u32"),
        ("acSendCodecName", ("text", 31)), ("acRecvCodecName", ("text", 31)),
        ("aucReserved4", ("bytes", 2)), ("bSrtp", "u32"), ("acRemoteIp", ("text", 40)),
    ],
    "_AudioConfig": [
        ("usStartPort", "u16"), ("usEndPort", "u16"), ("usStartPort2", "u16"),
        ("usEndPort2", "u16"), ("uiMosTime", "u32"), ("uiQos", "u32"), ("uiNetAteLevel", "u32"),
        ("uiAudioWord1", "u32"), ("uiAudioWord2", "u32"), ("uiAudioWord3", "u32"),
        ("uiAudioWord4", "u32"), ("uiAudioWord5", "u32"), ("uiAudioWord6", "u32"),
        ("uiParamMask", "u32"), ("aiNetAteParams", ("array", "i32", 9)),
    ],
    "_VideoConfig": [
        ("usStartPort", "u16"), ("usEndPort", "u16"), ("uiKeyFrameInterval", "u32"),
        ("uiVideoMtu", "u32"), ("uiRotateMode", "u32"), ("uiParamMask", "u32"),
        ("uiShareCamera", "u32"),
    ],
    "_MediaConfig": [
        ("stAudioConfig", ("rec", "_AudioConfig")), ("stVideoConfig", ("rec", "_VideoConfig")),
        ("uiKeepAliveInterval", "u32"), ("uiParamMask", "u32"),
    ],
    "_MEDIA_NET_ADDR_S": [
        ("enAddrType", "u32"), ("unAddrIP", ("text", 40)), ("uiAddrExt", "u32"),
        ("usRtpPort", "u16"), ("usRtcpPort", "u16"),
    ],
    "_MEDIA_CRYPTO_PARAMS": [
        ("uiCryptoType", "u32"), ("uiCryptoSuite", "u32"), ("aucKey", ("bytes", 64)),
        ("uiKeyLen", "u32"), ("uiKeyParam1", "u32"), ("uiKeyParam2", "u32"),
    ],
    # The codec part of the audio channel record, from its offset 32.
    "tagMEDIA_AUDIO_CHAN_PARAMS": [
        ("enProtocolType", "u32"), ("ulPayloadType", "u32"), ("ulPacketTime", "u32"),
        ("ulSampleRate", "u32"), ("uiCodecParam", "u32"), ("acCodecName", ("text", 12)),
        ("stRemoteAddr", ("rec", "_MEDIA_NET_ADDR_S")),
        ("stLocalAddr", ("rec", "_MEDIA_NET_ADDR_S")),
        ("stZOBQClientAddr", ("rec", "_MEDIA_NET_ADDR_S")), ("bUse2833", "u32"),
        ("ui2833PTValue", "u32"), ("aucReserved1", ("bytes", 16)), ("bIsPositiveSeq", "u32"),
        ("enBrMode", "u32"), ("bFormatType", "u8"), ("aucReserved2", ("bytes", 15)),
        ("ulConfig2", "u32"), ("aucConfig2", ("bytes", 128)), ("aucReserved3", ("bytes", 2)),
        ("bMuxConfigPresent", "u8"), ("aucReserved4", ("bytes", 5)),
        ("ulStreamMuxConfig", "u32"), ("aucStreamMuxConfig", ("bytes", 128)),
        ("aucReserved5", ("bytes", 152)), ("uiNetAteSwitch", "u32"), ("bRedundancy", "u32"),
        ("uiRedundancyPT", "u32"), ("uiRedundantLevel", "u32"), ("uiTunnelA", "u32"),
        ("uiTunnelB", "u32"), ("usRtpTimeStampFormat", "u16"), ("aucReserved6", ("bytes", 306)),
    ],
    "tagMEDIA_CHAN_PARAMS": [
        ("enMediaType", "u32"), ("enMediaDir", "u32"), ("uiReserved", "u32"), ("bSecs", "u32"),
        ("bSrtp", "u32"), ("bandwidth", "u32"), ("aucReserved", ("bytes", 8)),
        ("stAudio", ("rec", "tagMEDIA_AUDIO_CHAN_PARAMS")),
    ],
    # The stream record's parts from its offset 16: audio and video.
    "tagMEDIA_AUDIO_STREAM_PARAMS": [
        ("enProtocolType", "u32"), ("ulPayloadType", "u32"), ("ulPacketTime", "u32"),
        ("ulSampleRate", "u32"), ("uiCodecParam", "u32"), ("uiSsrcSendStart", "u32"),
        ("uiSsrcSendEnd", "u32"), ("stRemoteAddr", ("rec", "_MEDIA_NET_ADDR_S")),
        ("aucReserved1", ("bytes", 52)), ("bRedundancy", "u32"), ("uiRedundancyPT", "u32"),
        ("uiRedundantLevel", "u32"), ("enBrMode", "u32"), ("bFormatType", "u8"),
        ("aucReserved2", ("bytes", 15)), ("ulConfig2", "u32"), ("aucConfig2", ("bytes", 128)),
        ("aucReserved3", ("bytes", 2)), ("bMuxConfigPresent", "u8"),
        ("aucReserved4", ("bytes", 5)), ("ulStreamMuxConfig", "u32"),
        ("aucStreamMuxConfig", ("bytes", 128)),
    ],
    # One decoder payload-type entry of the video stream part.
    "tagMEDIA_DEC_PT": [
        ("uiType", "u32"), ("usPayloadType", "u16"), ("usProfile", "u16"),
        ("uiReserved", "u32"), ("auiParam", ("array", "u32", 3)),
    ],
    "tagMEDIA_VIDEO_STREAM_PARAMS": [
        ("enProtocolType", "u32"), ("ulPayloadType", "u32"), ("ucProfile", "u8"),
        ("uiWidth", "u32"), ("uiHeight", "u32"), ("uiMinBitRate", "u32"),
        ("uiMaxBitRate", "u32"), ("uiFrameRate", "u32"), ("uiFrameRateMode", "u32"),
        ("ucPacketMode", "u32"), ("uiCaptureRotation", "u32"),
        ("stRemoteAddr", ("rec", "_MEDIA_NET_ADDR_S")), ("aucReserved1", ("bytes", 52)),
        ("astDecPt", ("array", ("rec", "tagMEDIA_DEC_PT"), 18)), ("usDecPtNum", "u16"),
        ("uiSvcSwitch", "u32"), ("uiEncParam", "u32"), ("bTmmbrEnabled", "u32"),
        ("uiRtpHdrExtId", "u32"), ("aucReserved2", ("bytes", 64)), ("uiSsrcSendStart", "u32"),
        ("uiSsrcSendEnd", "u32"),
    ],
    "tagMEDIA_STREAM_PARAMS": [
        ("enMediaType", "u32"), ("bSrtp", "u32"), ("bPreview", "u32"), ("bandwidth", "u32"),
        ("u", ("union", ("tagMEDIA_AUDIO_STREAM_PARAMS", "tagMEDIA_VIDEO_STREAM_PARAMS"))),
    ],
    "tagMEDIA_S_SVC_STREAM": [("uiDirection", "u32"), ("enMediaType", "u32"), ("pTable", "ptr")],
    # A watch request of the peer: the picture size is height at 4, width at 6.
    "tagMEDIA_S_UP_STREAM_ROW": [
        ("ulSsrc", "u32"), ("usHeight", "u16"), ("usWidth", "u16"), ("usBandWidth", "u16"),
        ("usReserved", "u16"),
    ],
    "tagMEDIA_S_UP_STREAM_INFO": [
        ("acSeqNo", ("text", 132)), ("ulNum", "u32"),
        ("astRow", ("array", ("rec", "tagMEDIA_S_UP_STREAM_ROW"), 16)),
    ],
    # A down-stream window; ulRender is the render window's handle.
    "tagSTRATEGY_DOWN_STREAM_WND": [
        ("ulRender", "ptr"), ("ulSsrc", "u32"), ("ulWidth", "u32"), ("ulHeight", "u32"),
        ("bSharpness", "u32"), ("ulReserved1", "u32"), ("ulReserved2", "u32"),
    ],
    "tagMEDIA_S_DOWN_STREAM_INFO": [
        ("ulNum", "u32"), ("astWnd", ("array", ("rec", "tagSTRATEGY_DOWN_STREAM_WND"), 24)),
    ],
    # The host notification; the raw form of an engine event is laid over it from byte 0.
    "_CallBackParams": [
        ("notifyType", "u32"), ("sessionId", "u32"), ("payload", ("bytes", 2056)),
    ],
    "_CallBackParamsRaw": [
        ("notifyType", "u32"), ("handle", "ptr"), ("eventId", "u32"), ("userData", "ptr"),
        ("eventData", "ptr"), ("dataLen", "u32"),
    ],
    "_SessVideoStatisticEntry": [
        ("acEncCodecName", ("text", 31)), ("acDecCodecName", ("text", 31)),
        ("acSendFrameSize", ("text", 16)), ("acRecvFrameSize", ("text", 16)),
        ("aucReserved", ("bytes", 2)), ("uiSendFrameRate", "u32"), ("uiRecvFrameRate", "u32"), ("uiSendBitRate", "u32"),
        ("uiRecvBitRate", "u32"), ("acSendProfile", ("text", 8)), ("acRecvProfile", ("text", 8)),
        ("uiSendLossRate", "u32"), ("uiSendDelay", "u32"), ("uiSendJitter", "u32"),
        ("uiRecvLossRate", "u32"), ("uiRecvDelay", "u32"), ("uiRecvJitter", "u32"),
        ("bEncrypted", "u32"), ("uiSsrc", "u32"), ("uiSendHeight", "u32"),
        ("uiSendWidth", "u32"), ("uiRecvHeight", "u32"), ("uiRecvWidth", "u32"),
        ("aullChr", ("array", "u64", 3)),
    ],
    # The main video, the auxiliary (data) video, the multi-stream streams.
    "_SessVideoStatistic": [
        ("stMain", ("rec", "_SessVideoStatisticEntry")),
        ("stData", ("rec", "_SessVideoStatisticEntry")),
        ("astSvc", ("array", ("rec", "_SessVideoStatisticEntry"), 24)),
        ("acRemoteIp", ("text", 40)), ("acDataRemoteIp", ("text", 40)),
    ],
}

SCALARS = {"u32": "I", "i32": "i", "u16": "H", "u64": "Q", "i8": "b", "u8": "B", "f32": "f"}


def kind_size(kind, ptr):
    """(size, alignment) of a field kind."""
    if kind == "ptr":
        return ptr, ptr
    if kind in SCALARS:
        size = struct.calcsize("<" + SCALARS[kind])
        return size, size
    if kind[0] in ("text", "bytes"):
        return kind[1], 1
    if kind[0] == "rec":
        return layout(kind[1], ptr)[1], align(kind[1], ptr)
    if kind[0] == "union":
        return (max(layout(n, ptr)[1] for n in kind[1]), max(align(n, ptr) for n in kind[1]))
    size, al = kind_size(kind[1], ptr)
    return size * kind[2], al


def fmt(kind, ptr):
    if kind == "ptr":
        return "I" if ptr == 4 else "Q"
    if isinstance(kind, tuple):
        return "%ds" % kind_size(kind, ptr)[0]
    return SCALARS[kind]


def align(name, ptr):
    return max([ptr if k == "aptr" else kind_size(k, ptr)[1] for _, k in RECORDS[name]])


def layout(name, ptr):
    """[(field, kind, offset, format)], size."""
    out, offset = [], 0
    for field, kind in RECORDS[name]:
        if kind == "aptr":
            offset = (offset + ptr - 1) // ptr * ptr
            continue
        size, al = kind_size(kind, ptr)
        offset = (offset + al - 1) // al * al
        out.append((field, kind, offset, fmt(kind, ptr)))
        offset += size
    al = align(name, ptr)
    return out, (offset + al - 1) // al * al


def write(name, ptr, values):
    fields, size = layout(name, ptr)
    data = bytearray(size)
    for field, kind, offset, f in fields:
        if field not in values:
            continue
        v = values[field]
        if isinstance(kind, tuple):
            raw = v.encode() if kind[0] == "text" else bytes.fromhex(v)
            struct.pack_into("<" + f, data, offset, raw)
        else:
            struct.pack_into("<" + f, data, offset, int(v, 0))
    return bytes(data)


def read(name, ptr, data):
    fields, size = layout(name, ptr)
    if len(data) != size:
        raise SystemExit("%s is %d bytes, not %d" % (name, size, len(data)))
    lines = []
    for field, kind, offset, f in fields:
        (v,) = struct.unpack_from("<" + f, data, offset)
        if isinstance(kind, tuple):
            v = v.split(b"\0")[0].decode() if kind[0] == "text" else v.hex()
        lines.append("%s=%s" % (field, v))
    return lines


def main():
    p = argparse.ArgumentParser()
    p.add_argument("action", choices=["write", "read", "batch"])
    p.add_argument("record", nargs="?", choices=sorted(RECORDS))
    p.add_argument("--ptr", type=int, choices=[4, 8], required=True)
    p.add_argument("rest", nargs="*")
    a = p.parse_intermixed_args()
    if a.action == "batch":
        for line in sys.stdin:
            name, *items = line.split()
            sys.stdout.write(write(name, a.ptr, dict(i.split("=", 1) for i in items)).hex() + "\n")
    elif a.action == "write":
        values = dict(item.split("=", 1) for item in a.rest)
        sys.stdout.write(write(a.record, a.ptr, values).hex())
    else:
        sys.stdout.write("\n".join(read(a.record, a.ptr, bytes.fromhex(a.rest[0]))) + "\n")


if __name__ == "__main__":
    main()

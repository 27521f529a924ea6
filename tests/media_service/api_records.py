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

# (name, kind): u32, i32, u16, i8, u8, f32, ptr, ("text", size), ("bytes", size), an array
# ("array", kind, count) or a nested record ("rec", RECORD), both read and written as bytes; a
# field of kind "aptr" takes no bytes: it aligns the next field as a pointer (where a nested
# record holding a pointer starts).
# tests/e2e/media_ctypes.py builds ctypes records from this table.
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
    "tagMEDIA_S_VIDEO_RENDER": [
        ("pRender", "ptr"), ("usTop", "u16"), ("usLeft", "u16"), ("usWidth", "u16"),
        ("usHeight", "u16"), ("ucDisplayType", "u8"), ("ucMirrorType", "u8"),
        ("ucRotateType", "u8"), ("acStartImage", ("text", 256)), ("ucOrientation", "u8"),
        ("uiParamMask", "u32"),
    ],
    "tagMEDIA_S_VIDEO_DEVICE": [
        ("uiParamMask", "u32"), ("iCaptureIdx", "i32"), ("strInfileName", ("text", 256)),
        ("ucCaptureRotation", "u8"), ("uiCaptureFunc", "u32"), ("ucOrientType", "u8"),
        ("ucPortrait", "u8"), ("ucLandscape", "u8"), ("ucSeascape", "u8"),
        ("stLocalRender", ("rec", "tagMEDIA_S_VIDEO_RENDER")), ("aucReserved1", ("bytes", 60)),
        ("uiUniDeviceID", "u32"), ("aucReserved2", ("bytes", 516)),
    ],
    "tagMEDIA_S_VIDEO_TRANS": [
        ("usStartPort", "u16"), ("usEndPort", "u16"), ("uiParamMask", "u32"),
    ],
    "_VideoCaps": [
        ("uiSessionId", "u32"), ("stVideoDevice", ("rec", "tagMEDIA_S_VIDEO_DEVICE")),
        ("stVideoTrans", ("rec", "tagMEDIA_S_VIDEO_TRANS")), ("uiParamMask", "u32"),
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
}

SCALARS = {"u32": "I", "i32": "i", "u16": "H", "i8": "b", "u8": "B", "f32": "f"}


def fmt(kind, ptr):
    if kind == "ptr":
        return "I" if ptr == 4 else "Q"
    if isinstance(kind, tuple) and kind[0] == "array":
        return "%ds" % (struct.calcsize("<" + fmt(kind[1], ptr)) * kind[2])
    if isinstance(kind, tuple) and kind[0] == "rec":
        return "%ds" % layout(kind[1], ptr)[1]
    if isinstance(kind, tuple):
        return "%ds" % kind[1]
    return SCALARS[kind]


def alignment(kind, ptr):
    if kind == "aptr":
        return ptr
    if isinstance(kind, tuple) and kind[0] == "rec":
        return max(alignment(k, ptr) for _, k in RECORDS[kind[1]])
    if isinstance(kind, tuple):
        return alignment(kind[1], ptr) if kind[0] == "array" else 1
    return struct.calcsize("<" + fmt(kind, ptr))


def layout(name, ptr):
    """[(field, kind, offset, format)], size."""
    out, offset = [], 0
    for field, kind in RECORDS[name]:
        align = alignment(kind, ptr)
        offset = (offset + align - 1) // align * align
        if kind == "aptr":
            continue
        f = fmt(kind, ptr)
        out.append((field, kind, offset, f))
        offset += struct.calcsize("<" + f)
    align_max = alignment(("rec", name), ptr)
    return out, (offset + align_max - 1) // align_max * align_max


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

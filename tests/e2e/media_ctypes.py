#!/usr/bin/env python3
"""ctypes records and prototypes of the media API for ctypes_host.py.

The records are built from the field lists of tests/media_service/api_records.py (one list per
record, natural alignment, pointer-sized pointers and handles), never from our C headers. The
sizes and offsets the records' tables state are checked below for 4-byte and 8-byte pointers
whenever the module is imported; run it alone to see them checked:

  media_ctypes.py     prints one line per checked record and pointer size
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "media_service"))
import api_records  # noqa: E402

PTR = ctypes.sizeof(ctypes.c_void_p)

# Sizes the tables give, per pointer size, and offsets of fields ("a.b" inside nested records,
# "a[k].b" inside arrays) on the 32-bit build; offsets that move on 64-bit have their own entry.
SIZES = {
    "_MediaInit": {4: 176, 8: 176},
    "tagMEDIA_LOG_SET": {4: 280, 8: 288},
    "_MEDIA_NET_ADDR_S": {4: 52, 8: 52},
    "_MEDIA_CRYPTO_PARAMS": {4: 84, 8: 84},
    "tagMEDIA_CHAN_PARAMS": {4: 1024, 8: 1024},
    "tagMEDIA_STREAM_PARAMS": {4: 688, 8: 688},
    "tagMEDIA_S_SVC_STREAM": {4: 12, 8: 16},
    "tagMEDIA_S_UP_STREAM_INFO": {4: 328, 8: 328},
    "tagMEDIA_S_DOWN_STREAM_INFO": {4: 676, 8: 776},
    "_CallBackParams": {4: 2064, 8: 2064},
    "_SessAudioStatistic": {4: 232, 8: 232},
    "_SessVideoStatistic": {4: 5280, 8: 5280},
}
OFFSETS = {
    "_MediaInit": {"acUserID": 16, "acDeviceName": 144},
    "tagMEDIA_LOG_SET": {"cMode": 4, "acLogPath": (12, 16), "cLogLevel": (268, 272),
                         "uiFileSizeKB": (272, 276), "uiFileNum": (276, 280)},
    "_MEDIA_NET_ADDR_S": {"unAddrIP": 4, "uiAddrExt": 44, "usRtpPort": 48, "usRtcpPort": 50},
    "_MEDIA_CRYPTO_PARAMS": {"uiCryptoSuite": 4, "aucKey": 8, "uiKeyLen": 72, "uiKeyParam2": 80},
    "tagMEDIA_CHAN_PARAMS": {
        "bSrtp": 16, "bandwidth": 20, "stAudio.enProtocolType": 32, "stAudio.ulSampleRate": 44,
        "stAudio.acCodecName": 52, "stAudio.stRemoteAddr": 64, "stAudio.stLocalAddr": 116,
        "stAudio.stZOBQClientAddr": 168, "stAudio.bUse2833": 220, "stAudio.bIsPositiveSeq": 244,
        "stAudio.enBrMode": 248, "stAudio.bFormatType": 252, "stAudio.ulConfig2": 268,
        "stAudio.bMuxConfigPresent": 402, "stAudio.ulStreamMuxConfig": 408,
        "stAudio.aucStreamMuxConfig": 412, "stAudio.uiNetAteSwitch": 692,
        "stAudio.uiRedundantLevel": 704, "stAudio.usRtpTimeStampFormat": 716,
    },
    "tagMEDIA_STREAM_PARAMS": {
        "bPreview": 8, "u": 16,
        "u.tagMEDIA_AUDIO_STREAM_PARAMS.uiSsrcSendEnd": 40,
        "u.tagMEDIA_AUDIO_STREAM_PARAMS.stRemoteAddr": 44,
        "u.tagMEDIA_AUDIO_STREAM_PARAMS.bRedundancy": 148,
        "u.tagMEDIA_AUDIO_STREAM_PARAMS.ulConfig2": 180,
        "u.tagMEDIA_AUDIO_STREAM_PARAMS.bMuxConfigPresent": 314,
        "u.tagMEDIA_AUDIO_STREAM_PARAMS.aucStreamMuxConfig": 324,
        "u.tagMEDIA_VIDEO_STREAM_PARAMS.ucProfile": 24,
        "u.tagMEDIA_VIDEO_STREAM_PARAMS.uiWidth": 28,
        "u.tagMEDIA_VIDEO_STREAM_PARAMS.uiMaxBitRate": 40,
        "u.tagMEDIA_VIDEO_STREAM_PARAMS.ucPacketMode": 52,
        "u.tagMEDIA_VIDEO_STREAM_PARAMS.stRemoteAddr": 60,
        "u.tagMEDIA_VIDEO_STREAM_PARAMS.astDecPt": 164,
        "u.tagMEDIA_VIDEO_STREAM_PARAMS.astDecPt[1].usPayloadType": 192,
        "u.tagMEDIA_VIDEO_STREAM_PARAMS.usDecPtNum": 596,
        "u.tagMEDIA_VIDEO_STREAM_PARAMS.uiSvcSwitch": 600,
        "u.tagMEDIA_VIDEO_STREAM_PARAMS.bTmmbrEnabled": 608,
        "u.tagMEDIA_VIDEO_STREAM_PARAMS.uiRtpHdrExtId": 612,
        "u.tagMEDIA_VIDEO_STREAM_PARAMS.uiSsrcSendStart": 680,
    },
    "tagMEDIA_S_SVC_STREAM": {"enMediaType": 4, "pTable": 8},
    "tagMEDIA_S_UP_STREAM_INFO": {"ulNum": 132, "astRow": 136, "astRow[1].ulSsrc": 148,
                                  "astRow[0].usHeight": 140, "astRow[0].usWidth": 142,
                                  "astRow[0].usBandWidth": 144},
    "tagMEDIA_S_DOWN_STREAM_INFO": {"astWnd": (4, 8), "astWnd[1].ulSsrc": (36, 48)},
    "_CallBackParams": {"sessionId": 4, "payload": 8},
    "_CallBackParamsRaw": {"handle": (4, 8), "eventId": (8, 16), "userData": (12, 24),
                           "eventData": (16, 32), "dataLen": (20, 40)},
    "_SessAudioStatistic": {"fMos": 24, "uiPacketsLost": 40, "auiLink0to3[0]": 60,
                            "uiPacketsLost2": 96, "acSendCodecName": 124,
                            "acRecvCodecName": 155, "bSrtp": 188, "acRemoteIp": 192},
    "_SessVideoStatistic": {
        "stData": 200, "astSvc": 400, "astSvc[1]": 600, "stMain.acDecCodecName": 31,
        "stMain.acSendFrameSize": 62, "stMain.acRecvFrameSize": 78,
        "stMain.uiSendFrameRate": 96, "stMain.uiRecvBitRate": 108,
        "stMain.acSendProfile": 112, "stMain.uiSendLossRate": 128,
        "stMain.uiRecvLossRate": 140, "stMain.bEncrypted": 152, "stMain.uiSsrc": 156,
        "stMain.uiRecvWidth": 172, "stMain.aullChr": 176, "stMain.aullChr[2]": 192,
        "acRemoteIp": 5200, "acDataRemoteIp": 5240,
    },
}


def offset_of(name, path, ptr):
    """Byte offset of a field path ("a.b", "a[k].b"; a union member is named by its record)."""
    total, kind = 0, ("rec", name)
    for part in path.split("."):
        if kind[0] == "union":
            kind = ("rec", part)
            continue
        fields = {f: (k, o) for f, k, o, _ in api_records.layout(kind[1], ptr)[0]}
        index = None
        if part not in fields:  # an element of an array field
            part, index = part[:-1].split("[")
        kind, offset = fields[part]
        total += offset
        if index is not None:
            total += int(index) * api_records.kind_size(kind[1], ptr)[0]
            kind = kind[1]
    return total


def check_tables(ptr):
    for name, sizes in SIZES.items():
        size = api_records.layout(name, ptr)[1]
        assert size == sizes[ptr], "%s: %d bytes, the table gives %d" % (name, size, sizes[ptr])
    for name, offsets in OFFSETS.items():
        for path, want in offsets.items():
            want = want[ptr == 8] if isinstance(want, tuple) else want
            got = offset_of(name, path, ptr)
            assert got == want, "%s.%s at %d, the table gives %d" % (name, path, got, want)


SCALAR_TYPES = {"u8": ctypes.c_uint8, "i8": ctypes.c_int8, "u16": ctypes.c_uint16,
                "u32": ctypes.c_uint32, "i32": ctypes.c_int32, "u64": ctypes.c_uint64,
                "f32": ctypes.c_float, "ptr": ctypes.c_void_p}
_TYPES = {}


def ctype(kind):
    """The ctypes type of a field kind of api_records."""
    if not isinstance(kind, tuple):
        return SCALAR_TYPES[kind]
    if kind[0] == "text":
        return ctypes.c_char * kind[1]
    if kind[0] == "bytes":
        return ctypes.c_uint8 * kind[1]
    if kind[0] == "rec":
        return record(kind[1])
    if kind[0] == "union":
        key = "|".join(kind[1])
        if key not in _TYPES:
            _TYPES[key] = type(key, (ctypes.Union,),
                               {"_fields_": [(n, record(n)) for n in kind[1]]})
        return _TYPES[key]
    return ctype(kind[1]) * kind[2]


def record(name):
    """The ctypes Structure of a record of api_records.RECORDS, made once."""
    if name not in _TYPES:
        fields = []
        for k, (field, kind) in enumerate(api_records.RECORDS[name]):
            fields.append(("_align%d" % k, ctypes.c_void_p * 0) if kind == "aptr" else
                          (field, ctype(kind)))
        _TYPES[name] = type(name, (ctypes.Structure,), {"_fields_": fields})
        layout, size = api_records.layout(name, PTR)
        assert ctypes.sizeof(_TYPES[name]) == size, name
        for field, _, offset, _ in layout:
            assert getattr(_TYPES[name], field).offset == offset, (name, field)
    return _TYPES[name]


def to_json(value):
    """A record's fields by name: texts as strings, nested records as objects, arrays (also
    fields named "x[k]") as lists."""
    if isinstance(value, ctypes.Structure):
        out = {}
        for field, _ in value._fields_:
            if field.startswith("_align"):
                continue
            v = to_json(getattr(value, field))
            if field.endswith("]"):
                out.setdefault(field.split("[")[0], []).append(v)
            else:
                out[field] = v
        return out
    if isinstance(value, ctypes.Array):
        return [to_json(v) for v in value]
    if isinstance(value, bytes):  # a text field, read up to its terminator
        return value.decode("utf-8", "replace")
    return value


for _ptr in (4, 8):
    check_tables(_ptr)

MediaInit = record("_MediaInit")
MediaConfig = record("_MediaConfig")
LogSet = record("tagMEDIA_LOG_SET")
NetAddr = record("_MEDIA_NET_ADDR_S")
CryptoParams = record("_MEDIA_CRYPTO_PARAMS")
ChanParams = record("tagMEDIA_CHAN_PARAMS")
StreamParams = record("tagMEDIA_STREAM_PARAMS")
SvcStream = record("tagMEDIA_S_SVC_STREAM")
UpStreamInfo = record("tagMEDIA_S_UP_STREAM_INFO")
DownStreamInfo = record("tagMEDIA_S_DOWN_STREAM_INFO")
CallBackParams = record("_CallBackParams")
CallBackParamsRaw = record("_CallBackParamsRaw")
SessAudioStatistic = record("_SessAudioStatistic")
SessVideoStatistic = record("_SessVideoStatistic")

# Notification types of raw engine events, and the processing function of each medium.
NTF_AUDIO_EVENT, NTF_VIDEO_EVENT = 100, 101
# _MEDIA_CHANNEL_TYPE_E and _MEDIA_DIRECTION_E.
CHANNEL = {"audio": 0, "video": 1}
DIRECTION = {"recv": 0, "send": 1, "both": 2}
# The session's audio codec types; G.729 is 9 without VAD, 8 with it.
AUDIO_CODEC = {"PCMU": 0, "PCMA": 1, "G722": 3, "AMR-WB": 5, "G729": 9, "AMR": 10, "OPUS": 14}
G729_VAD = 8
VIDEO_CODEC = {"H264": 0}

# void callback(void *user, _CallBackParams *params)
NOTIFY_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p)

_u32, _int, _vp = ctypes.c_uint32, ctypes.c_int, ctypes.c_void_p
_P = ctypes.POINTER
MEDIA_PROTOTYPES = {
    "MEDIA_SetLog": (_int, [_P(LogSet)]),
    "MEDIA_SetNotifyCallback": (_int, [NOTIFY_CALLBACK, _vp]),
    "MEDIA_Init": (_int, [_P(MediaInit)]),
    "MEDIA_Config": (_int, [_P(MediaConfig)]),
    "MEDIA_CreateSession": (_int, [_P(_u32)]),
    "MEDIA_GetLocalAddr": (_int, [_u32, _u32, _P(NetAddr)]),
    "MEDIA_SetCryptoInfo": (_int, [_u32, _u32, _u32, ctypes.c_ubyte, _P(CryptoParams)]),
    "MEDIA_OpenChannel": (_int, [_u32, _P(ChanParams)]),
    "MEDIA_StartChannel": (_int, [_u32, _u32, _u32]),
    "MEDIA_StopChannel": (_int, [_u32, _u32, _u32]),
    "MEDIA_CloseChannel": (_int, [_u32, _u32, _u32]),
    "MEDIA_OpenStream": (_int, [_u32, _P(StreamParams)]),
    "MEDIA_UpdateStream": (_int, [_u32, _P(SvcStream)]),
    "MEDIA_CloseStream": (_int, [_u32, _u32]),
    "MEDIA_GetSessVideoStatistic": (_int, [_u32, _P(SessVideoStatistic)]),
    "MEDIA_GetSessAudioStatistic": (_int, [_u32, _P(SessAudioStatistic)]),
    "MEDIA_DeleteSession": (_int, [_u32]),
    "MEDIA_Uninit": (_int, []),
    "MEDIA_DoAudioCallBack": (_int, [_vp, _u32, _vp]),
    "MEDIA_DoVideoCallBack": (_int, [_vp, _u32, _vp]),
}
MSG_PROTOTYPES = {
    "OSAK_MSGP_Main": (_u32, []),
    "OSAK_MSGP_Uninit": (_u32, []),
    "OSAK_MSGP_IsRuning": (_u32, []),
}


class SimWindow(ctypes.Structure):
    """The video stand-in's window record (platform/zev_video/include/zev_video_sim.h)."""
    _fields_ = [("uiWidth", _u32), ("uiHeight", _u32), ("uiFrames", _u32),
                ("uiLastFrameNumber", _u32), ("uiCrcFailures", _u32), ("uiPicWidth", _u32),
                ("uiPicHeight", _u32), ("uiPicLength", _u32), ("uiPicCrc", _u32),
                ("hSource", _vp), ("hRender", _vp), ("bStarted", _u32),
                ("bStartImageShown", _u32), ("uiStartImageLength", _u32),
                ("uiStartImageCrc", _u32), ("uiDisplayMode", _u32), ("uiRotation", _u32),
                ("bMirror", _u32), ("uiOrientation", _u32), ("uiFrameRate", _u32)]


SIM_PROTOTYPES = {
    "ZevVideoSim_CreateWindow": (_vp, [_u32, _u32]),
    "ZevVideoSim_GetWindow": (ctypes.c_int32, [_vp, _P(SimWindow), _vp, _u32]),
    "ZevVideoSim_SetBandwidthCap": (ctypes.c_int32, [_u32]),
}


def bind(lib, prototypes):
    """Sets the prototypes on a loaded library; returns {name: function}."""
    out = {}
    for name, (restype, argtypes) in prototypes.items():
        f = getattr(lib, name)
        f.restype, f.argtypes = restype, argtypes
        out[name] = f
    return out


if __name__ == "__main__":
    for _ptr in (4, 8):
        for _name in SIZES:
            print("%s: %d bytes with %d-byte pointers, %d offsets as the tables give" %
                  (_name, SIZES[_name][_ptr], _ptr, len(OFFSETS.get(_name, {}))))

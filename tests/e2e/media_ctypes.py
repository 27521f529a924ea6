#!/usr/bin/env python3
"""ctypes records and prototypes of the media API for ctypes_host.py.

The records are built from field lists, never from our C headers: those of
tests/media_records/layout/record_layout.py (the records the API shares with the service
libraries, with the offsets their tables give) and, for the records it lacks (_MediaInit,
tagMEDIA_LOG_SET, tagMEDIA_SUPPORT_LOG_SET, _VideoCaps, _SessAudioStatistic), those of
tests/media_service/api_records.py.
Both lay fields out with natural alignment and pointers, handles and callbacks pointer-sized.
The sizes and a few offsets the records' tables give are checked below for 4-byte and 8-byte
pointers whenever the module is imported; run it alone to see them checked:

  media_ctypes.py     prints one line per checked record and pointer size
"""
import ctypes
import os
import struct
import sys

_TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path[:0] = [os.path.join(_TESTS, "media_records", "layout"),
                os.path.join(_TESTS, "media_service")]
import api_records  # noqa: E402
import record_layout  # noqa: E402

PTR = ctypes.sizeof(ctypes.c_void_p)

# Sizes the tables give, per pointer size (the 64-bit ones where a pointer-sized field widens
# a record), and offsets ("a.b" inside nested records, "a[k]" an array element) on the 32-bit
# build or, as a pair, on 32-bit and 64-bit builds.
SIZES = {
    "_MediaInit": {4: 176, 8: 176},
    "tagMEDIA_LOG_SET": {4: 280, 8: 288},
    "tagMEDIA_SUPPORT_LOG_SET": {4: 276, 8: 276},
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
    "tagMEDIA_LOG_SET": {"cLogLevel": (268, 272), "uiFileNum": (276, 280)},
    "tagMEDIA_SUPPORT_LOG_SET": {"iAudioTrace": 264, "iVideoMaxSize": 272},
    "_MEDIA_NET_ADDR_S": {"uiAddrExt": 44, "usRtpPort": 48, "usRtcpPort": 50},
    "_MEDIA_CRYPTO_PARAMS": {"aucKey": 8, "uiKeyLen": 72},
    "tagMEDIA_CHAN_PARAMS": {"stAudio.ulSampleRate": 44, "stAudio.stRemoteAddr": 64,
                             "stAudio.uiNetAteSwitch": 692},
    "tagMEDIA_STREAM_PARAMS": {"bPreview": 8, "stVideo.stRemoteAddr": 60,
                               "stVideo.astDecPt[1]": 188, "stVideo.usDecPtNum": 596,
                               "stVideo.bTmmbrEnabled": 608, "stVideo.uiSsrcSendStart": 680},
    "tagMEDIA_S_SVC_STREAM": {"pStreamInfo": 8},
    "tagMEDIA_S_UP_STREAM_INFO": {"ulNum": 132, "astRow[1]": 148},
    "tagMEDIA_NTF_RAW_EVENT": {"pHandle": (4, 8), "uiEventId": (8, 16),
                               "pEventData": (16, 32), "uiDataLen": (20, 40)},
    "_SessAudioStatistic": {"fMos": 24, "acRecvCodecName": 155, "acRemoteIp": 192},
    "_SessVideoStatistic": {"astSvc[1]": 600, "stMain.uiSendBitRate": 104,
                            "stMain.bEncrypted": 152, "acRemoteIp": 5200},
}
# Byte arrays that hold texts (the "ac" fields are texts by their names).
TEXTS = {"unAddrIP"}

SCALAR_TYPES = {"u8": ctypes.c_uint8, "i8": ctypes.c_int8, "u16": ctypes.c_uint16,
                "u32": ctypes.c_uint32, "i32": ctypes.c_int32, "u64": ctypes.c_uint64,
                "f32": ctypes.c_float, "ptr": ctypes.c_void_p, "word": ctypes.c_ulong}
_TYPES = {}
_LAYOUTS = {4: {}, 8: {}}


def fields_of(name, ptr):
    """[(field, offset, size)] and the size of a record, from whichever table holds it."""
    if name in record_layout.BY_NAME:
        size, _, fields = record_layout.layout(name, ptr, _LAYOUTS[ptr])
        return [(f, o, n) for f, o, n, _ in fields], size
    fields, size = api_records.layout(name, ptr)
    return [(f, o, struct.calcsize("<" + x)) for f, _, o, x in fields], size


def field_kind(name, field):
    """A field's type in record_layout's tables (None for the records of api_records)."""
    for group in record_layout.groups(name) if name in record_layout.BY_NAME else ():
        for entry in group:
            if entry[0] == field:
                return entry[1]
    return None


def offset_of(name, path, ptr):
    """The offset of a field path: "a.b" inside a nested record, "a[k]" an array element."""
    total = 0
    for part in path.split("."):
        fields = {f: (o, n) for f, o, n in fields_of(name, ptr)[0]}
        if part in fields:
            total += fields[part][0]
            name = field_kind(name, part)
            continue
        part, index = part[:-1].split("[")
        offset, size = fields[part]
        base, count = field_kind(name, part)[:-1].rsplit("[", 1)
        total += offset + int(index) * size // int(count)
        name = base
    return total


def check_tables(ptr):
    for name, sizes in SIZES.items():
        size = fields_of(name, ptr)[1]
        assert size == sizes[ptr], "%s: %d bytes, the table gives %d" % (name, size, sizes[ptr])
    for name, offsets in OFFSETS.items():
        for path, want in offsets.items():
            want = want[ptr == 8] if isinstance(want, tuple) else want
            got = offset_of(name, path, ptr)
            assert got == want, "%s.%s at %d, the table gives %d" % (name, path, got, want)


def layout_type(kind, field):
    """The ctypes type of a field type of record_layout."""
    if kind.endswith("]"):
        base, count = kind[:-1].rsplit("[", 1)
        if base == "u8" and (field.startswith("ac") or field in TEXTS):
            return ctypes.c_char * int(count)
        return layout_type(base, field) * int(count)
    return SCALAR_TYPES.get(kind) or record(kind)


def records_type(kind):
    """The ctypes type of a field kind of api_records."""
    if not isinstance(kind, tuple):
        return SCALAR_TYPES[kind]
    if kind[0] == "rec":
        return record(kind[1])
    if kind[0] == "text":
        return ctypes.c_char * kind[1]
    if kind[0] == "bytes":
        return ctypes.c_uint8 * kind[1]
    return records_type(kind[1]) * kind[2]


def record(name):
    """The ctypes Structure of a record, made once; a union's members are reached by their own
    names."""
    if name in _TYPES:
        return _TYPES[name]
    fields, anonymous = [], []
    if name in record_layout.BY_NAME:
        for k, group in enumerate(record_layout.groups(name)):
            if len(group) == 1:
                fields.append((group[0][0], layout_type(group[0][1], group[0][0])))
                continue
            members = [(e[0], layout_type(e[1], e[0])) for e in group]
            fields.append(("_union%d" % k, type("%s_union%d" % (name, k), (ctypes.Union,),
                                                {"_fields_": members})))
            anonymous.append(fields[-1][0])
    else:
        for k, (field, kind) in enumerate(api_records.RECORDS[name]):
            fields.append(("_align%d" % k, ctypes.c_void_p * 0) if kind == "aptr" else
                          (field, records_type(kind)))
    _TYPES[name] = type(name, (ctypes.Structure,),
                        {"_anonymous_": anonymous, "_fields_": fields})
    layout, size = fields_of(name, PTR)
    assert ctypes.sizeof(_TYPES[name]) == size, name
    for field, offset, _ in layout:
        assert getattr(_TYPES[name], field).offset == offset, (name, field)
    return _TYPES[name]


def to_json(value):
    """A record's fields by name: texts as strings, nested records as objects, arrays (also
    fields named "x[k]") as lists; a union as each of its members."""
    if isinstance(value, (ctypes.Structure, ctypes.Union)):
        out = {}
        for field, _ in value._fields_:
            if field.startswith("_align"):
                continue
            v = to_json(getattr(value, field))
            if field.startswith("_union"):
                out.update(v)
            elif field.endswith("]"):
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
SupportLogSet = record("tagMEDIA_SUPPORT_LOG_SET")
NetAddr = record("_MEDIA_NET_ADDR_S")
CryptoParams = record("_MEDIA_CRYPTO_PARAMS")
ChanParams = record("tagMEDIA_CHAN_PARAMS")
StreamParams = record("tagMEDIA_STREAM_PARAMS")
SvcStream = record("tagMEDIA_S_SVC_STREAM")
UpStreamInfo = record("tagMEDIA_S_UP_STREAM_INFO")
DownStreamInfo = record("tagMEDIA_S_DOWN_STREAM_INFO")
CallBackParams = record("_CallBackParams")
RawEvent = record("tagMEDIA_NTF_RAW_EVENT")
SessAudioStatistic = record("_SessAudioStatistic")
SessVideoStatistic = record("_SessVideoStatistic")
VideoCaps = record("_VideoCaps")

# Notification types of raw audio and video engine events.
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
    "MEDIA_SetSupportLog": (_int, [_P(SupportLogSet)]),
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
    "MEDIA_SetVideoCaps": (_int, [_P(VideoCaps)]),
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

#!/usr/bin/env python3
"""The Python host of the end-to-end calls: the media API of the build's libnuv_msg and
libZEV_Media through ctypes, driven by JSON lines on standard input (README.md, "The host
protocol"). Replies and notifications go to standard output, one object a line; diagnostics go
to standard error.

  ctypes_host.py        the libraries come from LD_LIBRARY_PATH; ASan builds need the
                        sanitizer runtime in LD_PRELOAD (ASAN_OPTIONS=detect_leaks=0)
"""
import ctypes
import json
import os
import sys
import threading
import time

import media_ctypes as mc

MONITOR_START_S = 10.0  # the bus gives a module this long to find the monitor
H264_BASELINE = 66
# The window fields the checks read most, by short names; the others by their own.
WINDOW_NAMES = {"uiWidth": "width", "uiHeight": "height", "uiFrames": "frames",
                "uiCrcFailures": "crc_failures"}


def fail(text):
    sys.stderr.write("ctypes_host: %s\n" % text)
    sys.exit(2)


def load(name):
    try:
        return ctypes.CDLL(name, mode=ctypes.RTLD_GLOBAL)
    except OSError as e:
        fail("cannot load %s: %s (LD_LIBRARY_PATH must name the build's lib folder; libraries "
             "built with AddressSanitizer need LD_PRELOAD=$(clang -print-file-name="
             "libclang_rt.asan-x86_64.so) and ASAN_OPTIONS=detect_leaks=0)" % (name, e))


class Output:
    """Whole lines under one lock, flushed after each."""

    def __init__(self):
        self.lock = threading.Lock()

    def write(self, obj):
        line = json.dumps(obj, separators=(",", ":")) + "\n"
        with self.lock:
            sys.stdout.write(line)
            sys.stdout.flush()


class RequestError(Exception):
    pass


KINDS = {int: "an integer", str: "a text", list: "a list", dict: "an object"}


def need(req, member, want=int, bits=32):
    """A member of the request: an integer of 0 to 2**bits - 1, or a value of the type want."""
    if member not in req:
        raise RequestError("missing member %s" % member)
    value = req[member]
    if not isinstance(value, want) or isinstance(value, bool):
        raise RequestError("%s is not %s" % (member, KINDS[want]))
    if want is int and not 0 <= value < 1 << bits:
        raise RequestError("%s out of range" % member)
    return value


def pair(req, member, bits=32):
    """A member [first, last] of two integers."""
    value = need(req, member, list)
    if len(value) != 2:
        raise RequestError("%s is not [first, last]" % member)
    return tuple(need({member: v}, member, bits=bits) for v in value)


def choice(table, value, what):
    if value not in table:
        raise RequestError("unknown %s %r" % (what, value))
    return table[value]


def put_addr(addr, ip, rtp=0, rtcp=0):
    addr.enAddrType = 23 if ":" in ip else 2
    addr.unAddrIP = ip.encode()
    addr.usRtpPort = rtp
    addr.usRtcpPort = rtcp


def put_remote(addr, remote):
    put_addr(addr, need(remote, "ip", str), need(remote, "rtp", bits=16),
             need(remote, "rtcp", bits=16))


class Host:
    def __init__(self):
        self.out = Output()
        self.msg = mc.bind(load("libnuv_msg.so"), mc.MSG_PROTOTYPES)
        self.media = mc.bind(load("libZEV_Media.so"), mc.MEDIA_PROTOTYPES)
        self.sim = None
        self.callback = mc.NOTIFY_CALLBACK(self.notify)  # kept alive for the process
        self.origin = threading.local()  # the raw event being handed back on this thread
        self.tables = {}  # update tables of each session, kept while the session lives
        self.initialised = False
        self.windows = set()  # the stand-in windows this host made
        self.up_sequence = 0  # sequence number of the last watch request
        self.monitor = threading.Thread(target=self.run_monitor, name="msg-monitor", daemon=True)
        self.monitor_result = None
        self.monitor.start()
        deadline = time.monotonic() + MONITOR_START_S
        while self.msg["OSAK_MSGP_IsRuning"]() != 1:
            if not self.monitor.is_alive() or time.monotonic() > deadline:
                fail("the message bus monitor did not start (%s)" % self.monitor_result)
            time.sleep(0.005)
        # The monitor starts the timer thread, which names itself once running: the host's
        # thread list is settled only when the name shows (bounded; polled, as the name has no
        # other signal).
        while "NUV_TIMER_TASK" not in self.op_threads(None)["names"]:
            if time.monotonic() > deadline:
                break
            time.sleep(0.005)

    def run_monitor(self):
        self.monitor_result = self.msg["OSAK_MSGP_Main"]()

    def stop(self):
        if getattr(self, "leave_running", False):
            return
        if self.initialised:
            sys.stderr.write("ctypes_host: MEDIA_Uninit at the end\n")
            self.media["MEDIA_Uninit"]()
        self.msg["OSAK_MSGP_Uninit"]()
        self.monitor.join(MONITOR_START_S)
        if self.monitor.is_alive() or self.monitor_result != 0:
            sys.stderr.write("ctypes_host: the monitor ended with %s\n" % self.monitor_result)

    # --- notifications

    def notify(self, _user, params):
        try:
            if not params:
                return
            rec = mc.CallBackParams.from_address(params)
            line = {"ntf": rec.uiType, "session": rec.uiSessionId,
                    "payload": bytes(rec.aucPayload).hex()}
            origin = getattr(self.origin, "event", None)
            if origin is not None:
                line["from"] = origin
            if rec.uiType not in (mc.NTF_AUDIO_EVENT, mc.NTF_VIDEO_EVENT):
                self.out.write(line)
                return
            raw = mc.RawEvent.from_address(params)
            data = ctypes.string_at(raw.pEventData, raw.uiDataLen) if raw.pEventData else b""
            audio = raw.uiType == mc.NTF_AUDIO_EVENT
            line["raw"] = {"medium": 1 if audio else 2, "event": raw.uiEventId,
                           "data": data.hex()}
            self.out.write(line)
            hand_back = self.media["MEDIA_DoAudioCallBack" if audio else "MEDIA_DoVideoCallBack"]
            self.origin.event = raw.uiEventId
            try:
                hand_back(raw.pHandle, raw.uiEventId, raw.pEventData)
            finally:
                self.origin.event = origin
        except Exception as e:  # a callback must not raise into the library
            sys.stderr.write("ctypes_host: notification: %r\n" % e)

    # --- requests

    def call(self, name, *args):
        return self.media[name](*args)

    def op_MEDIA_SetLog(self, req):
        rec = mc.LogSet(uiSwitch=1, cMode=0, acLogPath=need(req, "path", str).encode(),
                        cLogLevel=need(req, "level", bits=8) if "level" in req else 4)
        return {"ret": self.call("MEDIA_SetLog", ctypes.byref(rec))}

    def op_MEDIA_SetSupportLog(self, req):
        """The engines' log folder and the levels and sizes of the audio and video engine
        logs; the audio trace off."""
        rec = mc.SupportLogSet(acLogPath=need(req, "path", str).encode(),
                               iAudioLogLevel=need(req, "audio_level", bits=31),
                               iAudioMaxSize=need(req, "audio_size", bits=31),
                               iVideoLogLevel=need(req, "video_level", bits=31),
                               iVideoMaxSize=need(req, "video_size", bits=31))
        return {"ret": self.call("MEDIA_SetSupportLog", ctypes.byref(rec))}

    def op_MEDIA_SetNotifyCallback(self, _req):
        return {"ret": self.call("MEDIA_SetNotifyCallback", self.callback, None)}

    def op_MEDIA_Init(self, req):
        rec = mc.MediaInit(uiAudioEnable=need(req, "audio"), uiVideoEnable=need(req, "video"))
        ret = self.call("MEDIA_Init", ctypes.byref(rec))
        self.initialised = True
        return {"ret": ret}

    def op_MEDIA_Config(self, req):
        rec = mc.MediaConfig()
        for member, part, mask in (("audio_ports", rec.stAudioConfig, 0x1),
                                   ("video_ports", rec.stVideoConfig, 0x2)):
            if member in req:
                part.usStartPort, part.usEndPort = pair(req, member, bits=16)
                part.uiParamMask = 0x1
                rec.uiParamMask |= mask
        return {"ret": self.call("MEDIA_Config", ctypes.byref(rec))}

    def op_MEDIA_CreateSession(self, _req):
        session = ctypes.c_uint32(0)
        return {"ret": self.call("MEDIA_CreateSession", ctypes.byref(session)),
                "session": session.value}

    def op_MEDIA_GetLocalAddr(self, req):
        addr = mc.NetAddr()
        put_addr(addr, need(req, "ip", str))
        ret = self.call("MEDIA_GetLocalAddr", need(req, "session"),
                        choice(mc.CHANNEL, need(req, "medium", str), "medium"), ctypes.byref(addr))
        return {"ret": ret, "ip": addr.unAddrIP.decode(), "rtp": addr.usRtpPort,
                "rtcp": addr.usRtcpPort}

    def op_MEDIA_SetCryptoInfo(self, req):
        key = bytes.fromhex(need(req, "key", str))
        if len(key) > 64:
            raise RequestError("key of %d bytes" % len(key))
        rec = mc.CryptoParams(enCryptoType=2, uiCryptoSuite=need(req, "suite"),
                              uiKeyLen=len(key))
        ctypes.memmove(rec.aucKey, key, len(key))
        ret = self.call("MEDIA_SetCryptoInfo", need(req, "session"),
                        choice(mc.CHANNEL, need(req, "medium", str), "medium"),
                        choice(mc.DIRECTION, need(req, "dir", str), "dir"), 0, ctypes.byref(rec))
        return {"ret": ret}

    def op_MEDIA_OpenChannel(self, req):
        codec = need(req, "codec", str)
        rec = mc.ChanParams(enMediaType=0, bSrtp=need(req, "srtp"),
                            bandwidth=need(req, "bandwidth"),
                            enMediaDir=choice(mc.DIRECTION, req.get("dir", "both"), "dir"))
        a = rec.stAudio
        a.enProtocolType = choice(mc.AUDIO_CODEC, codec, "codec")
        if codec == "G729" and "vad" in req and need(req, "vad"):
            a.enProtocolType = mc.G729_VAD
        a.ulPayloadType = need(req, "pt")
        a.ulPacketTime = need(req, "ptime")
        a.ulSampleRate = need(req, "rate")
        put_remote(a.stRemoteAddr, need(req, "remote", dict))
        # The channel record carries the bit rate in kbit/s and no AMR mode or payload format.
        for unused in ("mode", "octet_align", "bitrate"):
            if unused in req:
                sys.stderr.write("ctypes_host: MEDIA_OpenChannel: %s has no field in the "
                                 "channel record\n" % unused)
        return {"ret": self.call("MEDIA_OpenChannel", need(req, "session"), ctypes.byref(rec))}

    def op_MEDIA_OpenStream(self, req):
        rec = mc.StreamParams(enMediaType=1, bSrtp=need(req, "srtp"),
                              bandwidth=need(req, "bandwidth"))
        v = rec.stVideo
        v.enProtocolType = choice(mc.VIDEO_CODEC, need(req, "codec", str), "codec")
        v.ulPayloadType = need(req, "pt")
        v.ucProfile = H264_BASELINE
        v.ucPacketMode = 1  # non-interleaved
        v.uiWidth, v.uiHeight = need(req, "width"), need(req, "height")
        v.uiFrameRate = need(req, "fps")
        v.uiMaxBitRate = need(req, "max_bitrate")
        v.uiSsrcSendStart, v.uiSsrcSendEnd = pair(req, "ssrc")
        v.bTmmbrEnabled = need(req, "tmmbr")
        v.uiSvcSwitch = need(req, "svc")
        v.astDecPt[0].uiCodecType = v.enProtocolType
        v.astDecPt[0].usPayloadType = v.ulPayloadType
        v.astDecPt[0].usProfile = H264_BASELINE
        v.usDecPtNum = 1
        put_remote(v.stRemoteAddr, need(req, "remote", dict))
        return {"ret": self.call("MEDIA_OpenStream", need(req, "session"), ctypes.byref(rec))}

    def op_MEDIA_SetVideoCaps(self, req):
        rec = mc.VideoCaps(uiSessionId=need(req, "session"), uiParamMask=0x1)
        rec.stVideoDevice.uiParamMask = 0x1
        rec.stVideoDevice.iCaptureIdx = need(req, "camera", bits=31)
        if "preview" in req:  # the local render group: the camera shown in that window
            rec.stVideoDevice.uiParamMask |= 0x10
            rec.stVideoDevice.stLocalRender.pRender = self.window({"window": req["preview"]})
            rec.stVideoDevice.stLocalRender.uiParamMask = 0x1
        return {"ret": self.call("MEDIA_SetVideoCaps", ctypes.byref(rec))}

    def op_MEDIA_UpdateStream(self, req):
        session = need(req, "session")
        if "up" in req:
            table, rows = mc.UpStreamInfo(), need(req, "up", list)
            self.up_sequence += 1
            table.acSeqNo = b"%d" % self.up_sequence
            for row, w in zip(table.astRow, rows):
                row.ulSsrc, row.usWidth = need(w, "ssrc"), need(w, "width", bits=16)
                row.usHeight, row.usBandWidth = need(w, "height", bits=16), need(w, "kbps", bits=16)
            direction, limit = 0, len(table.astRow)
        elif "down" in req:
            table, rows = mc.DownStreamInfo(), need(req, "down", list)
            for wnd, w in zip(table.astWnd, rows):
                wnd.ulRender, wnd.ulSsrc = self.window(w), need(w, "ssrc")
                wnd.ulWidth, wnd.ulHeight = need(w, "width"), need(w, "height")
            direction, limit = 1, len(table.astWnd)
        else:
            raise RequestError("missing member up or down")
        if len(rows) > limit:
            raise RequestError("%d entries, at most %d" % (len(rows), limit))
        table.ulNum = len(rows)
        self.tables.setdefault(session, {})[direction] = table
        rec = mc.SvcStream(enDir=direction, enMediaType=1, pStreamInfo=ctypes.addressof(table))
        return {"ret": self.call("MEDIA_UpdateStream", session, ctypes.byref(rec))}

    def channel_op(self, name, req):
        return {"ret": self.call(name, need(req, "session"),
                                 choice(mc.CHANNEL, need(req, "medium", str), "medium"),
                                 choice(mc.DIRECTION, need(req, "dir", str), "dir"))}

    def op_MEDIA_StartChannel(self, req):
        return self.channel_op("MEDIA_StartChannel", req)

    def op_MEDIA_StopChannel(self, req):
        return self.channel_op("MEDIA_StopChannel", req)

    def op_MEDIA_CloseChannel(self, req):
        return self.channel_op("MEDIA_CloseChannel", req)

    def op_MEDIA_CloseStream(self, req):
        return {"ret": self.call("MEDIA_CloseStream", need(req, "session"),
                                 choice(mc.CHANNEL, need(req, "medium", str), "medium"))}

    def statistic(self, name, record, req):
        rec = record()
        ret = self.call(name, need(req, "session"), ctypes.byref(rec))
        return {"ret": ret, "stat": mc.to_json(rec)}

    def op_MEDIA_GetSessVideoStatistic(self, req):
        return self.statistic("MEDIA_GetSessVideoStatistic", mc.SessVideoStatistic, req)

    def op_MEDIA_GetSessAudioStatistic(self, req):
        return self.statistic("MEDIA_GetSessAudioStatistic", mc.SessAudioStatistic, req)

    def op_MEDIA_DeleteSession(self, req):
        session = need(req, "session")
        ret = self.call("MEDIA_DeleteSession", session)
        self.tables.pop(session, None)
        return {"ret": ret}

    def op_MEDIA_Uninit(self, _req):
        ret = self.call("MEDIA_Uninit")
        self.initialised = False
        return {"ret": ret}

    def op_threads(self, _req):
        names = []
        for tid in sorted(os.listdir("/proc/self/task"), key=int):
            try:
                with open("/proc/self/task/%s/comm" % tid) as f:
                    names.append(f.read().rstrip("\n"))
            except OSError:  # the thread ended meanwhile
                pass
        return {"ret": 0, "count": len(names), "names": names}

    # The video stand-in, loaded by MEDIA_Init (video 1) before the host asks for it.
    def video_sim(self):
        if self.sim is None:
            name = "libZEV-Video.so"
            try:
                lib = ctypes.CDLL(name, mode=os.RTLD_NOLOAD | ctypes.RTLD_GLOBAL)
            except OSError:
                sys.stderr.write("ctypes_host: %s was not loaded yet: loading it\n" % name)
                lib = load(name)
            self.sim = mc.bind(lib, mc.SIM_PROTOTYPES)
        return self.sim

    def op_ZevVideoSim_CreateWindow(self, req):
        window = self.video_sim()["ZevVideoSim_CreateWindow"](need(req, "width"),
                                                             need(req, "height"))
        if not window:
            return {"ret": 1, "window": 0}
        self.windows.add(window)
        return {"ret": 0, "window": window}

    def window(self, req):
        """A window this host made: any other handle would reach the stand-in as a wild
        pointer."""
        window = need(req, "window", bits=64)
        if window not in self.windows:
            raise RequestError("no window of this host has that handle")
        return window

    def op_ZevVideoSim_GetWindow(self, req):
        info = mc.SimWindow()
        ret = self.video_sim()["ZevVideoSim_GetWindow"](self.window(req), ctypes.byref(info),
                                                         None, 0)
        reply = {"ret": ret}
        for field, _ in info._fields_:
            reply[WINDOW_NAMES.get(field, field)] = getattr(info, field) or 0
        return reply

    def op_ZevVideoSim_SetBandwidthCap(self, req):
        return {"ret": self.video_sim()["ZevVideoSim_SetBandwidthCap"](need(req, "kbps"))}

    def op_quit(self, req):
        # "stop": 0 ends the host as one that leaves without MEDIA_Uninit: the layer stays
        # started and the bus monitor running.
        if req.get("stop", 1) == 0:
            self.initialised = False
            self.leave_running = True
        return {"ret": 0}

    def serve(self, lines):
        for line in lines:
            if not line.strip():
                continue
            reply = {"id": None, "op": None}
            try:
                req = json.loads(line)
                if not isinstance(req, dict):
                    raise RequestError("not an object")
                reply["id"], reply["op"] = req.get("id"), req.get("op")
                handler = getattr(self, "op_%s" % reply["op"], None)
                if handler is None:
                    raise RequestError("unknown op %r" % reply["op"])
                reply.update(handler(req))
            except Exception as e:  # the request is answered and the host goes on
                reply.update({"ret": -1, "error": str(e)})
            self.out.write(reply)
            if reply["op"] == "quit":
                return


def main():
    host = Host()
    host.serve(sys.stdin)
    host.stop()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""A host's first call, over the host protocol (README.md): start, a session's addresses on
127.0.0.1, a stand-in window, the threads, the stop and the end.

    host_smoke.py HOSTCMD...

Runs HOSTCMD (for example build-asan/bin/media_host, or python3 ctypes_host.py) with this
process's environment, sends MEDIA_SetLog, MEDIA_SetNotifyCallback, MEDIA_Init (audio and video),
MEDIA_Config, MEDIA_CreateSession, MEDIA_GetLocalAddr for both media, ZevVideoSim_CreateWindow
and _GetWindow, threads, MEDIA_DeleteSession, MEDIA_Uninit, threads again and quit, and checks
the replies: every ret 0, the ports inside the configured ranges, the threads after the stop
those before the start, a log file written, and the host's exit 0 after quit (judged by its
progress, host_exit.py: no hang, however loaded the machine). A second host then opens a call
to its own port and quits with the call running and the layer started (no MEDIA_Uninit, as a
host that returns from main): it must exit 0 too, its log showing that the layer stopped on the
way out. Every wait is bounded. Exit 0 when all holds, 1 otherwise, 77 (skip) under an emulator (NUV_EMULATED=1).
"""

import contextlib
import json
import os
import queue
import random
import socket
import subprocess
import sys
import tempfile
import threading
import time

import host_exit

REPLY_TIMEOUT = 30.0  # seconds for one reply; a start under the sanitizers takes a few
RANGE_LEN = 40  # ports of each medium's range


class Host:
    """The host process: requests out, replies and notifications in (a reader thread)."""

    def __init__(self, cmd):
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     bufsize=0)
        self.lines = queue.Queue()
        self.notifications = []
        self.next_id = 1
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(raw)
        self.lines.put(None)

    def call(self, op, **members):
        """Sends one request and waits (bounded) for its reply; notifications are kept."""
        req = dict(members, id=self.next_id, op=op)
        self.next_id += 1
        self.proc.stdin.write((json.dumps(req) + "\n").encode())
        self.proc.stdin.flush()
        deadline = time.monotonic() + REPLY_TIMEOUT
        while True:
            left = deadline - time.monotonic()
            try:
                raw = self.lines.get(timeout=max(left, 0.001))
            except queue.Empty:
                raise AssertionError(f"no reply to {op} within {REPLY_TIMEOUT:.0f} s")
            if raw is None:
                raise AssertionError(f"the host ended before its reply to {op}")
            line = json.loads(raw)
            if "ntf" in line:
                self.notifications.append(line)
                continue
            if line.get("id") != req["id"] or line.get("op") != op:
                raise AssertionError(f"reply {line} does not answer {req}")
            return line

    def wait_exit(self):
        ending = host_exit.wait(self.proc)
        if ending.status is None:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError(f"the host hung after quit: {ending}")
        return ending.status


def free_range(start_at):
    """A block of RANGE_LEN UDP ports on 127.0.0.1 that are free now, from start_at up."""
    for base in range(start_at, 60000, RANGE_LEN):
        held = []
        try:
            for port in range(base, base + RANGE_LEN):
                s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                held.append(s)
                s.bind(("127.0.0.1", port))
            return base, base + RANGE_LEN - 1
        except OSError:
            continue
        finally:
            for s in held:
                s.close()
    raise AssertionError("no free block of UDP ports")


@contextlib.contextmanager
def running(cmd):
    """The host process, killed on the way out when it has not ended by itself."""
    host = Host(cmd)
    try:
        yield host
    finally:
        if host.proc.poll() is None:
            host.proc.kill()
            host.proc.wait()


def quit_host(host, what, **members):
    """quit (with its members), the end of the host's input, and its exit 0 (no hang)."""
    ok(host.call("quit", **members))
    host.proc.stdin.close()
    code = host.wait_exit()
    if code != 0:
        raise AssertionError(f"{what} exited {code}")


def ok(reply):
    if reply.get("ret") != 0:
        raise AssertionError(f"{reply['op']} failed: {reply}")
    return reply


def smoke(cmd, logdir):
    first = 40000 + random.Random(os.getpid()).randrange(0, 250) * RANGE_LEN
    audio = free_range(first)
    video = free_range(audio[1] + 1)
    with running(cmd) as host:
        refused = host.call("no_such_op")
        if refused.get("ret") != -1 or "error" not in refused:
            raise AssertionError(f"an unknown op is not refused: {refused}")
        before = ok(host.call("threads"))
        ok(host.call("MEDIA_SetLog", path=logdir))
        ok(host.call("MEDIA_SetNotifyCallback"))
        ok(host.call("MEDIA_Init", audio=1, video=1))
        ok(host.call("MEDIA_Config", audio_ports=list(audio), video_ports=list(video)))
        session = ok(host.call("MEDIA_CreateSession"))["session"]
        if session == 0:
            raise AssertionError("session id 0")
        for medium, (lo, hi) in (("audio", audio), ("video", video)):
            addr = ok(host.call("MEDIA_GetLocalAddr", session=session, medium=medium,
                                ip="127.0.0.1"))
            if addr["ip"] != "127.0.0.1" or not lo <= addr["rtp"] < hi or \
                    addr["rtcp"] != addr["rtp"] + 1:
                raise AssertionError(f"{medium} address outside {lo}-{hi}: {addr}")
        window = ok(host.call("ZevVideoSim_CreateWindow", width=640, height=360))["window"]
        if window == 0:
            raise AssertionError("window handle 0")
        shown = ok(host.call("ZevVideoSim_GetWindow", window=window))
        want = {"width": 640, "height": 360, "frames": 0, "crc_failures": 0}
        if any(shown.get(k) != v for k, v in want.items()):
            raise AssertionError(f"window {shown} is not a new 640x360 window")
        during = ok(host.call("threads"))
        if during["count"] <= before["count"]:
            raise AssertionError(f"no thread started: {before['names']} then {during['names']}")
        ok(host.call("MEDIA_DeleteSession", session=session))
        ok(host.call("MEDIA_Uninit"))
        after = ok(host.call("threads"))
        if sorted(after["names"]) != sorted(before["names"]):
            raise AssertionError(f"threads before the start {before['names']}, "
                                 f"after the stop {after['names']}")
        quit_host(host, "the host")
    if not os.listdir(logdir):
        raise AssertionError(f"no log file in {logdir}")
    return host


def ends_started(cmd, logdir):
    """A host that ends with its call running and the layer started (quit without its stop, as
    a host returning from main without MEDIA_Uninit): it exits 0, and the layer's log
    shows that the layer stopped itself on the way out."""
    first = 40000 + random.Random(os.getpid() + 1).randrange(0, 250) * RANGE_LEN
    audio = free_range(first)
    video = free_range(audio[1] + 1)
    with running(cmd) as host:
        ok(host.call("MEDIA_SetLog", path=logdir))
        ok(host.call("MEDIA_Init", audio=1, video=1))
        ok(host.call("MEDIA_Config", audio_ports=list(audio), video_ports=list(video)))
        session = ok(host.call("MEDIA_CreateSession"))["session"]
        addr = ok(host.call("MEDIA_GetLocalAddr", session=session, medium="audio",
                            ip="127.0.0.1"))
        # The call loops to its own port: sending and receiving run when the host ends.
        ok(host.call("MEDIA_OpenChannel", session=session, srtp=0, dir="both",
                     remote={"ip": "127.0.0.1", "rtp": addr["rtp"], "rtcp": addr["rtcp"]},
                     codec="G722", pt=9, ptime=20, rate=16, bandwidth=64))
        ok(host.call("MEDIA_StartChannel", session=session, medium="audio", dir="both"))
        quit_host(host, "the host that ended with its call running", stop=0)
    with open(os.path.join(logdir, "ZEV_Media.log"), errors="replace") as log:
        if "MediaServiceUnInit" not in log.read():
            raise AssertionError("the layer did not stop at the host's exit")


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if os.environ.get("NUV_EMULATED") == "1":
        print("host_smoke: skipped under an emulator", file=sys.stderr)
        return 77
    with tempfile.TemporaryDirectory(prefix="host_smoke_") as logdir, \
            tempfile.TemporaryDirectory(prefix="host_smoke_") as exitlog:
        try:
            host = smoke(argv[1:], logdir)
            ends_started(argv[1:], exitlog)
        except AssertionError as e:
            print(f"host_smoke: {e}", file=sys.stderr)
            return 1
    print(f"host_smoke: {' '.join(argv[1:])} passed ({len(host.notifications)} notifications)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

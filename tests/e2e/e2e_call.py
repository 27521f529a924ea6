#!/usr/bin/env python3
"""The end-to-end call driver: two media layers in two processes call each other.

  e2e_call.py --build DIR --scenario 1|2|3|4 [--row CODEC] [--out DIR] [--seconds S]
  e2e_call.py --build DIR --scenario 1|2|3|4|5 [--row CODEC] [--out DIR] [--seconds S]
              [--hold S] [--stop S]
  e2e_call.py --build DIR --demo [--out DIR] [--seconds S]
  any of them with [--ports FIRST-LAST]

Host A is build/bin/media_host at 127.0.0.1, host B ctypes_host.py (this interpreter, with the
sanitizer run-time preloaded when the libraries carry it). Each host gets its own microphone
clip, speaker file, tap folder and log folder under the output folder (default
build/e2e/<scenario>). Scenario 1 calls directly with SRTP, audio and video, caps B's receive
estimate at T + 1 s and T + 2.5 s and captures the loopback traffic with dumpcap; scenario 2
calls through relay.py (drops and injections, the relay's pcap is the capture); scenario 3 runs
one codec row of audio alone (--row; all rows when absent); scenario 4 calls through the relay
with A's way toward B capped at 1000 kbit/s, then 256 kbit/s, A sending 960x540 video at its
1 Mbit/s setting; scenario 5 runs audio alone through the relay, which holds A's audio toward B
for a second (--hold) and then releases it at once, and then stops B's process for a second
(--stop, SIGSTOP), and judges what B heard of A from a second after each. --demo is the
newcomer's call:
through the relay without impairments, its files and summary.txt in the output folder.

The hosts' ports come from --ports FIRST-LAST (else the variable NUV_E2E_PORTS, else
20000-59999): each host takes a block of 40 free ones there, so the range holds at least 80.

The driver waits only on the hosts' JSON lines and the capture's start, each with a time-out.
Exit status: 0 pass, 1 fail, 77 skipped (under NUV_EMULATED a native interpreter cannot load
the target's libraries).
"""
import argparse
import json
import os
import queue
import re
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import traceback
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import host_exit  # noqa: E402

SKIP = 77
REPLY_TIMEOUT = 20.0  # a request's reply (MEDIA_Init under the sanitizers on a loaded machine)
CAPTURE_TIMEOUT = 10.0  # dumpcap's start line
# A host's exit after "quit", and the relay's at the end of its input, are judged by their
# progress, not timed (host_exit.py): a loaded machine's exit takes seconds, a hang never ends.
# How long the call goes on past its length for a sender report the capture still lacks: each
# side reports once a second, and on a loaded machine the first may leave a second or two late.
REPORT_TIMEOUT = 10.0

# Addresses of the two hosts and of the relay's faces. Each host gets a block of PORT_BLOCK ports
# (its audio the lower half, its video the upper half) chosen free on every one of these
# addresses when the call starts (call_port_blocks), within the port range (--ports).
A_IP, B_IP = "127.0.0.1", "127.0.0.2"
RELAY_A_FACE, RELAY_B_FACE, B_IP_RELAYED = "127.0.0.2", "127.0.0.4", "127.0.0.3"
CALL_IPS = (A_IP, B_IP, B_IP_RELAYED, RELAY_B_FACE)
PORT_BLOCK = 40
PORT_RANGE = (20000, 59999)  # where the blocks are looked for, first and last port
PORT_RANGE_VARIABLE = "NUV_E2E_PORTS"  # FIRST-LAST, when --ports is not given
A_SSRC, B_SSRC = 0x1000, 0x2000
WIDTH, HEIGHT = 640, 360
# Scenario 4's stream: 960x540, which the layer's rate table sends at 1073 kbit/s (above the
# first cap) from a channel bandwidth of 1216 kbit/s on.
CAPPED_SIZE, CAPPED_KBPS = (960, 540), 1216
# Scenario 4: how long the call may take to settle under each cap of the path; from then on to
# the next cap the far window shows at least PATH_FRAMES of A's frames and the path loses less
# than PATH_AUDIO_LOSS of A's audio packets; behind jitter, A's video uses at least PATH_USE of
# what the cap leaves it beside the audio (over 2 s: a cut and the climb after it fit in).
PATH_SETTLE, PATH_FRAMES, PATH_AUDIO_LOSS, PATH_USE = 5.0, 0.8, 0.01, 0.6
# Scenario 4's radio link after the first cap: jitter of a phone's Wi-Fi, in order.
PATH_JITTER_MS = 40
# The video stream's payload type and frame rate. The stream is opened as H.264; the frames are
# those of the video engine stand-in (platform/zev_video), which codes no H.264.
VIDEO_PT, VIDEO_FPS = 106, 15
SUITE = 1  # AES-CM-128 HMAC-SHA1-80

# G.722 as the call's codec; the codec rows of scenario 3. Each row: the channel's settings and
# the name codec_ref knows the codec by.
G722 = {"codec": "G722", "pt": 9, "ptime": 20, "rate": 16, "bandwidth": 64}
ROWS = {
    "G722": G722,
    "G729": {"codec": "G729", "pt": 18, "ptime": 20, "rate": 8, "bandwidth": 8, "vad": 0},
    # Bandwidth 0: the codec's own default, the only road to 12.2 and 23.85 kbit/s. Octet
    # alignment 0: the C++ host's record has no field for it, so both hosts leave it 0 (the
    # Python host's default 1 made B parse A's bandwidth-efficient frames as octet-aligned).
    "AMR": {"codec": "AMR", "pt": 96, "ptime": 20, "rate": 8, "bandwidth": 0, "octet_align": 0},
    "AMR-WB": {"codec": "AMR-WB", "pt": 97, "ptime": 20, "rate": 16, "bandwidth": 0,
               "octet_align": 0},
    "OPUS": {"codec": "OPUS", "pt": 111, "ptime": 20, "rate": 16, "bandwidth": 30},
    "ILBC": None,  # libilbc is not packaged: no oracle
}


# The checks measure with numpy, which Debian's interpreter has (scripts/deps/e2e.test installs
# python3-numpy for it; scripts/demo and ctest run the driver with it).
DEBIAN_PYTHON = "/usr/bin/python3"


def run_with_numpy():
    """Returns when this interpreter has numpy; otherwise hands the run over to Debian's
    interpreter when that is another one, or ends saying what is missing."""
    try:
        import numpy  # noqa: F401
        return
    except ImportError:
        pass
    if os.access(DEBIAN_PYTHON, os.X_OK) and \
            os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON):
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, os.path.abspath(__file__)] + sys.argv[1:])
    sys.exit("e2e_call.py: %s has no numpy: install python3-numpy (scripts/deps/e2e.test) and "
             "run the driver with %s" % (sys.executable, DEBIAN_PYTHON))


class Failure(Exception):
    """A step of the call that could not be carried out: the run fails."""


def port_block_free(base):
    """True when UDP ports base .. base + PORT_BLOCK - 1 can be bound now on every call address."""
    held = []
    try:
        for ip in CALL_IPS:
            for port in range(base, base + PORT_BLOCK):
                s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                held.append(s)
                s.bind((ip, port))
        return True
    except OSError:
        return False
    finally:
        for s in held:
            s.close()


def port_range(text):
    """(first, last) of a port range "FIRST-LAST" that holds two blocks of PORT_BLOCK ports;
    ValueError saying what is wrong with any other text."""
    m = re.fullmatch(r"\s*(\d+)\s*-\s*(\d+)\s*", text)
    if not m:
        raise ValueError("port range %r: FIRST-LAST expected, such as 20000-59999" % text)
    first, last = int(m.group(1)), int(m.group(2))
    if not 1 <= first <= last <= 65535:
        raise ValueError("port range %r: ports 1 to 65535, the first not above the last" % text)
    if last - first + 1 < 2 * PORT_BLOCK:
        raise ValueError("port range %r: %d ports, a call takes two blocks of %d" %
                         (text, last - first + 1, PORT_BLOCK))
    return first, last


def port_range_argument(text):
    """port_range for argparse."""
    try:
        return port_range(text)
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e))


def call_port_blocks(count=2, ports=PORT_RANGE):
    """The bases of `count` blocks of PORT_BLOCK UDP ports within `ports` (first, last) free now
    on every call address, from a random start: a port another program holds, or another call
    on this machine at the same time, is never one of the call's (the layer, the relay and the
    capture take these)."""
    first, last = ports
    bases = list(range(first, last - PORT_BLOCK + 2, PORT_BLOCK))
    start = secrets.randbelow(len(bases))
    found = []
    for base in bases[start:] + bases[:start]:
        if port_block_free(base):
            found.append(base)
            if len(found) == count:
                return found
    raise Failure("no %d blocks of %d free UDP ports in %d-%d on %s (another range: --ports "
                  "or %s)" % (count, PORT_BLOCK, first, last, ", ".join(CALL_IPS),
                              PORT_RANGE_VARIABLE))


class Report:
    """The checks' results, printed in order; any failed check fails the run. A check that found
    nothing of what it looks at says so ("none"), never "ok"."""

    def __init__(self):
        self.lines = []
        self.failed = 0

    def check(self, name, ok, detail=""):
        self.lines.append("%s %s%s" % ("ok  " if ok else "FAIL", name,
                                       ": " + detail if detail else ""))
        if not ok:
            self.failed += 1
        return ok

    def nothing_to_check(self, name, detail):
        self.lines.append("none %s: %s" % (name, detail))

    def note(self, text):
        self.lines.append("     " + text)

    def text(self):
        return "\n".join(self.lines) + "\n"


# --- the build


def build_info(build):
    """(library folder, sanitizer run-time to preload into Python or None)."""
    cache = {}
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if "=" in line and ":" in line.split("=", 1)[0]:
            key, value = line.split("=", 1)
            cache[key.split(":")[0]] = value
    runtime = None
    if any(cache.get(k, "OFF").upper() in ("ON", "1", "TRUE", "YES")
           for k in ("NUV_SANITIZE", "NUV_FUZZ")):
        compiler = cache.get("CMAKE_CXX_COMPILER", "c++")
        name = "libclang_rt.asan-x86_64.so" if "clang" in compiler else "libasan.so"
        runtime = subprocess.run([compiler, "-print-file-name=" + name], capture_output=True,
                                 text=True, check=True).stdout.strip()
        if not os.path.isabs(runtime):
            raise Failure("the sanitizer run-time %s was not found" % name)
    return build / "lib", runtime


# --- the hosts


class Host:
    """One host process speaking the JSON-lines protocol (tests/e2e/README.md)."""

    def __init__(self, name, argv, env, folder, ip):
        self.name, self.folder, self.ip = name, folder, ip
        self.notes = []  # (monotonic time, wall time, notification line)
        self.noted = threading.Condition()
        self.ended = False
        self.replies = queue.Queue()
        self.strays = []  # stdout lines that are not JSON objects
        self.next_id = 1
        self.stderr_path = folder / "stderr.txt"
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=open(self.stderr_path, "wb"), env=env, cwd=folder)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            stamp = (time.monotonic(), time.time())
            try:
                obj = json.loads(raw)
            except ValueError:
                self.strays.append(raw)
                continue
            if "ntf" in obj:
                with self.noted:
                    self.notes.append((stamp[0], stamp[1], obj))
                    self.noted.notify_all()
            else:
                self.replies.put(obj)
        self.replies.put(None)  # end of output
        with self.noted:
            self.ended = True
            self.noted.notify_all()

    def wait_note(self, what, test, timeout=REPLY_TIMEOUT):
        """(monotonic time, wall time, line) of the first notification that passes the test;
        Failure when none comes in time."""
        deadline = time.monotonic() + timeout
        with self.noted:
            while True:
                for t, w, n in self.notes:
                    if test(n):
                        return t, w, n
                left = deadline - time.monotonic()
                if left <= 0 or self.ended:
                    raise Failure("%s: no %s within %.0f s" % (self.name, what, timeout))
                self.noted.wait(left)

    def request(self, op, timeout=REPLY_TIMEOUT, **members):
        """The reply to one request; Failure when none comes in time."""
        rid = self.next_id
        self.next_id += 1
        line = json.dumps(dict(id=rid, op=op, **members)) + "\n"
        try:
            self.proc.stdin.write(line.encode())
            self.proc.stdin.flush()
        except OSError as e:
            raise Failure("%s: %s could not be sent (%s)" % (self.name, op, e))
        deadline = time.monotonic() + timeout
        while True:
            try:
                reply = self.replies.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure("%s: no reply to %s within %.0f s" % (self.name, op, timeout))
            if reply is None:
                raise Failure("%s: ended before replying to %s (status %s)" %
                              (self.name, op, self.proc.poll()))
            if reply.get("id") == rid:
                return reply
            self.strays.append(json.dumps(reply))

    def ok(self, op, **members):
        """The reply to a request that must succeed (ret 0)."""
        reply = self.request(op, **members)
        if reply.get("ret") != 0:
            raise Failure("%s: %s gave %s" % (self.name, op, json.dumps(reply)))
        return reply

    def cpu_seconds(self):
        """User and system processor time of the host process so far."""
        return host_exit.processor_seconds(self.proc.pid)

    def quit(self):
        """Asks the host to end; how it ended (host_exit.Ending: no status when it hung)."""
        try:
            self.request("quit")
        except Failure:
            pass
        return host_exit.wait(self.proc)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.reader.join(REPLY_TIMEOUT)
        with open(self.folder / "notifications.jsonl", "w") as f:
            for t, w, n in self.notes:
                f.write(json.dumps(dict(n, t=round(w, 6))) + "\n")

    def of_type(self, ntype):
        return [(t, w, n) for t, w, n in self.notes if n.get("ntf") == ntype]


# Each host's cameras: a phone's front and back camera. The stand-in's default cameras also list
# modes larger than the layer takes (wider than 1920, taller than 1200), for the capability
# tests; a host's camera has none.
CAMERAS = ("Front Camera|0|270|640x480@30,1280x720@30,1920x1080@30,320x240@15,1280x720@60;"
           "Back Camera|1|90|640x360@15,1280x720@30,640x480@60,352x288@30,1920x1080@30")


def start_host(name, build, libdir, runtime, folder, ip, clip):
    """Host A (the C++ host) or B (the ctypes host) with its own devices and folders."""
    for sub in ("log", "tap"):
        (folder / sub).mkdir(parents=True, exist_ok=True)
    env = dict(os.environ)
    env.update(ZEV_AUDIO_MIC=str(clip), ZEV_AUDIO_SPEAKER=str(folder / "speaker.wav"),
               ZEV_AUDIO_TAP_DIR=str(folder / "tap"), ZEV_VIDEO_CAMERAS=CAMERAS,
               LD_LIBRARY_PATH=str(libdir))
    env.pop("LD_PRELOAD", None)
    if name == "A":
        argv = [str(build / "bin" / "media_host")]
    else:
        argv = [sys.executable, str(HERE / "ctypes_host.py")]
        if runtime:
            # Python is not built with the sanitizer: its run-time comes first, and leaks are
            # judged on the C++ host alone.
            env["LD_PRELOAD"] = runtime
            env["ASAN_OPTIONS"] = "detect_leaks=0:" + env.get("ASAN_OPTIONS", "")
    return Host(name, argv, env, folder, ip)


# --- the capture


class Capture:
    """dumpcap on the loopback interface, limited to the given UDP ports."""

    def __init__(self, path, ports):
        self.path = path
        ports = sorted(set(ports))
        either = " or ".join("port %d" % p for p in ports)
        src = " or ".join("src port %d" % p for p in ports)
        dst = " or ".join("dst port %d" % p for p in ports)
        bpf = "udp and (%s) and (%s) and (%s)" % (either, src, dst)
        self.err = path.with_suffix(".dumpcap.txt")
        self.proc = subprocess.Popen(["dumpcap", "-i", "lo", "-P", "-q", "-f", bpf, "-w",
                                      str(path)], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        deadline = time.monotonic() + CAPTURE_TIMEOUT
        seen = []
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                self.stop()
                raise Failure("the capture did not start within %.0f s: %s" %
                              (CAPTURE_TIMEOUT, " / ".join(seen)))
            if line is None:
                self.stop()
                raise Failure("the capture could not start: %s" % " / ".join(seen))
            seen.append(line.strip())
            if line.startswith("Capturing on"):
                return

    def _read(self):
        with open(self.err, "w") as keep:
            for raw in self.proc.stderr:
                line = raw.decode(errors="replace")
                keep.write(line)
                keep.flush()
                self.lines.put(line)
        self.lines.put(None)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class RelayProcess:
    """relay.py between the hosts: its faces bind the peers' ports, its pcap is the capture;
    its JSON lines tell when it is ready and what it dropped and injected."""

    def __init__(self, call, pcap):
        order = [("audio", "rtp"), ("audio", "rtcp"), ("video", "rtp"), ("video", "rtcp")]
        argv = [sys.executable, str(HERE / "relay.py"), "--pcap", str(pcap),
                "--face-a", RELAY_A_FACE, "--face-b", RELAY_B_FACE,
                "--protect-tool", str(call.build / "bin" / "srtp_pcap_decrypt")]
        for name in ("A", "B"):
            argv += ["--%s-ip" % name.lower(), call.ip_of(name), "--%s-ports" % name.lower()]
            argv += [str(call.relay_port(name, m, k)) for m, k in order]
        for key, value in sorted(call.relay_settings.items()):
            argv += ["--" + key.replace("_", "-"), str(value)]
        self.events, self.pcap = [], pcap
        self.lines = queue.Queue()
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=open(call.out / "relay.stderr.txt", "wb"))
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        deadline = time.monotonic() + CAPTURE_TIMEOUT
        while True:
            try:
                ev = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                self.stop()
                raise Failure("the relay was not ready within %.0f s" % CAPTURE_TIMEOUT)
            if ev is None:
                raise Failure("the relay ended before it was ready (status %s)" %
                              self.proc.wait())
            if ev.get("event") == "ready":
                return

    def _read(self):
        for raw in self.proc.stdout:
            try:
                ev = json.loads(raw)
            except ValueError:
                continue
            self.events.append(ev)
            self.lines.put(ev)
        self.lines.put(None)

    def of(self, event):
        return [e for e in self.events if e.get("event") == event]

    def command(self, line):
        """A line on the relay's input: "hold", "release", or a JSON record ({"cap_kbps": N},
        the cap of a capped path)."""
        try:
            self.proc.stdin.write((line + "\n").encode())
            self.proc.stdin.flush()
        except OSError as e:
            raise Failure("the relay took no %r (%s)" % (line, e))

    def stop(self):
        """Ends the relay (the end of its input) and waits for its pcap."""
        if self.proc.poll() is None:
            self.proc.stdin.close()
            if host_exit.wait(self.proc).status is None:
                self.proc.kill()
                self.proc.wait()
        self.reader.join(REPLY_TIMEOUT)
        with open(self.pcap.with_suffix(".relay.jsonl"), "w") as f:
            f.writelines(json.dumps(e) + "\n" for e in self.events)


# --- the call


def host_ports(base):
    return {"audio": [base, base + 19], "video": [base + 20, base + 39]}


class Call:
    """One call between host A and host B.

    relay: None (direct) or the relay's settings (impairments); caps: [(seconds after T, kbps)]
    set through B's bandwidth cap; path_caps: [(seconds after T, kbps, jitter ms)] set on the
    relay's way from A toward B (its cap, and the jitter of the radio link after it); link_holds:
    [(seconds after T, seconds)] holds of that radio link (everything of A's, let go at once
    after it, none lost); video:
    whether the stream runs beside the audio channel, at `size`;
    disturbances: [(seconds after T, "hold" or "stop", seconds)]: the relay holds A's audio
    toward B, or B's process is stopped (SIGSTOP), for that long."""

    def __init__(self, build, out, row=G722, video=True, seconds=4.0, caps=(), relay=None,
                 path_caps=(), size=(WIDTH, HEIGHT), kbps=1000, disturbances=(), link_holds=()):
        self.build, self.out, self.row, self.video = build, out, row, video
        self.seconds, self.caps, self.relay_settings = seconds, caps, relay
        self.path_caps, (self.width, self.height), self.kbps = path_caps, size, kbps
        self.path_cap_times = []  # (wall time, kbps, jitter ms)
        self.link_holds, self.link_hold_times = link_holds, []  # (wall time, seconds)
        self.disturbances = disturbances
        self.disturbed = []  # (kind, wall time it began, wall time it ended)
        self.libdir, self.runtime = build_info(build)
        self.hosts = {}
        self.keys = {}  # (medium, sender) -> 30 bytes of key and salt
        self.local = {}  # host -> medium -> {ip, rtp, rtcp}
        self.port_base = {}  # host -> the first port of its block
        self.port_range = PORT_RANGE  # (first, last) port the blocks are taken from
        self.session = {}
        self.windows = {}  # host -> stand-in window showing the peer's stream
        self.previews = {}  # host -> stand-in window showing its own camera
        self.window_samples = []  # (seconds after T, {host: its window record})
        self.window_walls = []  # {host: wall time its window record came back}, one per sample
        self.shown = {}  # host -> frames its window showed by the end of the call
        self.shown_wall = {}  # host -> wall time of that last read of its window
        self.previewed = {}  # host -> frames its preview window showed by the end of the call
        self.svc_samples = []  # (wall time, A's multi-stream statistics reply) each second
        self.camera_errors = {}  # host -> the reply of a MEDIA_SetVideoCaps that failed
        self.snr = {}  # host -> SNR (dB) of what it heard against the peer's clip
        self.cap_times = []  # (wall time, kbps)
        self.threads = {}  # host -> (names before MEDIA_Init, after MEDIA_Uninit)
        self.cpu = {}  # host -> processor seconds per second of call
        self.stats = {}  # host -> {"video": ..., "audio": ...} read before the close
        self.exits = {}  # host -> how it ended after quit (host_exit.Ending)
        self.dumpcap = None
        self.relay = None
        self.report_wait = None  # (seconds the call went on for sender reports, those missing)
        self.t0_wall = self.stats_wall = None
        self.clear, self.counts = None, {}  # the unprotected capture, its counts per flow

    def medium_list(self):
        return ["audio", "video"] if self.video else ["audio"]

    def ip_of(self, name):
        if name == "A":
            return A_IP
        return B_IP_RELAYED if self.relay_settings is not None else B_IP

    def remote_of(self, name, medium):
        """Where host `name` sends its medium: the peer, or the relay's face toward it."""
        peer = "B" if name == "A" else "A"
        addr = dict(self.local[peer][medium])
        if self.relay_settings is not None:
            addr["ip"] = RELAY_A_FACE if name == "A" else RELAY_B_FACE
        return addr

    def run(self):
        """Runs the call; Failure when a step cannot be carried out."""
        from clips import make_host_clip
        try:
            self.port_base = dict(zip(("A", "B"), call_port_blocks(ports=self.port_range)))
            for name in ("A", "B"):
                folder = self.out / name
                folder.mkdir(parents=True, exist_ok=True)
                clip = folder / "clip.wav"
                make_host_clip(str(clip), name, self.seconds + 1.0)
                self.hosts[name] = start_host(name, self.build, self.libdir, self.runtime,
                                              folder, self.ip_of(name), clip)
            for name, host in self.hosts.items():
                self.prepare(name, host, self.port_base[name])
            self.start_capture()
            for name in self.hosts:
                self.keys.update({(m, name): secrets.token_bytes(30) for m in self.medium_list()})
            for name, host in self.hosts.items():
                self.open(name, host)
            self.start_audio()
            self.talk()
            self.wait_reports()
            for name, host in self.hosts.items():
                self.close(name, host)
        finally:
            self.end_disturbance()
            for name, host in self.hosts.items():
                if name not in self.exits:
                    self.exits[name] = host.quit() if host.proc.poll() is None else \
                        host_exit.wait(host.proc)
                host.kill()
            self.stop_capture()

    def prepare(self, name, host, base):
        host.ok("MEDIA_SetLog", path=str(host.folder / "log"), level=4)
        # The engines' log folder, levels and sizes (audio in KB, video in MB), as an application
        # sets them: 10 MB each.
        host.ok("MEDIA_SetSupportLog", path=str(host.folder / "log"), audio_level=2,
                audio_size=10240, video_level=2, video_size=10)
        host.ok("MEDIA_SetNotifyCallback")
        self.threads[name] = [host.ok("threads")["names"], None]
        host.ok("MEDIA_Init", audio=1, video=1 if self.video else 0)
        ports = host_ports(base)
        host.ok("MEDIA_Config", audio_ports=ports["audio"], video_ports=ports["video"])
        sid = host.ok("MEDIA_CreateSession")["session"]
        self.session[name] = sid
        self.local[name] = {}
        for medium in self.medium_list():
            r = host.ok("MEDIA_GetLocalAddr", session=sid, medium=medium, ip=host.ip)
            self.local[name][medium] = {"ip": r["ip"], "rtp": r["rtp"], "rtcp": r["rtcp"]}

    def relay_port(self, name, medium, kind):
        """The port of the host's medium the relay binds on its face: in a call of audio alone,
        the video pair of the host's block stands in, unused."""
        if medium in self.local[name]:
            return self.local[name][medium][kind]
        return host_ports(self.port_base[name])[medium][0] + (1 if kind == "rtcp" else 0)

    def port_map(self):
        """The endpoints of the call as wire_checks names them."""
        return {name: dict(ip=self.ip_of(name), **{m: {"rtp": a["rtp"], "rtcp": a["rtcp"]}
                                                   for m, a in media.items()})
                for name, media in self.local.items()}

    def ports(self):
        return [p for name in self.local for m in self.local[name].values()
                for p in (m["rtp"], m["rtcp"])]

    def start_capture(self):
        if self.relay_settings is not None:
            self.relay = RelayProcess(self, self.out / "call.pcap")
        else:
            self.dumpcap = Capture(self.out / "call.pcap", self.ports())

    def stop_capture(self):
        if self.dumpcap is not None:
            self.dumpcap.stop()
        if self.relay is not None:
            self.relay.stop()

    def open(self, name, host):
        sid = self.session[name]
        peer = "B" if name == "A" else "A"
        for medium in self.medium_list():
            host.ok("MEDIA_SetCryptoInfo", session=sid, medium=medium, dir="send", suite=SUITE,
                    key=self.keys[(medium, name)].hex())
            host.ok("MEDIA_SetCryptoInfo", session=sid, medium=medium, dir="recv", suite=SUITE,
                    key=self.keys[(medium, peer)].hex())
        host.ok("MEDIA_OpenChannel", session=sid, srtp=1, remote=self.remote_of(name, "audio"),
                dir="both", **self.row)
        if not self.video:
            return
        first = A_SSRC if name == "A" else B_SSRC
        peer_first = B_SSRC if name == "A" else A_SSRC
        self.windows[name] = host.ok("ZevVideoSim_CreateWindow", width=self.width,
                                     height=self.height)["window"]
        self.previews[name] = host.ok("ZevVideoSim_CreateWindow", width=self.width,
                                      height=self.height)["window"]
        # The camera: the video service reports the receive bandwidth (the road to a TMMBR)
        # only for a stream that captures from one. Its preview goes to the host's second window.
        r = host.request("MEDIA_SetVideoCaps", session=sid, camera=0,
                         preview=self.previews[name])
        self.camera_errors[name] = None if r.get("ret") == 0 else json.dumps(r)
        host.ok("MEDIA_OpenStream", session=sid, codec="H264", pt=VIDEO_PT, width=self.width,
                height=self.height, fps=VIDEO_FPS, bandwidth=self.kbps, max_bitrate=self.kbps,
                ssrc=[first, first + 15], srtp=1, tmmbr=1, svc=1,
                remote=self.remote_of(name, "video"))
        host.ok("MEDIA_UpdateStream", session=sid,
                up=[{"ssrc": first, "width": self.width, "height": self.height,
                     "kbps": self.kbps}])
        host.ok("MEDIA_UpdateStream", session=sid,
                down=[{"ssrc": peer_first, "window": self.windows[name], "width": self.width,
                       "height": self.height}])

    def start_audio(self):
        """Both sides listen before either sends. A start runs on the audio thread after the
        call returned: B sends first, and A's first received packet (event 1, word 0 = 0) shows
        A listening; B listened before it sent (its thread took the starts in order)."""
        a, b = self.hosts["A"], self.hosts["B"]
        for name, host in self.hosts.items():
            host.ok("MEDIA_StartChannel", session=self.session[name], medium="audio", dir="recv")
        b.ok("MEDIA_StartChannel", session=self.session["B"], medium="audio", dir="send")
        a.wait_note("first received packet",
                    lambda n: n.get("ntf") == 1 and n.get("from") == 1 and payload_word(n, 0) == 0)
        a.ok("MEDIA_StartChannel", session=self.session["A"], medium="audio", dir="send")

    def talk(self):
        """T: both sides started. The caps, the windows each second, then the statistics.

        With video, T is taken 0.3 s before B's window got its first picture. B's decoder
        reports its receive estimate (the road to a TMMBR) once a second from its start, which
        came 0 to 0.11 s before that picture (measured): each cap then reaches A 0.2 to 0.3 s
        after it is set, and the second one no sooner than 2 s after the first, whatever the
        phase of the reports; a second more would be left to A's rate otherwise."""
        t0, self.t0_wall = time.monotonic(), time.time()
        if self.video:
            t, w, _ = self.hosts["B"].wait_note("first picture (type 33)",
                                                lambda n: n.get("ntf") == 33)
            t0, self.t0_wall = t - 0.3, w - 0.3
        elif self.disturbances:
            # The disturbances come at their times after A's first packet (event 1, word 0 =
            # 1): a loaded machine's audio thread may send it most of a second after the start
            # returned (seen: 0.58 s), and the hold then cut into the speech judged before it.
            t, w, _ = self.hosts["A"].wait_note(
                "first packet sent",
                lambda n: n.get("ntf") == 1 and n.get("from") == 1 and payload_word(n, 0) == 1)
            t0, self.t0_wall = t, w
        cpu0 = {n: h.cpu_seconds() for n, h in self.hosts.items()}
        events = [(at, "cap", kbps) for at, kbps in self.caps]
        events += [(at, "path", (kbps, jitter)) for at, kbps, jitter in self.path_caps]
        events += [(at, "link hold", length) for at, length in self.link_holds]
        for at, kind, length in self.disturbances:
            events += [(at, kind, None), (at + length, "end " + kind, None)]
        if self.video:
            events += [(float(s), "window", None) for s in range(1, int(self.seconds) + 1)]
        events.sort()
        for at, what, value in events:
            delay = t0 + min(at, self.seconds) - time.monotonic()
            if delay > 0:
                time.sleep(delay)  # the call's own time line, not a wait for a line or file
            if what == "cap":
                self.hosts["B"].ok("ZevVideoSim_SetBandwidthCap", kbps=value)
                self.cap_times.append((time.time(), value))
            elif what == "path":
                self.relay.command(json.dumps({"cap_kbps": value[0]}))
                self.relay.command(json.dumps({"jitter_ms": value[1]}))
                self.path_cap_times.append((time.time(), *value))
            elif what == "link hold":
                self.relay.command(json.dumps({"link_hold_ms": 1000 * value}))
                self.link_hold_times.append((time.time(), value))
            elif what != "window":
                self.disturb(what)
            else:
                at, records, walls = time.monotonic() - t0, {}, {}
                for n, h in self.hosts.items():
                    records[n] = h.ok("ZevVideoSim_GetWindow", window=self.windows[n])
                    walls[n] = time.time()
                self.window_samples.append((at, records))
                self.window_walls.append(walls)
                self.svc_samples.append((time.time(), self.hosts["A"].request(
                    "MEDIA_GetSessSvcVideoStatistic", session=self.session["A"])))
        delay = t0 + self.seconds - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        elapsed = time.monotonic() - t0
        self.stats_wall = time.time()
        for name, host in self.hosts.items():
            self.cpu[name] = (host.cpu_seconds() - cpu0[name]) / elapsed
            sid = self.session[name]
            self.stats[name] = {"audio": host.ok("MEDIA_GetSessAudioStatistic",
                                                 session=sid)["stat"]}
            if self.video:
                self.stats[name]["video"] = host.ok("MEDIA_GetSessVideoStatistic",
                                                    session=sid)["stat"]
                # A multi-stream call's figures are in the multi-stream entries.
                r = host.request("MEDIA_GetSessSvcVideoStatistic", session=sid)
                self.stats[name]["svc"] = r.get("stat") if r.get("ret") == 0 else json.dumps(r)
                self.shown[name] = host.ok("ZevVideoSim_GetWindow",
                                           window=self.windows[name])["frames"]
                self.shown_wall[name] = time.time()
                self.previewed[name] = host.ok("ZevVideoSim_GetWindow",
                                               window=self.previews[name])["frames"]

    def disturb(self, what):
        """Begins ("hold", "stop") or ends ("end hold", "end stop") a disturbance: the relay
        holds A's audio toward B, or B's process is held off the processor."""
        kind = what.split()[-1]
        if kind == "hold":
            self.relay.command("release" if what.startswith("end") else "hold")
        else:
            os.kill(self.hosts["B"].proc.pid,
                    signal.SIGCONT if what.startswith("end") else signal.SIGSTOP)
        if what.startswith("end"):
            self.disturbed[-1] = (kind, self.disturbed[-1][1], time.time())
        else:
            self.disturbed.append((kind, time.time(), None))

    def end_disturbance(self):
        """A call cut short never leaves B stopped or A's audio held."""
        if self.disturbed and self.disturbed[-1][2] is None:
            try:
                self.disturb("end " + self.disturbed[-1][0])
            except (Failure, OSError):
                pass  # the relay or the host is gone already

    def wait_reports(self):
        """Holds the call until the capture has a sender report from each side of each medium
        (the checks want one), at most REPORT_TIMEOUT seconds; the wait goes into the report.
        Under SRTCP the header of a compound's first packet is clear, so an SR shows as its
        type (200) in the second byte."""
        import pcapfile
        pcap = self.relay.pcap if self.relay is not None else self.dumpcap.path
        wanted = {(self.ip_of(n), self.local[n][m]["rtcp"]): "%s's %s" % (n, m)
                  for n in self.hosts for m in self.medium_list()}
        start = time.monotonic()
        while wanted and time.monotonic() - start < REPORT_TIMEOUT:
            try:
                for p in pcapfile.udp_packets(str(pcap)):
                    if len(p.payload) >= 8 and p.payload[1] == 200:
                        wanted.pop((p.src, p.sport), None)
            except (OSError, pcapfile.PcapError):
                pass  # not written yet
            if wanted:
                time.sleep(0.1)  # the capture is written as it goes: a poll, bounded above
        self.report_wait = (time.monotonic() - start, sorted(wanted.values()))

    def close(self, name, host):
        sid = self.session[name]
        host.ok("MEDIA_CloseChannel", session=sid, medium="audio", dir="both")
        if self.video:
            host.ok("MEDIA_CloseStream", session=sid, medium="video")
        host.ok("MEDIA_DeleteSession", session=sid)
        host.ok("MEDIA_Uninit")
        self.threads[name][1] = host.ok("threads")["names"]
        self.exits[name] = host.quit()


# --- the checks the driver makes itself: the hosts' replies and notifications, the processes


SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: UndefinedBehaviorSanitizer", "WARNING: ThreadSanitizer")


def payload_word(note, k):
    """Word k of a notification's payload area (record offset 8 + 4 k)."""
    data = bytes.fromhex(note["payload"])
    return int.from_bytes(data[4 * k:4 * k + 4], "little")


def layer_threads_gone(before, after):
    """Whether the threads after the stop are those from before the start."""
    return sorted(before) == sorted(after)


def check_processes(call, report):
    for name, host in call.hosts.items():
        ending = call.exits.get(name)
        report.check("host %s exits 0 without a hang" % name,
                     ending is not None and ending.status == 0, str(ending))
        before, after = call.threads.get(name, (None, None))
        report.check("host %s: threads after MEDIA_Uninit as before MEDIA_Init" % name,
                     before is not None and after is not None and
                     layer_threads_gone(before, after), "%s before, %s after" % (before, after))
        text = host.stderr_path.read_text(errors="replace")
        marks = [m for m in SANITIZER_MARKS if m in text]
        report.check("host %s: no sanitizer report" % name, not marks,
                     marks and "%s in %s" % (", ".join(marks), host.stderr_path))
        report.check("host %s: only JSON lines on standard output" % name, not host.strays,
                     host.strays and "%d other lines, the first %r" % (len(host.strays),
                                                                       host.strays[0]))


def check_camera(call, report):
    for name, error in sorted(call.camera_errors.items()):
        report.check("host %s: MEDIA_SetVideoCaps sets the camera" % name, error is None,
                     error or "")


def check_windows(call, report, viewers=("A", "B")):
    """The windows show the peer's stream: frames rising each second from the first picture
    on, no CRC failure, the frame size and the decoding reported to the host.

    T follows B's first picture; A's comes when B's stream reaches it, which a loaded machine
    may put after the first read (0.7 s after B's first picture): the first picture is wanted
    by the second read, and from it on each read must show more frames."""
    for name in viewers:
        frames = [w[name]["frames"] for _, w in call.window_samples]
        first = next((i for i, f in enumerate(frames) if f > 0), None)
        report.check("%s's window frames rise each second" % name, len(frames) >= 2 and
                     first is not None and first <= 1 and
                     all(b > a for a, b in zip(frames[first:], frames[first + 1:])),
                     "frames at each second: %s (read at %s s)" %
                     (frames, ", ".join("%.2f" % t for t, _ in call.window_samples)))
        crc = [w[name]["crc_failures"] for _, w in call.window_samples]
        report.check("%s's window: no CRC failure" % name, crc and max(crc) == 0, "%s" % crc)
        host = call.hosts[name]
        sizes = {(payload_word(n, 0), payload_word(n, 1)) for _, _, n in host.of_type(12)}
        report.check("%s: frame size notification (type 12) at %dx%d" %
                     (name, call.width, call.height),
                     (call.width, call.height) in sizes, "sizes %s" % sorted(sizes))
        report.check("%s: decoding notification (type 33)" % name, bool(host.of_type(33)),
                     "%d notifications" % len(host.of_type(33)))
        report.check("%s's preview window shows its camera" % name,
                     call.previewed.get(name, 0) > 0,
                     "%d frames" % call.previewed.get(name, 0))


def check_periodic(call, report, ntype, label):
    """Notifications of a type at A once a second, judged by their count over the window from
    the first to the last (the layer waits a second between them, which a loaded machine
    stretches, and the host's pipe may deliver two together): at least one for each 1.5 s of
    the call, and no more than one a second over the window, with half a second for the
    arrival stamps. Each gap is shown, not judged."""
    times = [t for t, _, n in call.hosts["A"].of_type(ntype)]
    gaps = [b - a for a, b in zip(times, times[1:])]
    span = times[-1] - times[0] if times else 0.0
    report.check("A: %s (type %d) every second" % (label, ntype),
                 len(times) >= max(1, int(call.seconds / 1.5)) and len(gaps) <= span + 0.5,
                 "%d notifications over %.2f s (call %.1f s), gaps %s s" %
                 (len(times), span, call.seconds, ["%.2f" % g for g in gaps]))


def wire(report, name, result):
    """Records one of wire_checks' results: (ok, findings, ...)."""
    return report.check(name, result[0], "; ".join(result[1]))


def video_frames(call, ports, pcap, viewer):
    """(shown, sent, since_first, delay) for the viewer's window: the frames it showed by its
    last read, the frames the peer sent up to that read (marker bits on the wire), of them those
    from the viewer's first picture on, and that picture's delay after the peer's first frame
    (None without a picture). A picture is reported (type 12) once decoded: its frame is the
    last one sent before the report. The peer sends from its own open on, and the frames before
    the viewer's stream could decode (0.5 s under load) never reach its window."""
    import wire_checks as wc
    peer = "A" if viewer == "B" else "B"
    until = call.shown_wall.get(viewer, call.stats_wall)
    frames = [p.t for p in wc.media_packets(pcap, ports, peer, "video")
              if p.ts.get("rtp.marker") == ["1"] and p.t <= until]
    pictures = [w for _, w, _ in call.hosts[viewer].of_type(12)]
    shown = call.shown.get(viewer, 0)
    if not pictures or not frames:
        return shown, len(frames), 0, None
    since = min(pictures)
    first = max([k for k, t in enumerate(frames) if t <= since], default=0)
    return shown, len(frames), len(frames) - first, since - frames[0]


def check_video_flow(call, ports, pcap, report):
    """B's window, read at the end of the call, against A's frames sent from B's first picture
    to that read."""
    shown, sent, since_first, delay = video_frames(call, ports, pcap, "B")
    report.check("B's window shows >= 90 % of A's frames sent from its first picture",
                 since_first > 0 and shown >= 0.9 * since_first,
                 "%d shown of %d sent from its first picture (%s); %d sent in all" %
                 (shown, since_first, "none" if delay is None else
                  "%.2f s after A's first frame" % delay, sent))


LOG_STAMP = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)(\.\d+)\]")


def session_events(host, event):
    """(wall time, bandwidth) of each video event the session took (event 31 goes to the
    session's callback, not the host's): the media log's "eventid:E, bandwidth:B" lines."""
    out = []
    wanted = re.compile(r"eventid:%d, bandwidth:(\d+)" % event)
    for line in (host.folder / "log" / "ZEV_Media.log").read_text(errors="replace").splitlines():
        m, stamp = wanted.search(line), LOG_STAMP.match(line)
        if m and stamp:
            t = time.mktime(time.strptime(stamp.group(1), "%Y-%m-%d %H:%M:%S"))
            out.append((t + float(stamp.group(2)), int(m.group(1))))
    return out


def tmmbr_arrivals(pcap, ports, caps):
    """The capture's time of B's first TMMBR that asks A for each cap (after the cap was set),
    or the cap's own time when there is none (the TMMBR check then says so)."""
    import wire_checks as wc
    requests = wc.feedback(pcap, ports, "B", "TMMBR")
    out = []
    for at, kbps in caps:
        want = wc.tmmbr_pair(kbps)
        asked = [t for t, items in requests if t >= at
                 for it in items if it[0] == A_SSRC and it[1:3] == want and it[3] == 0]
        out.append(min(asked) if asked else at)
    return out


def check_tmmbr(call, ports, pcap, report):
    """Each cap reaches A as a TMMBR, answered by a TMMBN, and as event 31 with bw = cap above
    ars (0 in this call) or the floor 63 before the next cap's TMMBR; A's frames are then coded
    at 0.8 to 1.1 x bw at the stream's frame rate within 2 s of the TMMBR (B sends its estimate
    once a second, so on a loaded machine a TMMBR may come most of a second after its cap, and
    the next one less than a second after it), before the next TMMBR. The frames' own rate is
    judged, not a second of the wire: a loaded machine sends them late or bunched."""
    import wire_checks as wc
    wire(report, "B's TMMBR for 0x%X per cap, A's TMMBN with the pair within 100 ms and A's "
         "longest pause in sending" % A_SSRC,
         wc.check_tmmbr(pcap, ports, call.cap_times))
    got = session_events(call.hosts["A"], 31)
    call_end = call.t0_wall + call.seconds
    asked = tmmbr_arrivals(pcap, ports, call.cap_times)
    asked_ends = asked[1:] + [call_end]
    for (at, cap), start, stop in zip(call.cap_times, asked, asked_ends):
        bw = wc.event31_bw(cap, 0)
        seen = [v for w, v in got if at <= w < stop]
        report.check("A: event 31 after the cap of %d kbit/s carries bw %d" % (cap, bw),
                     bw in seen, "values after the cap: %s" % seen)
        wire(report, "A's video frames coded at 0.8 to 1.1 x %d kbit/s within 2 s of B's TMMBR"
             % bw, wc.check_rate_follows(pcap, ports, "A", start, bw,
                                         within=min(2.0, stop - start), fps=VIDEO_FPS))


# How far A's statistics may lie from the capture. A figure counts the one second that ended at
# the engine's tick that made the real-time record (event 34, once a second) it came from, so it
# is held against the range of the capture's one-second windows that end within the second before
# that record reached the host (the window it counted is one of them, up to the stamps' own
# delay). The range is the capture's own spread over those windows: wide where a cap moved the
# rate or a loaded machine bunched the frames, narrow where the rate held. Summed over the reads
# of the whole call, what a slow receive thread counted short in one second and the rest in the
# next evens out, and the seconds where the rate held keep a wrong figure (half or twice the rate)
# outside the band. The receive figure keeps the 10 % asked for (0.97 to 1.08 of the capture over
# five runs); the send figure counts the bytes coded between two ticks as one second's, so a tick
# a loaded machine held back adds to it: 15 %.
STAT_TOLERANCE = {"Recv": 0.10, "Send": 0.15}
# Reads with windows to compare, at the least: a 6.5 s call has a full window of each stream
# from its second or third read on.
STAT_READS = 3


# Where a multi-stream entry's figures lie in the real-time record: one entry of 50 words a
# stream, the send bit rate at its word 12 and the receive bit rate at its word 30.
SVC_ENTRY_WORDS = 50
SVC_WORD = {"Send": 12, "Recv": 30}


def record_of(records, at, until, figures):
    """The arrival of the real-time record a read at `at` took its figures from: the last record
    before the next read (`until`) whose entries hold every figure at its own word (the engine
    may have made a newer record than the driver had seen when it read), else the last one seen
    before the read. Two figures are often equal (both ways carry the same rate), so a figure is
    looked for only where its entry keeps it. `records`: (arrival, data) in order; `figures`:
    each key's figures, one an entry."""
    import struct

    wanted = [(SVC_ENTRY_WORDS * k + SVC_WORD[key], v)
              for key, values in figures.items() for k, v in enumerate(values)]

    def holds(data):
        words = struct.unpack("<%dI" % (len(data) // 4), data[:len(data) // 4 * 4])
        return all(at < len(words) and words[at] == v for at, v in wanted)

    if any(v for values in figures.values() for v in values):
        for w, data in reversed(records):
            if w <= until and holds(data):
                return w
    seen = [w for w, _ in records if w <= at]
    return seen[-1] if seen else None


def compare_statistics(reads, records, rates, t0, last):
    """Each read's figures beside the capture's windows of the second its record counted:
    {"Send"|"Recv": [(seconds after t0, the figure, the capture's least, its most)]}. `reads`:
    (wall time, reply) of MEDIA_GetSessSvcVideoStatistic in order, each answered 0; `records`:
    (arrival, data) of the real-time records; `rates`: each key's capture windows (end, bit/s);
    `last`: when the read after the last one would have come."""
    compared = {"Send": [], "Recv": []}
    seen = set()
    for k, (at, reply) in enumerate(reads):
        figures = {key: [e["ui%sBitRate" % key] for e in reply["stat"]["astSvc"]]
                   for key in compared}
        until = reads[k + 1][0] if k + 1 < len(reads) else last
        t = record_of(records, at, until, figures)
        if t is None or t in seen:
            continue
        seen.add(t)
        for key in compared:
            # A stream's first figure comes when its first second closes, a second after its
            # coder started: a record made just before that carries 0 (no second counted yet),
            # whatever the capture's window held.
            if not compared[key] and sum(figures[key]) == 0:
                continue
            window = [r for u, r in rates[key] if t - 1.0 <= u <= t]
            if window:
                compared[key].append((t - t0, sum(figures[key]), min(window), max(window)))
    return compared


def check_statistics(call, ports, pcap, report):
    """A's video statistics (bit/s) against the capture, read once a second. A multi-stream
    call keeps its figures in the multi-stream entries (MEDIA_GetSessSvcVideoStatistic); the
    main entry (MEDIA_GetSessVideoStatistic) stays 0. The figures of all reads together lie
    within the tolerance of the capture's windows each counted (STAT_TOLERANCE)."""
    import wire_checks as wc
    for _, reply in call.svc_samples:
        if reply.get("ret") != 0:
            report.check("A: MEDIA_GetSessSvcVideoStatistic", False, json.dumps(reply))
            return
    records = [(w, bytes.fromhex(n["raw"]["data"])) for _, w, n in call.hosts["A"].of_type(101)
               if n["raw"]["event"] == 34]
    rates = {key: wc.payload_rates(pcap, ports, sender, "video")
             for key, sender in (("Send", "A"), ("Recv", "B"))}
    compared = compare_statistics(call.svc_samples, records, rates, call.t0_wall,
                                  call.stats_wall)
    for key, done in compared.items():
        tol = STAT_TOLERANCE[key]
        ours = sum(r[1] for r in done)
        low, high = sum(r[2] for r in done), sum(r[3] for r in done)
        report.check("A: multi-stream %s bit rate over %d reads or more within %d %% of the "
                     "capture's windows they counted" % (key.lower(), STAT_READS, 100 * tol),
                     len(done) >= STAT_READS and (1 - tol) * low <= ours <= (1 + tol) * high,
                     "%d bit/s in all, the capture %.0f to %.0f over %d reads: %s" % (
                         ours, low, high, len(done),
                         "; ".join("%+.1f s: %d, the capture %.0f to %.0f" % r for r in done)))


def media_bytes(payload):
    """The media payload of an RTP packet (header, CSRCs, extension and padding off)."""
    import wire_checks as wc
    size = wc.rtp_payload_size(payload)
    end = len(payload) - (payload[-1] if payload and payload[0] & 0x20 else 0)
    return payload[end - size:end]


class AudioSide:
    """What one side sent and what the other heard, with the offline oracles (codec_ref)."""

    def __init__(self, call, ports, pcap, sender):
        import audio_check as ac
        import numpy as np
        import wire_checks as wc
        self.call, self.sender = call, sender
        self.receiver = "B" if sender == "A" else "A"
        codec = call.row["codec"]
        self.codec, self.rate = codec, ac.CODEC_RATES[codec]
        work = call.out / sender / "offline"
        work.mkdir(exist_ok=True)
        codec_ref = str(call.build / "bin" / "codec_ref")
        packets = wc.media_packets(pcap, ports, sender, "audio")
        self.sent = [media_bytes(p.payload) for p in packets]
        self.seqs = [int(p.ts["rtp.seq"][0]) for p in packets]
        # The clip as the encoder got it from sample 0 (the stand-in converts the microphone
        # to the codec's rate itself), in the payload form on the wire (AMR's octet-aligned
        # frames are a byte longer).
        self.clip = ac.tap_wav(str(call.out / sender / "tap"), 0, "encoder_in")
        aligned = self.sent and len(self.sent[0]) in (33, 62) and codec in ("AMR", "AMR-WB")
        options = ["--octet-align", "1"] if aligned else []
        _, own_offset, self.offline, bits = ac.codec_own_snr(codec_ref, codec, self.clip,
                                                             options, str(work))
        self.records = ac.read_records(bits)
        self.wire_options = options
        self.last_seq = int(packets[-1].ts["rtp.seq"][0]) if packets else None
        tap = str(call.out / self.receiver / "tap")
        taps = ac.read_tap_log(tap)
        self.channel = min(taps) if taps else 0
        self.tap = taps.get(self.channel, ac.TapChannel(self.channel))
        # What the receiver decoded: its decoder's tap at the codec's rate, as the stream's
        # timeline (without what the decoder filled while the buffer ran dry: a stall of the
        # sender) up to the stream's end (the sender closed first), less the packets concealed
        # after the sender's last one.
        tail_ms = call.row["ptime"] * self.tap.tail(self.last_seq)
        _, decoded = ac.read_wav(ac.tap_wav(tap, self.channel, "decoder_out"))
        stream = self.tap.stream(decoded)
        played = stream.size - tail_ms * self.rate // 1000
        self.played = played // (self.rate // 50)
        self.recording = stream[:played]
        self.speaker = None
        if self.rate == 16000:
            # The speaker plays the decoder's output but for the ticks playout dropped to bring
            # its delay back, from the first played tick on and in silence after the channel's
            # close; a silent gap would be a re-buffer.
            speaker = ac.read_wav(str(call.out / self.receiver / "speaker.wav"))[1]
            rebuffers = max(0, self.tap.counts.get("playout_begins", 0) - 1)
            as_played, scaled = self.tap.played_scaled(decoded, self.rate)
            gaps, note = ac.speaker_with_gaps(speaker, as_played, self.rate // 100, scaled=scaled)
            self.speaker = (gaps is not None and len(gaps) <= rebuffers,
                            "speaker: %s%s%s" % (
                                note, " (%d mid-call re-buffers in the tap log)" % rebuffers
                                if rebuffers else "",
                                ", %d ticks dropped" % len(self.tap.drains)
                                if self.tap.drains else ""))
        _, self.clip_pcm = ac.read_wav(self.clip)
        # What the peer's decoder was given: the payloads on the wire, decoded offline from the
        # first one it played. Its start is asynchronous: packets the sender sent before the
        # receiver listened are lost to it, and its decoder starts fresh on a later one.
        self.first = 0
        self.wire_decoded = self.decode_from(codec_ref, work, 0)
        offset = ac.align(self.wire_decoded, self.recording)
        spp = self.rate * call.row["ptime"] // 1000
        # A decoder may play a lead-in before the first packet's audio (Opus with its FEC delay:
        # 60 ms of silence, then each packet one late), which puts the first packet up to three
        # packets past the alignment's estimate: the candidate whose offline decoding the
        # receiver's matches best (the least share of samples differing) is the first.
        base = max(0, -offset // spp)
        best = None
        for first in range(base, min(base + 4, max(1, len(self.sent)))):
            decoded = self.wire_decoded if first == 0 else self.decode_from(codec_ref, work, first)
            lead = ac.align(decoded, self.recording)
            a, b = ac.aligned(decoded, self.recording, lead)
            differ = np.count_nonzero(a != b) / a.size if a.size else 1.0
            if best is None or differ < best[0]:
                best = (differ, first, decoded, lead)
            if differ == 0:
                break
        _, self.first, self.wire_decoded, lead = best
        if 0 < lead < self.recording.size and not self.recording[:lead].any():
            # The lead-in is the decoder's, not the peer's: what was heard of the peer begins
            # after it.
            self.recording = self.recording[lead:]
        if self.first:
            # The offline codec's decoder starts fresh on the same packet as the receiver's:
            # decoded from the first packet, it would have had a head start of adaptation
            # (AMR-WB: half a dB over a 2 s row when the receiver began five packets late).
            records = work / "own_from_first.bin"
            records.write_bytes(b"".join(len(d).to_bytes(2, "little") + d
                                         for d in self.records[self.first:]))
            self.offline = ac.read_wav(ac.run_codec_ref(
                codec_ref, "decode", codec, str(records), str(work / "own_from_first.wav"),
                options))[1]
            own_offset -= self.first * spp
        # The offline codec's own SNR over the stretch of the clip the receiver played.
        self.own_snr = ac.aligned_snr_db(self.clip_pcm, self.offline, own_offset,
                                         start=self.first * spp,
                                         end=self.first * spp + self.recording.size)[0]

    def timeline(self, i):
        """For samples i of the wire decoding (an array), their samples in the offline
        decoding of every packet from the first played (-1 past the last packet): the wire
        decoding leaves out the packets playout passed over."""
        import numpy as np
        spp = self.rate * self.call.row["ptime"] // 1000
        passed = self.tap.passed()
        packets = np.array([k for k, q in enumerate(self.seqs[self.first:]) if q not in passed],
                           dtype=np.int64)
        p = i // spp
        inside = (p >= 0) & (p < packets.size)
        out = np.full(i.shape, -1, dtype=np.int64)
        out[inside] = packets[p[inside]] * spp + i[inside] % spp
        return out

    def decode_from(self, codec_ref, work, first):
        """codec_ref's decoding of the payloads from the first one played, those the receiver
        concealed (they came too late) as lost records: concealed offline too. Where the buffer
        ran dry, the receiver's decoder took its loss path (at most DRY_CONCEALED packets) before
        the packet playout went on with; the offline decoder takes it too, as lost records there
        whose samples then leave its output as the dry stretch leaves the receiver's stream, so
        that its state goes on as the receiver's (AMR-WB's high-band noise would otherwise stay
        a step apart for the rest of the call)."""
        import audio_check as ac
        import numpy as np
        lost = set(self.tap.concealed_seqs)
        passed = self.tap.passed()
        dry = {f[2]: min(f[4], self.tap.DRY_CONCEALED) for f in self.tap.fills}
        played, cut = [], []
        for q, d in zip(self.seqs[first:], self.sent[first:]):
            if q in passed:
                continue
            cut += range(len(played), len(played) + dry.get(q, 0))
            played += [b""] * dry.get(q, 0) + [b"" if q in lost else d]
        wired = work / "wire.bin"
        wired.write_bytes(b"".join(len(d).to_bytes(2, "little") + d for d in played))
        decoded = ac.read_wav(ac.run_codec_ref(codec_ref, "decode", self.codec, str(wired),
                                               str(work / "wire.wav"), self.wire_options))[1]
        spp = self.rate * self.call.row["ptime"] // 1000
        keep = np.ones(decoded.size, bool)
        for k in cut:
            keep[k * spp:(k + 1) * spp] = False
        return decoded[keep]


# Two stalls of the engine on a loaded machine are allowed beside the 1 % of concealed packets:
# a sender starved for 60 ms (measured beside six busy loops, and beside other builds) makes
# its receiver's buffer run dry, its decoder conceal three packets (then play silence) until the
# late packets come; a 2 s row has 100 packets (seen on a machine running eight test programs
# and a build: 4 concealed of 104).
STALL_PACKETS = 3
STALLS = 2
RECOVERY_S = 0.4  # how long a decoder's output differs after a concealment (G.722: 0.35 s)


def judge_concealed(s, exact):
    """(ok, lines) for what a receiver played when it concealed packets that came late: their
    count at most 1 % or two stalls; the rest, outside the concealed packets and the decoder's
    recovery after them, against the offline decoding (at least 40 dB) and the clip (within
    0.5 dB of the offline codec's own over the same samples). codec_ref's concealment is not
    the layer's (spandsp's G.722 has none, libopus's came 37 dB from the layer's), so the
    concealed stretch is judged by its count alone."""
    import audio_check as ac
    import numpy as np
    lost = s.tap.lost_packets(s.last_seq)
    allowed = max(ac.CONCEALED_FRACTION * s.played, STALLS * STALL_PACKETS)
    spp = s.rate * s.call.row["ptime"] // 1000
    keep = np.ones(s.recording.size, bool)
    passed = s.tap.passed()
    where = {q: k for k, q in enumerate(q for q in s.seqs[s.first:] if q not in passed)}
    for q in s.tap.concealed_seqs:
        if q in where:
            keep[where[q] * spp:(where[q] + 1) * spp + int(RECOVERY_S * s.rate)] = False
    # After a dry stretch the decoder goes on from its own loss path, not from the packet before;
    # a decoder that plays each packet one late (Opus) gives that packet on its loss path too.
    for q in s.tap.resumed():
        if q in where:
            keep[max(0, where[q] - 1) * spp:where[q] * spp + int(RECOVERY_S * s.rate)] = False

    def kept(ref):
        """(reference indexes, recording indexes) of the kept samples, aligned."""
        j = np.flatnonzero(keep)
        i = j - ac.align(ref, s.recording)
        inside = (i >= 0) & (i < ref.size)
        return i[inside], j[inside]

    i, j = kept(s.wire_decoded)
    snr = ac.snr_db(s.wire_decoded[i], s.recording[j])
    # Against the clip sample by sample through its packet: packets playout passed over (stale
    # after a burst, or never come) are not in what was heard, so one offset for the whole
    # call would leave everything after the first of them a packet or more off the clip.
    o = s.timeline(i)
    c = o - ac.align(s.clip_pcm, s.offline)
    inside = (o >= 0) & (o < s.offline.size) & (c >= 0) & (c < s.clip_pcm.size)
    c, o, j = c[inside], o[inside], j[inside]
    clip_snr = ac.snr_db(s.clip_pcm[c], s.recording[j])
    own = ac.snr_db(s.clip_pcm[c], s.offline[o])
    ok = lost <= allowed and (not exact or snr >= ac.CONCEALED_SNR_DB) and \
        clip_snr >= own - ac.CODEC_SNR_MARGIN_DB
    return ok, ["%d of %d packets concealed" % (lost, s.played),
                "outside them and %.1f s after each, over %d samples: %.2f dB against the "
                "offline decoding, %.2f dB against the clip" % (RECOVERY_S, j.size, snr, clip_snr),
                "rule: at most %.1f concealed (1 %% or %d stalls of %d), %s and at least %.2f dB "
                "against the clip (the offline codec's own %.2f less %.1f)" %
                (allowed, STALLS, STALL_PACKETS, "at least %.0f dB against the offline decoding" %
                 ac.CONCEALED_SNR_DB if exact else "the offline decoding not asked",
                 own - ac.CODEC_SNR_MARGIN_DB, own, ac.CODEC_SNR_MARGIN_DB)]


def check_audio(call, ports, pcap, report, exact_payloads=True, exact_decoding=True):
    """Each side's payloads against codec_ref's encoding of its clip, and what the other side
    heard against the offline decoding of those payloads and the clip (audio_check's rule)."""
    import audio_check as ac
    for sender in ("A", "B"):
        s = AudioSide(call, ports, pcap, sender)
        n = len(s.sent)
        same = sum(1 for a, b in zip(s.sent, s.records) if a == b)
        name = "%s's %s payloads equal codec_ref's encoding of its clip from sample 0" % (
            sender, s.codec)
        detail = "%d of %d packets equal" % (same, n)
        if exact_payloads:
            report.check(name, n > 0 and same == n, detail)
        else:
            report.note("%s: %s (not required of this codec)" % (name, detail))
        # One stall of the engine on a loaded machine (the buffer runs dry, three packets
        # concealed, then the late packets played) is allowed beside the 1 %: a 2 s row has 100
        # packets, and a sender starved for 60 ms under six busy loops made its receiver
        # conceal three.
        if s.tap.lost_packets(s.last_seq):
            ok, lines = judge_concealed(s, exact_decoding)
        else:
            ok, lines = ac.judge_received(s.recording, s.wire_decoded, s.clip_pcm, s.tap,
                                          s.played, s.own_snr, exact=exact_decoding,
                                          last_seq=s.last_seq)
        figures, rule = lines[:-1], lines[-1:]
        if s.first:
            figures.append("played from %s's packet %d on" % (sender, s.first))
        if s.speaker is not None:
            ok = ok and s.speaker[0]
            figures.append(s.speaker[1])
        report.check("what %s heard of %s" % (s.receiver, sender), ok, "; ".join(figures + rule))
        call.snr[s.receiver] = ac.aligned_snr_db(s.clip_pcm, s.recording)[0]


def check_audio_recovers(call, ports, pcap, report):
    """Through the impairments: what A heard of B in the last second of its recording (before
    the close's last 0.1 s) that B's clip speaks is back to a clean call's: at least 40 dB
    against the offline decoding, and against the clip within 0.5 dB of the offline codec's own.
    The clip lasts the call and a second; after it B's microphone gives silence, which a loaded
    machine's call reaches (its start and the wait for sender reports take seconds there)."""
    import audio_check as ac
    s = AudioSide(call, ports, pcap, "B")
    offset = ac.align(s.wire_decoded, s.recording)
    # The encoder's input (s.clip_pcm) is the clip from its first sample, then that silence.
    clip_rate, clip = ac.read_wav(str(call.out / "B" / "clip.wav"))
    end = min(s.recording.size - offset - s.rate // 10, clip.size * s.rate // clip_rate)
    window = dict(start=end - s.rate, end=end)
    snr, _, n = ac.aligned_snr_db(s.wire_decoded, s.recording, offset, **window)
    # The recording against the clip at the offline decoding's offset (the codec's delay) and
    # the recording's: aligned on its own, a recording with a dry stretch or a dropped tick
    # earlier found its peak a sample away and lost 3 dB to it.
    own, own_offset, _ = ac.aligned_snr_db(s.clip_pcm, s.wire_decoded, None, **window)
    clip_snr = ac.aligned_snr_db(s.clip_pcm, s.recording, own_offset + offset, **window)[0]
    report.check("what A heard of B in the last second is a clean call's",
                 n > 0 and snr >= ac.CONCEALED_SNR_DB and
                 clip_snr >= own - ac.CODEC_SNR_MARGIN_DB,
                 "%.1f dB against the offline decoding over %d samples; %.2f dB against the "
                 "clip, the offline codec's own %.2f dB" % (snr, n, clip_snr, own))
    call.snr["A"] = clip_snr


# What B heard of A's speech sent from HEARD_AFTER_S after each disturbance ended, for HEARD_FOR_S:
# its segmental SNR against A's clip (the median of its 20 ms segments: a stall of a loaded
# machine spoils a few) at most HEARD_MARGIN_DB below the offline codec's own over the same speech
# (a clean call's), and heard at most HEARD_LATER_S later than before the first disturbance: the
# delay kept is the usual one again. The bound leaves room for a loaded machine, whose jitter
# that recurs may raise the delay kept by a packet or a few, and stays below what a stop's
# backlog left when its packets were stamped with the time of the engine's last tick before the
# stop or counted as landings of their own (0.3 and 0.56 s seen).
HEARD_AFTER_S, HEARD_FOR_S, HEARD_MARGIN_DB, HEARD_LATER_S = 1.0, 1.0, 3.0, 0.2


def check_heard_after(call, ports, pcap, report):
    """B's speaker against A's clip (its encoder's tap) before the first disturbance and from
    a second after each one ended. Where A's speech of a moment lies in the clip comes from the
    RTP time stamp of A's first packet the relay got from then on."""
    import audio_check as ac
    import wire_checks as wc
    rate = ac.CODEC_RATES["G722"]
    clip_path = ac.tap_wav(str(call.out / "A" / "tap"), 0, "encoder_in")
    clip = ac.read_wav(clip_path)[1]
    speaker = ac.read_wav(str(call.out / "B" / "speaker.wav"))[1]
    _, own_offset, offline, _ = ac.codec_own_snr(str(call.build / "bin" / "codec_ref"), "G722",
                                                 clip_path)
    stamps = [(p.t, int(p.ts["rtp.timestamp"][0]))
              for p in wc.media_packets(pcap, ports, "A", "audio")]

    def sent_from(wall):
        """The clip's sample A sent first at or after that wall time (G.722: 8000 Hz RTP)."""
        ts = next((ts for t, ts in stamps if t >= wall), None)
        return None if ts is None else ((ts - stamps[0][1]) & 0xFFFFFFFF) * rate // 8000

    windows = [("before the disturbances", sent_from(stamps[0][0] + 0.2))]
    windows += [("%.1f s after the %s of %.1f s" % (HEARD_AFTER_S, kind, end - start),
                 sent_from(end + HEARD_AFTER_S)) for kind, start, end in call.disturbed]
    delay_before = None
    for name, first in windows:
        length = int(HEARD_FOR_S * rate)
        ref = clip[first:first + length] if first is not None else clip[:0]
        if ref.size < length:
            report.check("what B heard of A %s" % name, False, "A sent no such speech")
            continue
        lag = ac.align(ref, speaker)
        heard = ac.segmental_snr_db(ref, speaker[max(0, lag):lag + length], rate, median=True)
        at = first + own_offset
        own = ac.segmental_snr_db(ref, offline[at:at + length], rate, median=True)
        delay = (lag - first) / rate
        delay_before = delay if delay_before is None else delay_before
        report.check("what B heard of A %s is a clean call's, at the usual delay" % name,
                     heard >= own - HEARD_MARGIN_DB and delay - delay_before <= HEARD_LATER_S,
                     "A's clip from %.2f s: %.2f dB segmental SNR (median), the offline codec's "
                     "own %.2f (at least %.2f wanted); heard %+.3f s later than before the "
                     "disturbances (at most %+.3f)" %
                     (first / rate, heard, own, own - HEARD_MARGIN_DB, delay - delay_before,
                      HEARD_LATER_S))


# --- the outside tools


def decrypt(call):
    """Unprotects the capture with libsrtp2 alone (srtp_pcap_decrypt); its counts per flow."""
    keyfile = call.out / "keys.txt"
    lines = []
    for (medium, sender), key in sorted(call.keys.items()):
        src = call.local[sender][medium]
        ips = [src["ip"]]
        if call.relay_settings is not None:
            ips.append(RELAY_B_FACE if sender == "A" else RELAY_A_FACE)  # the relay forwards
        lines += ["%s %d %d %s" % (ip, src["rtp"], SUITE, key.hex()) for ip in ips]
    fd = os.open(keyfile, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write("\n".join(lines) + "\n")
    clear = call.out / "call-clear.pcap"
    r = subprocess.run([str(call.build / "bin" / "srtp_pcap_decrypt"), str(keyfile),
                        str(call.out / "call.pcap"), str(clear)], capture_output=True,
                       text=True, timeout=60)
    keyfile.unlink()  # the keys live no longer than the call's check
    if r.returncode != 0:
        raise Failure("srtp_pcap_decrypt failed (%d): %s" % (r.returncode, r.stderr.strip()))
    counts = json.loads(r.stdout)
    # The packets that failed, as the tool names them, go with their flow's check.
    for line in r.stderr.splitlines():
        m = re.match(r"srtp_pcap_decrypt: (\S+) (frame .*)", line)
        if m and m.group(1) in counts:
            counts[m.group(1)].setdefault("failures", []).append(m.group(2))
    return clear, counts


def check_srtp(call, counts, report, senders=None):
    """Every SRTP and SRTCP packet of the listed senders' flows authenticates."""
    for flow, c in sorted(counts.items()):
        ip = flow.split(":")[0]
        if senders is not None and ip not in senders:
            continue
        kinds = [(kind, c.get(kind + "_fail", 0)) for kind in ("auth", "replay", "other")]
        bad = sum(n for _, n in kinds)
        detail = "%d packets, %d RTP and %d RTCP unprotected, %d keep-alives, %d failed" % (
            c["packets"], c["rtp_ok"], c["rtcp_ok"], c.get("keepalive", 0), bad)
        if bad:
            detail += " (%s)" % ", ".join("%s %d" % k for k in kinds if k[1])
            detail += "".join("; " + f for f in c.get("failures", []))
        report.check("SRTP/SRTCP from %s authenticate" % flow, bad == 0 and c["packets"] > 0,
                     detail)


# --- the scenarios


def scenario_call(args, build, out):
    """The Call a scenario (or the demo) makes."""
    if args.demo:
        return Call(build, out, seconds=args.seconds or 4.0, relay={})
    if args.scenario == 1:
        # 6.5 s: B's decoder reports its estimate once a second, so the second cap's TMMBR
        # leaves up to 1 s after it, and A's frames then want a second; the statistics want
        # three reads after the first full window of each stream, and their seconds at the rate
        # the last cap set keep a wrong figure outside its band; A's audio-derived limit (ars)
        # stays 0 until about T + 5 s, past the caps' event 31.
        return Call(build, out, seconds=args.seconds or 6.5, caps=[(1.0, 200), (2.5, 40)])
    if args.scenario == 2:
        return Call(build, out, seconds=args.seconds or 3.0,
                    relay={"seed": 83, "drop": 0.05, "inject": 50, "inject_seconds": 1.5})
    if args.scenario == 4:
        # Each cap: PATH_SETTLE s to settle, then 2 s judged; the first behind jitter, and its
        # radio link holds everything of A's for 1 s at T + 3 s: B's estimate must not take
        # that for congestion, or A's video is far below the cap when it is judged.
        return Call(build, out, seconds=args.seconds or 15.0, relay={"cap_queue_ms": 250},
                    path_caps=[(1.0, 1000, PATH_JITTER_MS), (8.0, 256, 0)], size=CAPPED_SIZE,
                    kbps=CAPPED_KBPS, link_holds=[(3.0, 1.0)])
    if args.scenario == 5:
        # The relay holds A's audio for --hold seconds from T + 1.5 s, and B's process stops for
        # --stop seconds 2.2 s after the release; each is judged from a second after it ended.
        hold_at, stop_at = 1.5, 1.5 + args.hold + 2.2
        return Call(build, out, video=False, seconds=args.seconds or stop_at + args.stop + 2.5,
                    relay={}, disturbances=[(hold_at, "hold", args.hold),
                                            (stop_at, "stop", args.stop)])
    return Call(build, out, row=ROWS[args.row], video=False, seconds=args.seconds or 2.0)


def check_wire(call, ports, pcap, report):
    """tshark's reading of each side's RTP, keep-alives and RTCP."""
    import wire_checks as wc
    row = call.row
    for sender in ("A", "B"):
        wire(report, "%s's audio RTP: pt %d, one SSRC, consecutive sequence numbers, time "
             "stamps +%d" % (sender, row["pt"], wc.ts_step(row["codec"], row["ptime"])),
             wc.check_rtp(pcap, ports, sender, "audio", row["pt"],
                          step=wc.ts_step(row["codec"], row["ptime"]), one_ssrc=True))
        # The audio channel's send side runs with its stream from its start: a keep-alive of it
        # would mean a side started without one.
        wire(report, "%s's audio: no keep-alive beside its media" % sender,
             wc.check_keepalives(pcap, ports, sender, "audio", most=0))
        wire(report, "%s's audio RTCP well formed" % sender,
             wc.check_rtcp(pcap, ports, sender, "audio", expect=("SR", "SDES")))
        if call.video:
            check_video_keepalives(pcap, ports, sender, A_SSRC if sender == "A" else B_SSRC,
                                   report)
            wire(report, "%s's video RTCP well formed" % sender,
                 wc.check_rtcp(pcap, ports, sender, "video", expect=("SR", "SDES")))
        if call.video:
            first = A_SSRC if sender == "A" else B_SSRC
            wire(report, "%s's video RTP: pt %d, SSRCs 0x%X to 0x%X" %
                 (sender, VIDEO_PT, first, first + 15),
                 wc.check_rtp(pcap, ports, sender, "video", VIDEO_PT,
                              ssrcs=range(first, first + 16)))


def check_video_keepalives(pcap, ports, sender, ssrc, report):
    """The video stream's keep-alives: its sender sends a pair (RTP and RTCP port) at once when
    the stream opens and stops at the far end's watch request, which may come first. Those
    sent are in their two forms, in pairs, with the stream's first SSRC (`ssrc`); none sent is
    told as nothing to check."""
    import wire_checks as wc
    name = "%s's video keep-alives in their two forms, in pairs" % sender
    found = wc.keepalives(pcap, ports, sender, "video")
    if not found:
        report.nothing_to_check(name, "none on the wire (the far end's watch request came "
                                "before the sender's first)")
        return
    kinds = [kind for kind, _ in found]
    ok, findings = wc.check_keepalives(pcap, ports, sender, "video", ssrc=ssrc)
    if kinds.count("rtp") != kinds.count("rtcp"):
        ok = False
        findings.append("%d on the RTP port, %d on the RTCP port" % (kinds.count("rtp"),
                                                                    kinds.count("rtcp")))
    pairs = kinds.count("rtp")
    report.check(name, ok, "; ".join(findings) or "%d pair%s" % (pairs, "" if pairs == 1 else "s"))


def summary(call, ports, pcap, counts, report):
    """The demo's summary.txt: what went over the wire and what each side got."""
    import wire_checks as wc
    lines = ["A call of %.0f s between host A (C++, %s) and host B (Python ctypes, %s) through "
             "the relay (%s, %s); audio %s, video %dx%d at %d fps, SRTP both ways." %
             (call.seconds, A_IP, call.ip_of("B"), RELAY_A_FACE, RELAY_B_FACE,
              call.row["codec"], WIDTH, HEIGHT, VIDEO_FPS),
             "The video stream is opened as H.264 (payload type %d), but its frames are the video "
             "engine stand-in's own:" % VIDEO_PT,
             "synthetic \"ZVF1\" frames that carry a frame number and a picture check, not an "
             "H.264 bit stream.", ""]
    lines.append("RTP and RTCP each side sent (call-clear.pcap):")
    for sender in ("A", "B"):
        for medium in call.medium_list():
            packets = wc.media_packets(pcap, ports, sender, medium)
            ssrcs = sorted({int(v, 0) for p in packets for v in p.ts.get("rtp.ssrc", [])})
            pts = sorted({int(v) for p in packets for v in p.ts.get("rtp.p_type", [])})
            rtcp = wc.rtcp_packets(pcap, ports, sender, medium)
            used = " ".join("0x%X" % v for v in ssrcs) or "none"
            if medium == "video":
                first = A_SSRC if sender == "A" else B_SSRC
                used = "%s of its range 0x%X to 0x%X" % (used, first, first + 15)
            lines.append("  %s %s: %d RTP packets, SSRC %s, payload types %s; %d RTCP "
                         "compounds" % (sender, medium, len(packets), used, pts, len(rtcp)))
    lines += ["", "SRTP and SRTCP unprotected by libsrtp2 (srtp_pcap_decrypt), per sender. Each "
              "packet shows twice, as it reached", "the relay and as the relay sent it on from "
              "its other face (%s toward A, %s toward B):" % (RELAY_A_FACE, RELAY_B_FACE)]
    for flow, c in sorted(counts.items()):
        lines.append("  %s (%s): %d packets, %d RTP and %d RTCP authenticated, %d keep-alives, "
                     "%d failed" % (flow, flow_name(call, flow), c["packets"], c["rtp_ok"],
                                    c["rtcp_ok"], c.get("keepalive", 0),
                                    c.get("auth_fail", 0) + c.get("replay_fail", 0) +
                                    c.get("other_fail", 0)))
    lines += ["", "Video frames each window showed, of those the other side sent after the "
              "window's first picture (sent before it, they cannot show):"]
    for viewer in ("A", "B"):
        shown, sent, since_first, delay = video_frames(call, ports, pcap, viewer)
        peer = "A" if viewer == "B" else "B"
        lines.append("  %s's window: %d of %d%s" % (
            viewer, shown, since_first, "" if delay is None else
            " (its first picture %.2f s after %s's first frame; %d sent in all)" %
            (delay, peer, sent)))
    lines.append("Processor time per second of call: " +
                 ", ".join("%s %.3f s" % (n, c) for n, c in sorted(call.cpu.items())))
    lines += ["", "Checks:", report.text()]
    (call.out / "summary.txt").write_text("\n".join(lines))
    for name in ("A", "B"):
        shutil.copyfile(call.out / name / "speaker.wav", call.out / ("%s-heard.wav" % name))


def flow_name(call, flow):
    """Whose stream a sender address of the relay's capture carries, and which copy it is."""
    ip, _, port = flow.rpartition(":")
    origin = "A" if ip in (A_IP, RELAY_B_FACE) else "B"
    medium = next((m for m, a in call.local.get(origin, {}).items()
                   if int(port) in (a["rtp"], a["rtcp"])), "?")
    relayed = ip in (RELAY_A_FACE, RELAY_B_FACE)
    return "%s's %s, %s" % (origin, medium, "relayed" if relayed else "as sent")


def check_impairments(call, ports, pcap, report):
    """The relay's drops show in B's receiver reports; its wrong-key packets toward A's audio
    are authentication failures in A's tap log."""
    import audio_check as ac
    import wire_checks as wc
    drops = [e["seq"] for e in call.relay.of("drop")]
    report.note("the relay dropped %d of A's audio packets and injected %d toward A" %
                (len(drops), len(call.relay.of("inject"))))
    wire(report, "each of B's receiver reports counts the relay's drops (+- 1)",
         wc.check_rr_drops(pcap, ports, drops))
    # Toward A's audio RTP port, the wrong-key packets and the unprotected RTP of an unknown
    # SSRC reach libsrtp2 and fail there; the other injections fail the header checks first.
    to_audio = [e["kind"] for e in call.relay.of("inject") if e["port"] == "audio_rtp"]
    wrong = to_audio.count("wrong_key_srtp")
    unknown = to_audio.count("unknown_ssrc_rtp")
    taps = ac.read_tap_log(str(call.out / "A" / "tap"))
    failed = sum(t.auth_failures_rtp for t in taps.values())
    report.check("A's tap log: the wrong-key packets fail authentication",
                 wrong > 0 and failed == wrong + unknown,
                 "%d failures logged for %d wrong-key and %d unknown-SSRC packets" %
                 (failed, wrong, unknown))


# The error lines a clean call leaves in the hosts' logs, each the layer's own at that level
# (the part after "[Err]": module, source place with any line number, text).
CLEAN_CALL_ERRORS = [
    # A video packet of an SSRC without a down stream is dropped, and a stream's first drop is
    # logged at error level (then each 200th). A clean call has one: the peer's first packets
    # reach a stream opened whose down stream the host sets just after, or at the close its
    # last ones come between the release of the down streams and the end of the receive thread.
    r"\[NuvVideo\]\[video:\d+ VideoSvcDecoderRecvRtpPacket\]SRTPINFO ssrc\(\d+\) Drop, "
    r"count\(0\)",
    # An audio channel's close stops listening before it ends its receive thread: a packet of
    # the peer read in between is refused by the engine as out of state (9008), and the
    # receive thread logs the engine's failure.
    r"\[audio:\d+ HandleRtp\]ZEV_PacketRecvEX\(9008\)",
    # A video report of the peer on a stream the close already released (the peer's receiver
    # report on our up stream, read between that stream's deletion and the end of the receive
    # thread) is discarded, the first such at error level (then each 200th).
    r"\[NuvVideo\]\[video:\d+ Route\]DownStream ssrc\(\d+\) not right, len\(\d+\),"
    r"count:\(0\), discard ",
    # Likewise a packet of the peer for a down stream whose decoder has not started yet (or has
    # stopped at the close): dropped, the first such at error level in the video trace log.
    r"\[NuvVideoTrace\]\[video:\d+ VideoSvcDecoderRecvRtpPacket\]index\(\d+\) not start, "
    r"ssrc:\d+, count:0",
]
# Error lines of a known fault, noted in the report without failing it (none at present).
KNOWN_FAULT_ERRORS = []


def check_capped_path(call, ports, pcap, report):
    """Under each cap of A's way toward B (behind the jitter set with it), from PATH_SETTLE s
    after it to the next cap (or the end of the call): B's window shows at least PATH_FRAMES of
    the frames A sent, and the path drops less than PATH_AUDIO_LOSS of A's audio packets; behind
    jitter, A's video (whole datagrams, as the cap counts them) uses at least PATH_USE of what the
    cap leaves it beside A's audio (else its use is noted: over 2 s of a low cap a cut and the
    slow climb after it weigh too much to judge). The first seconds of each cap, when B's
    estimate has yet to find the path, are noted."""
    import wire_checks as wc
    # Each frame of A's at the time the path delivered it (its last packet as the relay sent it
    # on toward B), or as it reached the relay when the path dropped it: the queue's delay is
    # the path's, and a frame still in it when a window is read is not yet B's to show.
    video_port = ports["A"]["video"]["rtp"]
    left = {}
    for p in wc.capture(pcap, ports):
        if p.src == RELAY_B_FACE and p.sport == video_port and p.ts.get("rtp.seq"):
            left.setdefault(int(p.ts["rtp.seq"][0]), p.t)
    frames = [left.get(int(p.ts["rtp.seq"][0]), p.t)
              for p in wc.media_packets(pcap, ports, "A", "video")
              if p.ts.get("rtp.marker") == ["1"]]
    # Each datagram of A's as it reached the relay, with its size on the wire.
    wire = {m: [(p.t, len(p.payload) + 28) for p in wc.media_packets(pcap, ports, "A", m)]
            for m in ("audio", "video")}
    audio = [t for t, _ in wire["audio"]]
    drops = [e["time"] for e in call.relay.of("cap_drop") if e["port"] == "audio_rtp"]
    # Each read of B's window at the time its answer came (a loaded host answers late, and its
    # count is of then).
    reads = [(walls["B"], w["B"]["frames"])
             for (_, w), walls in zip(call.window_samples, call.window_walls)]
    reads.append((call.shown_wall.get("B", call.stats_wall), call.shown.get("B", 0)))
    ends = [w for w, _, _ in call.path_cap_times[1:]] + [call.stats_wall]
    for (at, kbps, jitter), end in zip(call.path_cap_times, ends):
        name = "capped path %d kbit/s%s" % (kbps, ", jitter %d ms" % jitter if jitter else "")
        for first, last, judged in ((at, at + PATH_SETTLE, False), (at + PATH_SETTLE, end, True)):
            span = [(w, f) for w, f in reads if first - 0.2 <= w <= last + 0.2]
            if len(span) < 2:
                report.check("%s: B's window read twice from %+.1f s" % (name, first - at),
                             not judged, "%d reads" % len(span))
                continue
            (w0, f0), (w1, f1) = span[0], span[-1]
            sent = sum(1 for t in frames if w0 <= t < w1)
            lost = sum(1 for t in drops if w0 <= t < w1)
            offered = sum(1 for t in audio if w0 <= t < w1)
            bits = {m: 8 * sum(n for t, n in wire[m] if w0 <= t < w1) for m in wire}
            room = kbps * 1000 * (w1 - w0) - bits["audio"]
            use = bits["video"] / room if room > 0 else 0
            detail = "%+.1f to %+.1f s: %d of A's %d frames shown, the path dropped %d of A's " \
                "%d audio packets, A's video used %.0f %% of what the cap left it" % (
                    w0 - at, w1 - at, f1 - f0, sent, lost, offered, 100 * use)
            if not judged:
                report.note("%s, settling: %s" % (name, detail))
                continue
            used = ", A's video uses >= %d %% of its room" % (100 * PATH_USE) if jitter else ""
            report.check("%s from %.0f s on: B's window shows >= %d %% of A's frames, the path "
                         "drops < %d %% of A's audio%s" %
                         (name, PATH_SETTLE, 100 * PATH_FRAMES, 100 * PATH_AUDIO_LOSS, used),
                         sent > 0 and f1 - f0 >= PATH_FRAMES * sent and offered > 0 and
                         lost < PATH_AUDIO_LOSS * offered and (not jitter or use >= PATH_USE),
                         detail)
    for at, length in call.link_hold_times:
        held = call.relay.of("link_hold")
        report.check("the radio link held everything of A's for %.1f s from %+.1f s" %
                     (length, at - call.t0_wall), len(held) == len(call.link_hold_times),
                     "the relay's holds: %d" % len(held))
    rates = wc.payload_rates(pcap, ports, "A", "video")
    marks = [call.t0_wall + s for s in range(int(call.seconds) + 1)]
    report.note("A's video payload kbit/s at each second of the call: %s" % " ".join(
        "%.0f" % (next((r for t, r in rates if t >= m), 0) / 1000) for m in marks))


def check_call(args, call, report):
    check_processes(call, report)
    clear, call.counts = decrypt(call)
    senders = None
    if call.relay_settings and call.relay_settings.get("inject"):
        senders = {A_IP, B_IP_RELAYED, RELAY_B_FACE}  # the relay's injections go toward A
    check_srtp(call, call.counts, report, senders)
    ports = call.port_map()
    call.clear = pcap = str(clear)
    check_wire(call, ports, pcap, report)
    capped = bool(call.path_caps)
    if call.video:
        check_camera(call, report)
        # Under the caps B's window is judged from each cap's settling on (check_capped_path).
        check_windows(call, report, ("A",) if capped else ("A", "B"))
        if not capped:
            check_video_flow(call, ports, pcap, report)
    # The known departures: the layer's G.729 is the standard's, bcg729 is not (payloads and
    # decoding differ); the layer's AMR-WB encoder departs from vo-amrwbenc's (payloads).
    codec = call.row["codec"]
    if capped:
        # The caps' own checks; the audio's oracles (seconds of processor time over a 15 s call)
        # are the other calls'.
        check_capped_path(call, ports, pcap, report)
    elif args.scenario == 5 and not args.demo:
        check_heard_after(call, ports, pcap, report)
    elif call.relay_settings:
        check_audio_recovers(call, ports, pcap, report)
        check_impairments(call, ports, pcap, report)
    else:
        check_audio(call, ports, pcap, report, exact_payloads=codec not in ("G729", "AMR-WB"),
                    exact_decoding=codec != "G729")
    import log_scan
    wire(report, "no call address, no key byte in any log or tap file",
         log_scan.check_logs([call.out / n / sub for n in call.hosts for sub in ("log", "tap")],
                             addresses=[A_IP, B_IP, B_IP_RELAYED, RELAY_A_FACE, RELAY_B_FACE],
                             keys=list(call.keys.values()), any_address=True))
    if args.demo:
        errors = log_scan.check_error_lines([call.out / n / "log" for n in call.hosts],
                                            CLEAN_CALL_ERRORS, KNOWN_FAULT_ERRORS)
        wire(report, "no error line in either host's logs but those of a clean call", errors)
        for line in errors[2]:
            report.note("known fault: " + line)
    if args.scenario == 1 and not args.demo:
        check_periodic(call, report, 10, "video net information")
        check_periodic(call, report, 11, "video net quality")
        check_tmmbr(call, ports, pcap, report)
        check_statistics(call, ports, pcap, report)


def parse_args(argv=None):
    """The driver's arguments, the port range resolved (--ports, else the variable)."""
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", required=True, type=Path)
    ap.add_argument("--scenario", type=int, choices=(1, 2, 3, 4, 5))
    ap.add_argument("--row", choices=sorted(ROWS))
    ap.add_argument("--out", type=Path)
    ap.add_argument("--seconds", type=float)
    ap.add_argument("--demo", action="store_true")
    ap.add_argument("--hold", type=float, default=1.0,
                    help="scenario 5: seconds the relay holds A's audio toward B")
    ap.add_argument("--stop", type=float, default=1.0,
                    help="scenario 5: seconds B's process is stopped")
    ap.add_argument("--ports", metavar="FIRST-LAST", type=port_range_argument,
                    help="the UDP ports the hosts take theirs from (default: %s, else %d-%d)" %
                    ((PORT_RANGE_VARIABLE,) + PORT_RANGE))
    args = ap.parse_args(argv)
    if args.ports is None:
        try:
            args.ports = port_range(os.environ.get(PORT_RANGE_VARIABLE) or "%d-%d" % PORT_RANGE)
        except ValueError as e:
            ap.error("%s: %s" % (PORT_RANGE_VARIABLE, e))
    if not args.demo and args.scenario is None:
        ap.error("--scenario or --demo is needed")
    return args


def main():
    args = parse_args()
    run_with_numpy()
    if os.environ.get("NUV_EMULATED"):
        print("skipped: a native Python cannot load the target's libraries under emulation")
        return SKIP
    build = args.build.resolve()
    what = "demo" if args.demo else "scenario%d" % args.scenario
    rows = [None]
    if args.scenario == 3 and not args.demo:
        rows = [args.row] if args.row else [r for r in ROWS if r != "G722"]
    failed = 0
    for row in rows:
        args.row = row
        if row is not None and ROWS[row] is None:
            print("%s: skipped (libilbc is not packaged: no reference coder)" % row)
            if args.row and len(rows) == 1:
                return SKIP
            continue
        out = args.out if args.out and len(rows) == 1 else \
            (args.out or build / "e2e") / (what + ("-" + row if row else ""))
        out = out.resolve()
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir(parents=True)
        report = Report()
        started = time.monotonic()
        call = scenario_call(args, build, out)
        call.port_range = args.ports
        try:
            call.run()
            check_call(args, call, report)
        except Failure as e:
            report.check("the call", False, str(e))
        except Exception:  # a check that could not run fails the run, with its reason
            report.check("the checks", False, traceback.format_exc())
        (out / "statistics.json").write_text(json.dumps(call.stats, indent=1))
        for name in call.cpu:
            report.note("host %s: %.3f CPU seconds per second of call" % (name, call.cpu[name]))
        if call.report_wait is not None:
            waited, missing = call.report_wait
            report.note("the call went on %.1f s past its length for the sender reports%s" %
                        (waited, ", still without " + ", ".join(missing) if missing else ""))
        report.note("%s%s: %.1f s" % (what, " " + row if row else "",
                                      time.monotonic() - started))
        (out / "report.txt").write_text(report.text())
        if args.demo and call.clear:
            summary(call, call.port_map(), call.clear, call.counts, report)
        print(report.text(), end="")
        failed += report.failed
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

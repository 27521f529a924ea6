"""Speech clips for the end-to-end calls, made at run time by espeak-ng and sox.

make_clip() writes a 16 kHz mono 16-bit WAV: espeak-ng speaks the text, sox converts it
without dither (-D, so that the same text gives the same bytes on every run), brings its peak
to -6 dBFS and trims or pads it with silence to the exact length. HOST_CLIPS gives each host a
voice and a text of its own, so that a recording cannot be mistaken for the other side's clip.
resample() makes a copy at another rate, also without dither.
"""

import os
import subprocess
import tempfile

RATE = 16000

# Per host (A, B): an espeak-ng voice and a text long enough to fill a few seconds.
HOST_CLIPS = {
    "A": ("en-us", "One two three four five. The quick brown fox jumps over the lazy dog, "
                   "and the small boat drifts slowly past the old stone bridge."),
    "B": ("en-gb+f3", "Please call Stella and ask her to bring these things with her from "
                      "the store: six spoons of fresh snow peas and five thick slabs of cheese."),
}


def _run(args):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if done.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (args[0], done.returncode,
                                                    done.stderr.decode(errors="replace")))


def make_clip(path, text, voice, seconds):
    """Writes the clip to path: `seconds` of 16 kHz speech (whole samples, rounded)."""
    samples = int(round(seconds * RATE))
    with tempfile.TemporaryDirectory(prefix="clip") as tmp:
        raw = os.path.join(tmp, "espeak.wav")
        _run(["espeak-ng", "-v", voice, "-s", "165", "-w", raw, text])
        # The rate effect comes before trim, so that trim counts samples at 16 kHz.
        _run(["sox", "-V1", "-D", raw, "-b", "16", "-c", "1", "-e", "signed-integer", path,
              "rate", str(RATE), "gain", "-n", "-6", "pad", "0", str(seconds + 1),
              "trim", "0", "%ds" % samples])
    return path


def make_host_clip(path, host, seconds):
    """The clip of host "A" or "B"."""
    voice, text = HOST_CLIPS[host]
    return make_clip(path, text, voice, seconds)


def resample(src, dst, rate):
    """Copies the WAV src to dst at `rate` Hz (sox, no dither)."""
    _run(["sox", "-V1", "-D", src, "-b", "16", "-e", "signed-integer", dst, "rate", str(rate)])
    return dst

"""Audio checks of the end-to-end calls (numpy): WAV files, alignment, bit-exactness, SNR, the
offline codec's own SNR (codec_ref), the audio stand-in's tap log and the rule that judges what
a side heard.

Functions return values, or a (passed, explanation lines) pair for the checks; they never exit
and never print: the driver prints what they explain.

Conventions: signals are 1-D numpy int16 arrays at one rate. align(ref, rec) gives the offset
of rec against ref: rec[i] is ref[i - offset], so a positive offset is a recording that lags
(the reference's sample 0 is its sample `offset`). SNRs are whole-signal SNRs: 10 log10 of the
reference's energy over the energy of the difference, over the aligned span.
"""

import glob
import json
import os
import re
import subprocess
import tempfile
import wave

import numpy as np

# What judge_received() allows where the stand-in concealed frames, and how far the call's
# SNR against the clip may lie below the offline codec's own.
CONCEALED_SNR_DB = 40.0
CONCEALED_FRACTION = 0.01
CODEC_SNR_MARGIN_DB = 0.5

# The rates codec_ref takes per codec (the host protocol's names).
CODEC_RATES = {"G722": 16000, "G729": 8000, "AMR": 8000, "AMR-WB": 16000, "OPUS": 16000}


def read_wav(path):
    """(rate, samples) of a mono 16-bit PCM WAV."""
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            raise ValueError("%s: not mono 16-bit PCM" % path)
        rate = w.getframerate()
        data = w.readframes(w.getnframes())
    return rate, np.frombuffer(data, dtype="<i2").astype(np.int16)


def write_wav(path, rate, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(np.asarray(samples, dtype="<i2").tobytes())


def align(ref, rec, max_lag=None):
    """The offset of rec against ref (see the module's note) at the peak of their
    cross-correlation, computed by FFT; max_lag bounds the offsets searched."""
    ref = np.asarray(ref, dtype=np.float64)
    rec = np.asarray(rec, dtype=np.float64)
    if ref.size == 0 or rec.size == 0:
        raise ValueError("cannot align an empty signal")
    n = 1 << int(ref.size + rec.size - 1).bit_length()
    # corr[k] = sum_i rec[i] * ref[i - k]; negative k wrap to the end.
    corr = np.fft.irfft(np.fft.rfft(rec, n) * np.conj(np.fft.rfft(ref, n)), n)
    lags = np.arange(n)
    lags[lags > n // 2] -= n
    valid = (lags > -ref.size) & (lags < rec.size)
    if max_lag is not None:
        valid &= np.abs(lags) <= max_lag
    k = np.flatnonzero(valid)[np.argmax(corr[valid])]
    return int(lags[k])


def aligned(ref, rec, offset, start=0, end=None):
    """The overlapping spans (ref part, rec part) under the offset, optionally cut to the
    reference's samples [start, end)."""
    lo = max(0, -offset, start)
    hi = min(ref.size, rec.size - offset)
    if end is not None:
        hi = min(hi, end)
    if hi <= lo:
        return ref[:0], rec[:0]
    return ref[lo:hi], rec[lo + offset:hi + offset]


def bit_exact(ref, rec, offset, end=None):
    """(passed, explanation): the recording equals the reference sample for sample over the
    aligned span (up to the reference's sample `end`)."""
    a, b = aligned(ref, rec, offset, end=end)
    if a.size == 0:
        return False, ["no overlap at offset %d" % offset]
    diff = np.flatnonzero(a != b)
    span = "%d samples at offset %d" % (a.size, offset)
    if diff.size == 0:
        return True, ["bit-exact over %s" % span]
    first = int(diff[0])
    return False, ["%d of %s differ; first at reference sample %d (%d against %d)"
                   % (diff.size, span, first + max(0, -offset), int(a[first]), int(b[first]))]


def snr_db(ref, test):
    """Whole-signal SNR in dB of test against ref (equal lengths); inf when they are equal."""
    ref = np.asarray(ref, dtype=np.float64)
    noise = np.sum((np.asarray(test, dtype=np.float64) - ref) ** 2)
    if noise == 0:
        return float("inf")
    return float(10 * np.log10(np.sum(ref ** 2) / noise)) if np.any(ref) else float("-inf")


def aligned_snr_db(ref, rec, offset=None, start=0, end=None):
    """(snr, offset, samples compared): the SNR of the recording against the reference over
    their aligned span (optionally the reference's samples [start, end)); the offset is found
    by align() unless given."""
    if offset is None:
        offset = align(ref, rec)
    a, b = aligned(ref, rec, offset, start, end)
    if a.size == 0:
        return float("-inf"), offset, 0
    return snr_db(a, b), offset, int(a.size)


def segmental_snr_db(ref, test, rate, median=False, low=-10.0, high=35.0):
    """Segmental SNR in dB of test against ref (equal lengths): the mean (or the median) over
    20 ms segments of each one's SNR held within [low, high], the segments where ref is silent
    (below -50 dBFS) left out; -inf when every one is. A click or a gap spoils its segment, not
    the whole; with the median a few spoiled segments (a loaded machine's stall) leave it as it
    was, while speech chopped or garbled throughout brings it down."""
    ref = np.asarray(ref, dtype=np.float64)
    test = np.asarray(test, dtype=np.float64)
    seg = rate // 50
    n = min(ref.size, test.size) // seg * seg
    if n == 0:
        return float("-inf")
    r = ref[:n].reshape(-1, seg)
    signal = np.sum(r ** 2, axis=1)
    noise = np.sum((test[:n].reshape(-1, seg) - r) ** 2, axis=1)
    loud = signal >= seg * 104.0 ** 2
    if not np.any(loud):
        return float("-inf")
    with np.errstate(divide="ignore"):
        snr = np.where(noise[loud] == 0, high, 10 * np.log10(signal[loud] / np.maximum(noise[loud],
                                                                                      1e-9)))
    snr = np.clip(snr, low, high)
    return float(np.median(snr) if median else np.mean(snr))


def speaker_with_gaps(speaker, decoded, tick, max_gap=None, scaled=()):
    """(gaps, explanation): whether the speaker played the decoder's output sample for sample,
    save for silent gaps of whole ticks where the channel buffered again after running dry, and
    for the stretches playout scaled in time: `scaled` lists (decoded sample, speaker samples),
    where the speaker played that many samples of playout's own making before the decoder's
    output from that sample on (TapChannel.played_scaled). gaps lists (decoded sample, gap
    samples); None when the speaker departs otherwise. Both signals start with the first played
    tick, so gaps start on the speaker's tick boundaries."""
    speaker = np.asarray(speaker)
    decoded = np.asarray(decoded)
    max_gap = max_gap if max_gap is not None else 100 * tick
    scaled = sorted(scaled)
    gaps = []

    def matched():
        return gaps, "the decoder's output, " + (", ".join(
            "with %d ms of silence at its sample %d" % (g * 10 // tick, at)
            for at, g in gaps) if gaps else "no gaps") + (
            ", %d stretches scaled in time" % len(scaled) if scaled else "")

    d = s = 0  # where the decoder's output and the speaker are matched up to
    k = 0  # the next scaled stretch
    while d < decoded.size and s < speaker.size:
        while k < len(scaled) and scaled[k][0] <= d:
            s += scaled[k][1]
            k += 1
        end = scaled[k][0] if k < len(scaled) else decoded.size
        n = min(end - d, speaker.size - s)
        if n <= 0:
            break
        diff = np.flatnonzero(decoded[d:d + n] != speaker[s:s + n])
        if diff.size == 0:
            d += n
            s += n
            continue
        start = max(s, (s + int(diff[0])) // tick * tick)  # the gap starts on the speaker's tick
        d += start - s
        s = start
        for g in range(tick, max_gap + tick, tick):
            m = min(end - d, speaker.size - s - g, 10 * tick)
            if m > 0 and not np.any(speaker[s:s + g]) and \
                    np.array_equal(decoded[d:d + m], speaker[s + g:s + g + m]):
                gaps.append((d, g))
                s += g
                break
        else:
            return None, "departs from the decoder's output at its sample %d" % d
    return matched()


def run_codec_ref(codec_ref, op, codec, src, dst, options=()):
    """Runs codec_ref (op "encode" or "decode"); raises RuntimeError with its message."""
    done = subprocess.run([codec_ref, op, codec, src, dst] + list(options),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if done.returncode != 0:
        raise RuntimeError("codec_ref %s %s failed (%d): %s"
                           % (op, codec, done.returncode, done.stderr.decode(errors="replace")))
    return dst


def read_records(path):
    """The payloads of a codec_ref record file (u16 little-endian length, then the payload)."""
    with open(path, "rb") as f:
        data = f.read()
    out, at = [], 0
    while at < len(data):
        if len(data) - at < 2:
            raise ValueError("%s: record length cut off" % path)
        n = data[at] | data[at + 1] << 8
        if len(data) - at - 2 < n:
            raise ValueError("%s: record runs past the end" % path)
        out.append(data[at + 2:at + 2 + n])
        at += 2 + n
    return out


def codec_own_snr(codec_ref, codec, clip, options=(), workdir=None):
    """(snr, offset, decoded, records): the offline codec's SNR, the clip against codec_ref's
    decoding of codec_ref's encoding of it, aligned (the codec's delay), with the decoded
    samples and the path of the encoding (<codec>.bin in workdir; None without a workdir).
    The clip must be at the codec's rate; options go to both runs of codec_ref."""
    with tempfile.TemporaryDirectory(prefix="codec_ref") as tmp:
        where = workdir or tmp
        bits = run_codec_ref(codec_ref, "encode", codec, clip,
                             os.path.join(where, codec + ".bin"), options)
        out = run_codec_ref(codec_ref, "decode", codec, bits, os.path.join(where, codec + ".wav"),
                            options)
        _, decoded = read_wav(out)
    _, ref = read_wav(clip)
    snr, offset, _ = aligned_snr_db(ref, decoded)
    return snr, offset, decoded, bits if workdir else None


class TapChannel:
    """What one channel's tap log says: counts per event name, the packets concealed in their
    place (with the sequence numbers they stood for) and their frames, the stretches the decoder
    filled while the buffer was dry, the ticks playout dropped, SRTP and SRTCP authentication
    failures, and the events in order.

    The decoder's tap holds every sample the decoder gave, at the positions the log names
    ("sample"): the packets it decoded or concealed in their place and, while the buffer was
    dry, its loss path (concealment of at most DRY_CONCEALED packets, then silence; after a SID
    frame the codec's comfort noise) from "playout_underrun" to the next "playout_begins", which
    names the packet playout went on with and the packets it passed over; "drain" names samples
    playout dropped rather than played, "time_scale" samples in whose place it played as many as
    "played" of its own making (time compressed or expanded at the pitch). A dry stretch with no
    "playout_begins" after it is the stream's end, as are packets concealed for sequence numbers
    after the peer's last packet; tail() counts those."""

    DRY_CONCEALED = 3

    def __init__(self, channel):
        self.channel = channel
        self.counts = {}
        self.concealed_frames = 0
        self.concealed_seqs = []
        self.auth_failures_rtp = 0
        self.auth_failures_rtcp = 0
        self.events = []
        # (first sample, end sample, the packet playout went on with, packets passed over,
        # packets filled) of each dry stretch that ended
        self.fills = []
        self.drains = []  # (first sample, samples) of each tick dropped
        # (first sample, samples, samples played in their place) of each stretch scaled in time
        self.scales = []
        self.dry_from = None  # first sample of the dry stretch still running at the end

    def add(self, ev):
        name = ev.get("event", "")
        self.events.append(ev)
        self.counts[name] = self.counts.get(name, 0) + 1
        if name == "conceal":
            self.concealed_seqs.append(int(ev.get("seq", -1)))
            self.concealed_frames += int(ev.get("frames", 0))
        elif name == "playout_underrun":
            self.dry_from = int(ev.get("sample", 0))
        elif name == "playout_begins":
            if self.dry_from is not None:
                self.fills.append((self.dry_from, int(ev.get("sample", 0)), int(ev.get("seq", -1)),
                                   int(ev.get("skipped", 0)), int(ev.get("filled_packets", 0))))
            self.dry_from = None
        elif name == "drain":
            self.drains.append((int(ev.get("sample", 0)), int(ev.get("samples", 0))))
        elif name == "time_scale":
            self.scales.append((int(ev.get("sample", 0)), int(ev.get("samples", 0)),
                                int(ev.get("played", 0))))
        elif name == "srtp_auth_failure":
            if ev.get("rtcp", 0):
                self.auth_failures_rtcp += 1
            else:
                self.auth_failures_rtp += 1

    @property
    def concealed_packets(self):
        return len(self.concealed_seqs)

    def tail(self, last_seq=None):
        """Packets concealed in their place after the stream's end (see the class's note)."""
        if last_seq is None:
            return 0
        return sum(1 for s in self.concealed_seqs if 0 < (s - last_seq) & 0xFFFF < 0x8000)

    def lost_packets(self, last_seq=None):
        """Packets concealed in their place other than the tail, and those concealed while the
        buffer was dry mid-call."""
        dry = sum(min(f[4], self.DRY_CONCEALED) for f in self.fills)
        return self.concealed_packets - self.tail(last_seq) + dry

    def passed(self):
        """Sequence numbers playout passed over after a dry stretch (they never came in time)."""
        return {(f[2] - k) & 0xFFFF for f in self.fills for k in range(1, f[3] + 1)}

    def resumed(self):
        """Sequence numbers playout went on with after a dry stretch."""
        return [f[2] for f in self.fills]

    def stream(self, given):
        """The decoder's output (its tap) as the stream's timeline: without the dry stretches
        (their delay is playout's, not the stream's), up to the stream's end."""
        import numpy as np
        end = given.size if self.dry_from is None else min(given.size, self.dry_from)
        keep = np.ones(given.size, bool)
        keep[end:] = False
        for first, stop, _, _, _ in self.fills:
            keep[first:stop] = False
        return given[keep]

    def played(self, given):
        """The decoder's output as playout played it: without the ticks it dropped."""
        return self.played_scaled(given)[0]

    def played_scaled(self, given, rate=None):
        """(output, scaled): the decoder's output as playout played it, without the ticks it
        dropped and the stretches it scaled in time, and for each of those the output's sample
        where it stood and the samples playout played in its place (speaker_with_gaps). With
        the decoder's `rate`, each cut of more than its 4 ms fade twice and 2 ms is cross-faded
        as playout fades it: the 4 ms from the cut's first sample fade into the cut's last 4 ms,
        which take their place (std::lround of the weighted sum, the weight (i + 1) / fade)."""
        import numpy as np
        keep = np.ones(given.size, bool)
        if rate:
            given = given.copy()
            fade = rate * 4 // 1000
            for first, samples in self.drains:
                n = min(fade, given.size - first - samples)
                if samples <= 2 * fade + rate * 2 // 1000 or n <= 0:
                    continue
                w = np.arange(1, n + 1, dtype=np.float64) / fade
                a = given[first:first + n].astype(np.float64)
                b = given[first + samples:first + samples + n].astype(np.float64)
                v = (1 - w) * a + w * b
                given[first + samples:first + samples + n] = np.where(
                    v >= 0, np.floor(v + 0.5), np.ceil(v - 0.5)).astype(given.dtype)
        # A drain names the tap's samples up to first + samples; where it reaches into a cut
        # before it (the samples left unplayed at a stop after a cut: the cut took its own out of
        # the middle), the ones it names lie before that cut.
        for first, samples in sorted(self.drains):
            at = min(first + samples, given.size)
            left = samples
            while left > 0 and at > 0:
                at -= 1
                if keep[at]:
                    keep[at] = False
                    left -= 1
        for first, samples, _ in self.scales:
            keep[first:first + samples] = False
        kept_before = np.concatenate([[0], np.cumsum(keep)])
        scaled = [(int(kept_before[min(first, given.size)]), played)
                  for first, _, played in self.scales]
        return given[keep], scaled


def read_tap_log(tap_dir):
    """{channel: TapChannel} from the stand-in's ch<N>_events.jsonl files of tap_dir (JSON
    lines with "ms", "channel", "event" and the event's own fields)."""
    out = {}
    for path in sorted(glob.glob(os.path.join(tap_dir, "ch*_events.jsonl"))):
        channel = int(re.match(r"ch(\d+)_", os.path.basename(path)).group(1))
        tap = out.setdefault(channel, TapChannel(channel))
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.strip():
                    tap.add(json.loads(line))
    return out


def tap_wav(tap_dir, channel, kind):
    """Path of a channel's tap WAV, kind "encoder_in" or "decoder_out" (rate in the name), or
    None."""
    found = sorted(glob.glob(os.path.join(tap_dir, "ch%d_%s_*.wav" % (channel, kind))))
    return found[0] if found else None


def played_packets(tap_dir, channel, packet_ms=20):
    """Packets' worth of audio the channel decoded or concealed (its decoder_out tap)."""
    path = tap_wav(tap_dir, channel, "decoder_out")
    if path is None:
        return 0
    rate, pcm = read_wav(path)
    return pcm.size // (rate * packet_ms // 1000)


def judge_received(recording, offline, clip, tap, played, own_snr, exact=True, end=None,
                   last_seq=None):
    """(passed, lines) for what a side heard, its figures first and the rule last, which is: the recording, aligned with
    the offline decoding of the peer's clip, is bit-exact when the tap log shows no
    concealment (the tail after the stream's end aside), else has an SNR of at least 40 dB
    with at most 1 % of its packets concealed; and its SNR against the clip is at least the
    offline codec's own less 0.5 dB.

    recording: what was played (speaker WAV, or the decoder_out tap); offline: codec_ref's
    decoding of the peer's payloads or of its encoding of the clip; clip: what the peer's
    encoder was given; all at one rate. tap: the receiving channel's TapChannel; played: its
    played_packets(); own_snr: codec_own_snr()'s SNR. exact=False leaves the comparison with
    the offline decoding out (for a codec whose offline decoder is not the standard's, as
    bcg729 is not G.729's) but keeps the concealment bound. end limits the comparisons to the
    first `end` samples of offline and clip: what the peer sent, when offline is the decoding
    of the whole clip and the peer stopped before its end. last_seq, the sequence number of
    the peer's last packet, sets the stream's end for the tap log (TapChannel.tail)."""
    lost = tap.lost_packets(last_seq)
    fraction = lost / played if played else 1.0
    snr, _, n = aligned_snr_db(clip, recording, end=end)
    clip_ok = snr >= own_snr - CODEC_SNR_MARGIN_DB
    # The figures first, the rule they are held to last.
    lines = ["%.2f dB SNR against the clip over %d samples" % (snr, n)]
    concealed = "%d of %d packets concealed (%.2f %%; %d more after the stream's end)" % (
        lost, played, 100 * fraction, tap.tail(last_seq))
    if not exact:
        ok = fraction <= CONCEALED_FRACTION
        lines.append(concealed + ", not compared with the offline decoding")
        rule = "at most %.0f %% concealed" % (100 * CONCEALED_FRACTION)
    elif lost == 0:
        ok, exact_lines = bit_exact(offline, recording, align(offline, recording), end)
        lines += [line.replace("bit-exact", "bit-exact with the offline decoding")
                  for line in exact_lines]
        rule = "bit-exact"
    else:
        offline_snr, _, m = aligned_snr_db(offline, recording, end=end)
        ok = offline_snr >= CONCEALED_SNR_DB and fraction <= CONCEALED_FRACTION
        lines.append(concealed + ", %.2f dB SNR against the offline decoding over %d samples" %
                     (offline_snr, m))
        rule = "at most %.0f %% concealed and at least %.0f dB against the offline decoding" % (
            100 * CONCEALED_FRACTION, CONCEALED_SNR_DB)
    lines.append("rule: %s and at least %.2f dB against the clip (the codec's own %.2f less "
                 "%.1f)%s" % (rule, own_snr - CODEC_SNR_MARGIN_DB, own_snr, CODEC_SNR_MARGIN_DB,
                              "" if clip_ok else ": too low"))
    return ok and clip_ok, lines

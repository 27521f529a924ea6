"""Quick check of the end-to-end calls' audio tools: clips.py, codec_ref and audio_check.py.

Usage: codec_tools_test.py CODEC_REF. Exits 0 when every check holds, 1 with the failed
checks listed, 77 (skipped) under emulation, where a native Python cannot run the target's
codec_ref.
"""

import os
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_check as ac  # noqa: E402
import clips  # noqa: E402

# Per codec and options: the payload every 20 ms record must be (length, None for Opus,
# whose packets vary; the leading bits) and a floor for the offline codec's SNR on speech, well
# below what the libraries give (G.722 30, AMR-WB 11, Opus 12, G.729 5, AMR 5.5 dB) and far
# above what a misframed or misaligned stream gives.
OA = ("--octet-align", "1")
CODECS = [
    ("G722", (), 160, "", 20.0),  # spandsp's 64 kbit/s codes, a byte per two samples
    ("G729", (), 20, "", 3.0),  # two 10-byte frames
    # CMR 15, ToC F 0, FT 7 (12.2), Q 1; 244 bits. Octet-aligned: reserved and padding bits.
    ("AMR", (), 32, "1111" "0" "0111" "1", 3.0),
    ("AMR", OA, 33, "1111" "0000" "0" "0111" "1" "00", 3.0),
    # FT 8 (23.85), 477 bits.
    ("AMR-WB", (), 61, "1111" "0" "1000" "1", 7.0),
    ("AMR-WB", OA, 62, "1111" "0000" "0" "1000" "1" "00", 7.0),
    ("OPUS", (), None, "", 7.0),
]
SECONDS = 2


def check(failures, ok, text):
    if not ok:
        failures.append(text)


def check_clips(tmp, failures):
    """Clips are deterministic, of the exact length, and differ between the hosts."""
    a1 = clips.make_host_clip(os.path.join(tmp, "a1.wav"), "A", SECONDS)
    a2 = clips.make_host_clip(os.path.join(tmp, "a2.wav"), "A", SECONDS)
    b = clips.make_host_clip(os.path.join(tmp, "b.wav"), "B", SECONDS)
    with open(a1, "rb") as f1, open(a2, "rb") as f2:
        check(failures, f1.read() == f2.read(), "clip A differs between two runs")
    rate, pa = ac.read_wav(a1)
    _, pb = ac.read_wav(b)
    check(failures, rate == 16000 and pa.size == SECONDS * 16000,
          "clip A: %d samples at %d Hz" % (pa.size, rate))
    check(failures, np.max(np.abs(pa)) > 8000, "clip A is nearly silent")
    # The other host's clip is no good match: far below the clip against itself.
    check(failures, ac.aligned_snr_db(pa, pb)[0] < 1.0, "clips A and B are alike")
    narrow = clips.resample(a1, os.path.join(tmp, "a8.wav"), 8000)
    rate8, p8 = ac.read_wav(narrow)
    check(failures, rate8 == 8000 and p8.size == SECONDS * 8000,
          "8 kHz copy: %d samples at %d Hz" % (p8.size, rate8))
    return {16000: a1, 8000: narrow}


def leading_bits(record, n):
    return "".join("01"[record[i // 8] >> (7 - i % 8) & 1] for i in range(min(n, 8 * len(record))))


def check_codec(codec_ref, tmp, clip, row, failures, report):
    """Framing of codec_ref's records, its decoding's SNR, and a lost record concealed."""
    codec, options, length, head, floor = row
    name = " ".join((codec,) + options)
    work = os.path.join(tmp, name.replace(" ", "_"))
    os.mkdir(work)
    snr, offset, decoded, bits = ac.codec_own_snr(codec_ref, codec, clip, options, work)
    records = ac.read_records(bits)
    rate, pcm = ac.read_wav(clip)
    packet = rate // 50
    check(failures, len(records) == pcm.size // packet,
          "%s: %d records for %d samples" % (name, len(records), pcm.size))
    bad = [r for r in records if (length is not None and len(r) != length)
           or leading_bits(r, len(head)) != head or not 0 < len(r) <= 1500]
    check(failures, not bad, "%s: %d records of another form, e.g. %s"
          % (name, len(bad), bad[0][:4].hex() if bad else ""))
    report.append("%s: %d records, SNR %.2f dB at offset %d" % (name, len(records), snr, offset))
    check(failures, decoded.size == pcm.size, "%s: decoded %d samples" % (name, decoded.size))
    check(failures, snr >= floor, "%s: SNR %.2f dB below %.1f" % (name, snr, floor))
    # The same stream with record 10 lost: as long, equal before the loss.
    lost = os.path.join(work, "lost.bin")
    with open(lost, "wb") as f:
        for i, r in enumerate(records):
            r = b"" if i == 10 else r
            f.write(bytes([len(r) & 0xFF, len(r) >> 8]) + r)
    _, concealed = ac.read_wav(ac.run_codec_ref(codec_ref, "decode", codec, lost,
                                                os.path.join(work, "lost.wav"), options))
    check(failures, concealed.size == decoded.size and
          np.array_equal(concealed[:10 * packet], decoded[:10 * packet]),
          "%s: a lost record changes the length or the audio before it" % name)
    return decoded, snr


def check_audio_check(tmp, clip16, decoded, own_snr, failures):
    """Alignment on shifted copies, bit-exactness, the tap log and the judging rule."""
    _, ref = ac.read_wav(clip16)
    later = np.concatenate([np.zeros(123, np.int16), ref])
    for rec, want in ((later, 123), (ref[77:], -77)):
        got = ac.align(ref, rec)
        check(failures, got == want, "align: offset %d, want %d" % (got, want))
        check(failures, ac.bit_exact(ref, rec, want)[0], "bit_exact fails on a shifted copy")
    changed = later.copy()
    changed[123 + 5000] ^= 1
    ok, why = ac.bit_exact(ref, changed, 123)
    check(failures, not ok and "first at reference sample 5000" in why[0],
          "bit_exact misses a changed sample: %s" % why)
    check(failures, ac.align(ref, later, max_lag=50) != 123, "align ignores max_lag")

    taps = os.path.join(tmp, "taps")
    os.mkdir(taps)
    with open(os.path.join(taps, "ch3_events.jsonl"), "w") as f:
        f.write('{"ms":10,"channel":3,"event":"start_playout"}\n'
                '{"ms":30,"channel":3,"event":"playout_begins","seq":10,"skipped":0,'
                '"filled_packets":0,"filled_frames":0,"sample":0}\n'
                '{"ms":40,"channel":3,"event":"srtp_auth_failure","rtcp":0,"status":7}\n'
                '{"ms":41,"channel":3,"event":"srtp_auth_failure","rtcp":0,"status":7}\n'
                '{"ms":42,"channel":3,"event":"srtp_auth_failure","rtcp":1,"status":7}\n'
                '{"ms":90,"channel":3,"event":"conceal","seq":17,"frames":2,"sample":2240}\n'
                '{"ms":110,"channel":3,"event":"playout_underrun","sample":3200}\n'
                '{"ms":190,"channel":3,"event":"playout_begins","seq":22,"skipped":2,'
                '"filled_packets":5,"filled_frames":6,"sample":4800}\n'
                '{"ms":300,"channel":3,"event":"drain","samples":160,"sample":6400}\n'
                '{"ms":990,"channel":3,"event":"conceal","seq":70,"frames":2,"sample":15840}\n'
                '{"ms":1000,"channel":3,"event":"conceal","seq":71,"frames":2,"sample":16160}\n'
                '{"ms":1010,"channel":3,"event":"playout_underrun","sample":16480}\n'
                '{"ms":1100,"channel":3,"event":"stop_playout"}\n')
    ac.write_wav(os.path.join(taps, "ch3_decoder_out_16000.wav"), 16000, later)
    tap = ac.read_tap_log(taps)[3]
    # Three packets concealed in their place; the dry stretch mid-call concealed three more
    # (then silence) until packet 22, passing over 20 and 21; the last one is the stream's end.
    check(failures, (tap.concealed_packets, tap.concealed_frames, tap.tail(), tap.lost_packets(),
                     tap.auth_failures_rtp, tap.auth_failures_rtcp)
          == (3, 6, 0, 6, 2, 1), "tap log read wrongly")
    check(failures, (tap.passed(), tap.resumed(), tap.drains) == ({20, 21}, [22], [(6400, 160)]),
          "dry stretch and drain read wrongly: %s %s %s" % (tap.passed(), tap.resumed(),
                                                            tap.drains))
    # Given the peer's last packet, the packets concealed after it are the tail (modulo 2^16).
    check(failures, [tap.tail(s) for s in (69, 70, 71, 17, 65530)] == [2, 1, 0, 2, 3],
          "tail by sequence number")
    check(failures, tap.lost_packets(69) == 1 + 3, "loss given the peer's last packet")
    # The stream without the dry stretches and from the stream's end on; what was played without
    # the drained tick.
    stream = tap.stream(later)
    check(failures, np.array_equal(stream, np.concatenate([later[:3200], later[4800:16480]])),
          "the stream's timeline")
    check(failures, np.array_equal(tap.played(later),
                                   np.concatenate([later[:6400], later[6560:]])),
          "what was played")
    played = ac.played_packets(taps, 3)
    check(failures, played == later.size // 320, "played packets %d" % played)
    # One packet concealed in its place.
    tap = ac.TapChannel(3)
    tap.add({"event": "conceal", "seq": 17, "frames": 2, "sample": 2240})

    # The G.722 decoding heard as is: bit-exact without concealment, and its SNR against the
    # clip is the codec's own. One concealed packet in a hundred passes at an SNR of 40 dB.
    heard = np.concatenate([np.zeros(40, np.int16), decoded])
    ok, why = ac.judge_received(heard, decoded, ref, ac.TapChannel(3), 100, own_snr)
    check(failures, ok, "judge_received fails a clean recording: %s" % why)
    ok, why = ac.judge_received(heard, decoded, ref, tap, 100, own_snr)
    check(failures, ok, "judge_received fails 1 %% concealment at full SNR: %s" % why)
    ok, why = ac.judge_received(heard, decoded, ref, tap, 99, own_snr)
    check(failures, not ok, "judge_received passes over 1 % concealment")
    noise = np.random.default_rng(1).integers(-600, 600, heard.size).astype(np.int16)
    ok, why = ac.judge_received(heard + noise, decoded, ref, ac.TapChannel(3), 100, own_snr)
    check(failures, not ok and "too low" in why[-1], "judge_received passes a noisy recording")
    # Without the comparison with the offline decoding a slightly different decoder passes.
    near = heard + (noise // 300)
    ok, why = ac.judge_received(near, decoded, ref, ac.TapChannel(3), 100, own_snr)
    check(failures, not ok, "judge_received passes an inexact recording")
    ok, why = ac.judge_received(near, decoded, ref, ac.TapChannel(3), 100, own_snr, exact=False)
    check(failures, ok, "judge_received without exactness fails a close recording: %s" % why)

    # The speaker against the decoder's output: silent gaps of whole ticks are found where the
    # channel buffered again (also after a tick the decoder made silent itself); anything else
    # that departs is not passed as a gap.
    tick = 160
    dec = ref[:40 * tick].copy()
    dec[10 * tick:11 * tick] = 0
    silence = np.zeros(3 * tick, np.int16)

    def gapped(*cuts):
        parts, at = [], 0
        for cut, ticks in cuts:
            parts += [dec[at:cut * tick], np.zeros(ticks * tick, np.int16)]
            at = cut * tick
        return np.concatenate(parts + [dec[at:], silence])

    wrong = gapped((10, 2))
    wrong[30 * tick + 7] += 1
    loud = gapped((10, 2))
    loud[10 * tick:12 * tick] = 5
    for name, speaker, want in (("no gap", gapped(), []),
                                ("two gaps", gapped((5, 4), (20, 1)),
                                 [(5 * tick, 4 * tick), (20 * tick, tick)]),
                                ("gap after a silent tick", gapped((11, 2)),
                                 [(11 * tick, 2 * tick)]),
                                ("a changed sample", wrong, None),
                                ("a gap that is not silent", loud, None)):
        got, why = ac.speaker_with_gaps(speaker, dec, tick)
        check(failures, got == want, "speaker_with_gaps, %s: %s, want %s (%s)"
              % (name, got, want, why))
    # A stretch playout scaled in time (300 decoded samples played as 250 of its own) before a
    # gap: what it played there is not compared, the rest is, and the gap after it is found on
    # the speaker's tick (230 samples after the stretch).
    scaling = ac.TapChannel(3)
    scaling.add({"event": "drain", "samples": tick, "sample": 2 * tick})
    scaling.add({"event": "time_scale", "samples": 300, "played": 250, "sample": 5 * tick})
    out, scaled = scaling.played_scaled(dec)
    at = 4 * tick
    check(failures, (out.size, scaled) == (dec.size - tick - 300, [(at, 250)]),
          "time_scale read wrongly: %d samples, %s" % (out.size, scaled))
    played = np.concatenate([out[:at], np.full(250, 99, np.int16), out[at:at + 230],
                             np.zeros(2 * tick, np.int16), out[at + 230:], silence])
    changed = played.copy()
    changed[at + 250 + 230 + 3 * tick] += 1
    for name, speaker, want in (("scaled", played, [(at + 230, 2 * tick)]),
                                ("scaled, a changed sample after it", changed, None)):
        got, why = ac.speaker_with_gaps(speaker, out, tick, scaled=scaled)
        check(failures, got == want, "speaker_with_gaps, %s: %s, want %s (%s)"
              % (name, got, want, why))


def check_judge_concealed(failures):
    """A packet that playout passed over after a dry stretch (stale after a burst) is missing
    from what was heard and from the wire decoding: the rest is still held against the clip at
    its own place, and a recording that is off the clip after it still fails."""
    import types
    import e2e_call
    spp, packets = 320, 100
    rng = np.random.default_rng(7)
    clip = (rng.normal(0, 3000, spp * packets)).astype(np.int16)
    offline = clip + rng.integers(-30, 30, clip.size).astype(np.int16)
    tap = ac.TapChannel(0)
    for ev in ({"event": "playout_begins", "seq": 1000, "skipped": 0, "filled_packets": 0,
                "sample": 0},
               {"event": "playout_underrun", "sample": 50 * spp},
               {"event": "playout_begins", "seq": 1051, "skipped": 1, "filled_packets": 3,
                "sample": 53 * spp}):
        tap.add(ev)
    heard = np.concatenate([offline[:50 * spp], offline[51 * spp:]])
    side = types.SimpleNamespace(
        tap=tap, last_seq=1000 + packets - 1, played=packets - 1, rate=16000,
        call=types.SimpleNamespace(row={"ptime": 20}), seqs=list(range(1000, 1000 + packets)),
        first=0, wire_decoded=heard, clip_pcm=clip, offline=offline, recording=heard)
    side.timeline = types.MethodType(e2e_call.AudioSide.timeline, side)
    ok, why = e2e_call.judge_concealed(side, True)
    check(failures, ok, "judge_concealed fails a call whose playout passed a packet over: %s"
          % why)
    side.recording = np.concatenate([heard[:60 * spp], heard[60 * spp + 40:]])
    ok, why = e2e_call.judge_concealed(side, False)
    check(failures, not ok, "judge_concealed passes a recording off the clip: %s" % why)


def main():
    if os.environ.get("NUV_EMULATED"):
        return 77
    codec_ref = sys.argv[1]
    failures, report = [], []
    with tempfile.TemporaryDirectory(prefix="e2e_codec_tools") as tmp:
        clip = check_clips(tmp, failures)
        # The codecs side by side: each codec_ref run is mostly the sanitizer's start and exit.
        with ThreadPoolExecutor(max_workers=3) as pool:
            done = list(pool.map(lambda row: check_codec(
                codec_ref, tmp, clip[ac.CODEC_RATES[row[0]]], row, failures, report), CODECS))
        results = {(row[0], row[1]): d for row, d in zip(CODECS, done)}
        # Both AMR payload forms carry the same frames.
        for codec in ("AMR", "AMR-WB"):
            check(failures, np.array_equal(results[(codec, ())][0], results[(codec, OA)][0]),
                  "%s: the payload forms decode differently" % codec)
        decoded, own = results[("G722", ())]
        check_audio_check(tmp, clip[16000], decoded, own, failures)
    check_judge_concealed(failures)
    print("\n".join(sorted(report)))
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

// What a test of a call leg uses beside the peer: the SRTP keys of both ends, and the check of
// what the speaker played against the signal that should have reached it.
#ifndef TESTS_AUDIO_SERVICE_PEER_CALL_LEG_H
#define TESTS_AUDIO_SERVICE_PEER_CALL_LEG_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio_peer.h"
#include "mma_records.h"
#include "zev_audio.h"

namespace audiopeer {

// The service's SRTP record of one direction, for a key the peer also uses.
inline tagMMASRTPPARAMS SrtpParams(const SrtpSetup &s)
{
    tagMMASRTPPARAMS p;
    memset(&p, 0, sizeof(p));
    p.uiCipherType = 1;
    p.uiKeyLen = 30;
    p.uiAuthType = 3;
    p.uiAuthKeyLen = 20;
    p.uiAuthTagLen = s.uiTagLen;
    p.uiSecServices = 3;
    memcpy(p.aucKey, s.aucKey, 30);
    p.iMkiLen = static_cast<int32_t>(s.uiMkiLen);
    p.iMkiValue = s.ucMkiValue;
    return p;
}

// A key made from `seed`, with its tag length and MKI length (MKI value 0x20 + length).
inline SrtpSetup KeyOf(uint8_t seed, uint32_t tag, uint32_t mkiLen)
{
    SrtpSetup s;
    for (int i = 0; i < 30; ++i) {
        s.aucKey[i] = static_cast<uint8_t>(seed + i * 11);
    }
    s.uiTagLen = tag;
    s.uiMkiLen = mkiLen;
    s.ucMkiValue = static_cast<uint8_t>(mkiLen == 0 ? 0 : 0x20 + mkiLen);
    return s;
}

// Frames the engine conceals while its playout waits for the first packet.
inline constexpr uint32_t kStartConcealment = 6;

// The first offset from `from` on where `part` matches `whole` at `minDb` or better (the SNR
// over `part`); -1 when there is none.
inline long FirstMatch(const Pcm &whole, const Pcm &part, long from, double minDb)
{
    double signal = 0;
    for (int16_t s : part) {
        signal += static_cast<double>(s) * s;
    }
    const double limit = signal / std::pow(10.0, minDb / 10);
    for (size_t off = static_cast<size_t>(from); off + part.size() <= whole.size(); ++off) {
        double noise = 0;
        for (size_t i = 0; i < part.size() && noise <= limit; ++i) {
            const double d = static_cast<double>(whole[off + i]) - part[i];
            noise += d * d;
        }
        if (noise <= limit) {
            return static_cast<long>(off);
        }
    }
    return -1;
}

// `middle` (half a second) found in the speaker's output, given the receiving channel's
// statistics: exactly when playout concealed no more than its start and dropped no packet and no
// audio, else piece by piece at 40 dB or better.
inline void ExpectSpeakerHolds(const Pcm &speaker, const Pcm &middle,
                               const _ZEV_CHANNEL_STATISTICS_STRU &stats)
{
    const uint32_t concealed = stats.uiConcealedFrames;
    const uint32_t discarded = stats.uiPacketsDiscarded;
    // A tick of audio the playout dropped to bring its delay back (a loaded machine delayed
    // packets, and playout then held more than it needs) is a jump in the speaker's output.
    const uint32_t drained = stats.uiDrainedMs / 10;
    Alignment a = Align(speaker, middle);
    printf(
        "speaker: offset %ld, exact %d, %u frames concealed, %u packets dropped, %u ticks "
        "drained\n",
        a.offset, a.exact ? 1 : 0, concealed, discarded, drained);
    if (concealed <= kStartConcealment && discarded == 0 && drained == 0) {
        EXPECT_TRUE(a.exact);
        return;
    }
    // Concealment after the first packet (a loaded machine delays packets past the buffer, and
    // each such packet then arrives too late and is dropped) sets the decoder apart from
    // spandsp's for a while: each 50 ms piece is then looked for on its own. The pieces found
    // come in order, and those missing are the disturbances' doing: each concealed frame or
    // dropped packet spoils the piece it falls in and, while the decoder's state comes back,
    // at most the two after it. How many frames a loaded machine conceals is its own; the
    // playout never loses its place nor plays anything but the peer's audio.
    // Each piece is looked for from just after the one found before it, at the first place it
    // matches at 40 dB or better: a periodic signal matches a piece a period away as well, and
    // the first match after the last piece is the one in order. A piece played out of its
    // place is then not found.
    const uint32_t disturbed =
        (concealed > kStartConcealment ? concealed - kStartConcealment : 0) + discarded + drained;
    int good = 0;
    long last = -1;
    for (size_t at = 0; at + 800 <= middle.size(); at += 800) {
        Pcm piece(middle.begin() + static_cast<long>(at),
                  middle.begin() + static_cast<long>(at + 800));
        const long found = FirstMatch(speaker, piece, last + 1, 40.0);
        if (found < 0) {
            continue;
        }
        ++good;
        last = found;
    }
    const int pieces = static_cast<int>(middle.size() / 800);
    printf("speaker: %d of %d pieces at 40 dB or better in order, %u disturbances\n", good, pieces,
           disturbed);
    EXPECT_GE(good, 1) << "no piece of the peer's audio was played";
    EXPECT_LE(static_cast<uint32_t>(pieces - good), 3 * disturbed);
}

// The microphone file at `micPath` through spandsp's G.722 both ways: its half second from 0.2 s
// on found in `speaker` as ExpectSpeakerHolds judges it.
inline void ExpectSpeakerHoldsMicG722(const Pcm &speaker, const std::string &micPath,
                                      const _ZEV_CHANNEL_STATISTICS_STRU &stats)
{
    Pcm mic;
    ASSERT_TRUE(ReadWav(micPath, &mic));
    const Pcm back = G722Decode(G722Encode(mic));
    ASSERT_GE(back.size(), 3200u + 8000u);
    ExpectSpeakerHolds(speaker, Pcm(back.begin() + 3200, back.begin() + 3200 + 8000), stats);
}

// Points the audio stand-in at a test's microphone and speaker files, and its taps at `taps`
// unless empty; ForgetStandInFiles takes all three back.
inline void UseStandInFiles(const std::string &mic, const std::string &speaker,
                            const std::string &taps = std::string())
{
    setenv("ZEV_AUDIO_MIC", mic.c_str(), 1);
    setenv("ZEV_AUDIO_SPEAKER", speaker.c_str(), 1);
    if (!taps.empty()) {
        setenv("ZEV_AUDIO_TAP_DIR", taps.c_str(), 1);
    }
}

inline void ForgetStandInFiles()
{
    for (const char *v : {"ZEV_AUDIO_MIC", "ZEV_AUDIO_SPEAKER", "ZEV_AUDIO_TAP_DIR"}) {
        unsetenv(v);
    }
}

}  // namespace audiopeer

#endif

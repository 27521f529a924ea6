// What a test of a call leg uses beside the peer: the SRTP keys of both ends, and the check of
// what the speaker played against the signal that should have reached it.
#ifndef TESTS_AUDIO_SERVICE_PEER_CALL_LEG_H
#define TESTS_AUDIO_SERVICE_PEER_CALL_LEG_H

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// The half second of the far end's decoded stream (at the decoder's rate, 16 kHz) that a call
// leg's speaker is held against: from 0.2 s on, past the playout's start.
inline constexpr size_t kMiddleFrom = 3200;
inline constexpr size_t kMiddleLength = 8000;

// What the receiving channel's tap log ("ch<N>_events.jsonl" in the stand-in's tap folder) says
// of its first playout: where the stream began in the decoder's output, and each disturbance at
// its sample there: a packet concealed, a dry buffer (its underrun, and the frames filled until
// playout began again), packets passed over at a start, audio dropped, scaled in time or silence
// passed or lengthened to bring the delay to its target. Each weighs the frames, packets or ticks
// it spoiled (at least 1), and moves the audio after it by the samples it dropped, scaled away or
// added (kMovedAny: a concealment, a skip or a dry stretch, by however much).
struct PlayoutLog {
    static constexpr long kMovedAny = -1;
    struct Disturbance {
        long lSample;
        uint32_t uiWeight;
        std::string what;
        long lMoved;
    };
    bool bBegan = false;
    long lBegin = 0;              // the decoder's sample of the stream's first
    uint32_t uiStartSkipped = 0;  // packets passed over, never decoded, at the first start: the
                                  // first disturbance when there are any
    std::vector<Disturbance> disturbances;
    std::string error;  // why the log could not be read
};

// A number field of a tap log line ("\"key\":N"); `fallback` when it has none.
inline long TapField(const std::string &line, const char *key, long fallback = 0)
{
    const std::string tag = std::string("\"") + key + "\":";
    const size_t at = line.find(tag);
    return at == std::string::npos ? fallback
                                   : std::strtol(line.c_str() + at + tag.size(), nullptr, 10);
}

// A channel's tap log, read up to the deletion of the channel after its first playout began (a
// channel made again under the same number appends its own life).
inline PlayoutLog ReadPlayoutLogFile(const std::string &path)
{
    PlayoutLog log;
    std::ifstream in(path);
    const long tick = 160;  // 10 ms at 16 kHz
    for (std::string line; std::getline(in, line);) {
        const auto is = [&](const char *event) {
            return line.find(std::string("\"event\":\"") + event + "\"") != std::string::npos;
        };
        const long at = TapField(line, "sample");
        const auto add = [&](long weight, long moved = PlayoutLog::kMovedAny) {
            log.disturbances.push_back(
                {at, static_cast<uint32_t>(std::max(1L, weight)), line, moved});
        };
        if (is("delete") && log.bBegan) {
            break;
        }
        if (is("playout_begins")) {
            const long skipped = TapField(line, "skipped");
            if (!log.bBegan) {
                log.bBegan = true;
                log.lBegin = at;
                if (skipped > 0) {  // the decoder starts later in the stream than its first packet
                    log.uiStartSkipped = static_cast<uint32_t>(skipped);
                    add(skipped);
                }
            } else {
                add(std::max(TapField(line, "filled_frames"), skipped));
            }
        } else if (!log.bBegan) {
            continue;
        } else if (is("conceal")) {
            add(TapField(line, "frames"));
        } else if (is("drain")) {
            add(TapField(line, "samples") / tick, TapField(line, "samples"));
        } else if (is("time_scale")) {
            const long samples = TapField(line, "samples");
            add(samples / tick, std::labs(TapField(line, "played") - samples));
        } else if (is("silence_passed") || is("silence_lengthened")) {
            add(1, TapField(line, "ms") * tick / 10);
        } else if (is("playout_underrun")) {
            add(1);
        }
    }
    return log;
}

// The tap log of `channel` in the tap folder, or with -1 that of the one channel whose playout
// began.
inline PlayoutLog ReadPlayoutLog(const std::string &tapDir, int32_t channel)
{
    const std::string tail = "_events.jsonl";
    std::vector<PlayoutLog> played;
    if (channel >= 0) {
        played.push_back(ReadPlayoutLogFile(tapDir + "/ch" + std::to_string(channel) + tail));
    } else if (DIR *d = opendir(tapDir.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.rfind("ch", 0) == 0 && name.size() > tail.size() &&
                name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
                PlayoutLog log = ReadPlayoutLogFile(tapDir + "/" + name);
                if (log.bBegan) {
                    played.push_back(std::move(log));
                }
            }
        }
        closedir(d);
    }
    if (played.size() != 1 || !played[0].bBegan) {
        PlayoutLog none;
        none.error = "no one channel's tap log in " + tapDir + " shows a playout";
        return none;
    }
    return played[0];
}

// The offset from `from` to `to` nearest to `near` where `part` matches `whole` at `minDb` or
// better (the SNR over `part`); -1 when there is none.
inline long NearestMatch(const Pcm &whole, const Pcm &part, long from, long to, long near,
                         double minDb)
{
    double signal = 0;
    for (int16_t s : part) {
        signal += static_cast<double>(s) * s;
    }
    const double limit = signal / std::pow(10.0, minDb / 10);
    const auto matches = [&](long off) {
        double noise = 0;
        for (size_t i = 0; i < part.size() && noise <= limit; ++i) {
            const double d = static_cast<double>(whole[static_cast<size_t>(off) + i]) - part[i];
            noise += d * d;
        }
        return noise <= limit;
    };
    const long last =
        std::min(to, static_cast<long>(whole.size()) - static_cast<long>(part.size()));
    if (last < from) {
        return -1;
    }
    near = std::min(std::max(near, from), last);
    for (long d = 0; near - d >= from || near + d <= last; ++d) {
        if (near + d <= last && matches(near + d)) {
            return near + d;
        }
        if (d > 0 && near - d >= from && matches(near - d)) {
            return near - d;
        }
    }
    return -1;
}

// The far end's decoded stream (`decoded`, what an outside decoder makes of the packets sent)
// as the speaker played it, judged by its middle half second and the receiving channel's tap
// log `log`: exactly when playout went undisturbed from the stream's start to the middle's end,
// else piece by piece at 40 dB or better. A loaded machine may conceal or drop anywhere in the
// call, the start included; the tap log says where, so that a disturbance after the middle
// leaves it exact and one before it is never taken for the start's.
inline void ExpectSpeakerHoldsLog(const Pcm &speaker, const Pcm &decoded, const PlayoutLog &log)
{
    ASSERT_GE(decoded.size(), kMiddleFrom + kMiddleLength);
    const Pcm middle(decoded.begin() + static_cast<long>(kMiddleFrom),
                     decoded.begin() + static_cast<long>(kMiddleFrom + kMiddleLength));
    ASSERT_TRUE(log.error.empty()) << log.error;
    const long end = log.lBegin + static_cast<long>(kMiddleFrom + kMiddleLength);
    uint32_t before = 0, disturbed = 0;
    long moved = 0;  // how far the disturbances moved the audio, all told
    for (const PlayoutLog::Disturbance &d : log.disturbances) {
        before += d.lSample < end ? 1 : 0;
        disturbed += d.uiWeight;
        moved = moved < 0 || d.lMoved < 0 ? PlayoutLog::kMovedAny : moved + d.lMoved;
    }
    Alignment a = Align(speaker, middle);
    printf(
        "speaker: offset %ld, exact %d; the stream began at the decoder's sample %ld, %zu "
        "disturbances after it, %u before the middle's end\n",
        a.offset, a.exact ? 1 : 0, log.lBegin, log.disturbances.size(), before);
    for (const PlayoutLog::Disturbance &d : log.disturbances) {
        printf("  %s\n", d.what.c_str());
    }
    if (before == 0) {
        EXPECT_TRUE(a.exact) << "the speaker did not play the far end's audio as decoded";
        return;
    }
    // A disturbance sets the decoder apart from the outside one for a while: each 50 ms piece
    // is then looked for on its own. The pieces found come in order, and those missing are the
    // disturbances' doing: each concealed frame, dropped tick or re-buffer spoils the piece it
    // falls in and, while the decoder's state comes back, at most the two after it. The playout
    // never loses its place nor plays anything but the peer's audio.
    // Each piece is looked for from just after the one found before it, at the match of 40 dB or
    // better nearest to where it lies if nothing moved the audio since that one, and no farther
    // from there than the disturbances moved it (the first piece at its first match): a periodic
    // signal matches a piece a period away as well, and a piece a disturbance spoiled must not be
    // taken for a copy far ahead, which would leave every piece after it unfound. A piece played
    // out of its place is then not found.
    int good = 0;
    long last = -1;
    size_t lastAt = 0;
    for (size_t at = 0; at + 800 <= middle.size(); at += 800) {
        Pcm piece(middle.begin() + static_cast<long>(at),
                  middle.begin() + static_cast<long>(at + 800));
        const long near = last < 0 ? 0 : last + static_cast<long>(at - lastAt);
        const long reach = last < 0 || moved < 0 ? LONG_MAX / 2 : moved;
        const long found = NearestMatch(speaker, piece, std::max(last + 1, near - reach),
                                        near + reach, near, 40.0);
        if (found < 0) {
            continue;
        }
        ++good;
        last = found;
        lastAt = at;
    }
    const int pieces = static_cast<int>(middle.size() / 800);
    printf("speaker: %d of %d pieces at 40 dB or better in order, disturbances weighing %u\n", good,
           pieces, disturbed);
    EXPECT_GE(good, 1) << "no piece of the peer's audio was played";
    EXPECT_LE(static_cast<uint32_t>(pieces - good), 3 * disturbed);
}

// As above with the tap log of `channel` in `tapDir` (with -1, the one whose playout began).
inline void ExpectSpeakerHolds(const Pcm &speaker, const Pcm &decoded, const std::string &tapDir,
                               int32_t channel = -1)
{
    ExpectSpeakerHoldsLog(speaker, decoded, ReadPlayoutLog(tapDir, channel));
}

// As above for a codec whose decoder remembers far longer than three pieces (AMR-WB's pitch
// and gain predictors, G.722's pole predictor, on a steady signal): a decoder that began some
// packets into the stream would not come back to the outside one's output within the middle.
// `decodeFrom(k)` gives the outside decoder's output of the stream from its packet k on, begun where the playout began:
// the packets passed over at the start then disturb nothing, and the speaker is held exactly
// unless something else happened.
inline void ExpectSpeakerHolds(const Pcm &speaker, const std::function<Pcm(uint32_t)> &decodeFrom,
                               const std::string &tapDir, int32_t channel = -1)
{
    PlayoutLog log = ReadPlayoutLog(tapDir, channel);
    if (log.uiStartSkipped > 0) {
        log.disturbances.erase(log.disturbances.begin());
    }
    ExpectSpeakerHoldsLog(speaker, decodeFrom(log.uiStartSkipped), log);
}

// A G.722 stream of 20 ms packets (`codes`, end to end) as spandsp decodes it from the packet
// the playout began with, as ExpectSpeakerHolds judges it in `speaker`.
inline void ExpectSpeakerHoldsG722(const Pcm &speaker, const std::vector<uint8_t> &codes,
                                   const std::string &tapDir, int32_t channel = -1)
{
    const size_t packetBytes = 160;
    ExpectSpeakerHolds(
        speaker,
        [&](uint32_t first) {
            const size_t from = std::min(codes.size(), size_t{first} * packetBytes);
            return G722Decode(
                std::vector<uint8_t>(codes.begin() + static_cast<long>(from), codes.end()));
        },
        tapDir, channel);
}

// As above for the G.722 payloads a far end sent, one a packet.
inline void ExpectSpeakerHoldsG722(const Pcm &speaker,
                                   const std::vector<std::vector<uint8_t>> &packets,
                                   const std::string &tapDir, int32_t channel = -1)
{
    std::vector<uint8_t> codes;
    for (const std::vector<uint8_t> &p : packets) {
        codes.insert(codes.end(), p.begin(), p.end());
    }
    ExpectSpeakerHoldsG722(speaker, codes, tapDir, channel);
}

// The microphone file at `micPath` through spandsp's G.722 both ways, as ExpectSpeakerHolds
// judges it in `speaker`.
inline void ExpectSpeakerHoldsMicG722(const Pcm &speaker, const std::string &micPath,
                                      const std::string &tapDir, int32_t channel = -1)
{
    Pcm mic;
    ASSERT_TRUE(ReadWav(micPath, &mic));
    ExpectSpeakerHoldsG722(speaker, G722Encode(mic), tapDir, channel);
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

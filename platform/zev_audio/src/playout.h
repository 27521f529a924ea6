// Playout of a channel's received stream (playout.cpp): when to start, what to decode, conceal or
// fill next, how much delay to keep and how the buffer shrinks back once the path is calm.
#ifndef ZEV_AUDIO_PLAYOUT_H
#define ZEV_AUDIO_PLAYOUT_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace zev {

struct Engine;
struct Channel;

// The least delay playout keeps; it grows with the spread of the packets' arrival.
constexpr uint32_t kDefaultDelayMs = 60;

struct Playout {
    enum class State {
        kIdle,       // nothing decoded yet: the channel plays nothing
        kBuffering,  // waiting for the next packet to have waited its delay; the decoder fills
        kPlaying,    // taking packets in order from the jitter buffer's cursor
    };
    State state = State::kIdle;
    uint32_t uiPlayTs = 0;  // RTP time of the next sample the decoder gives (kPlaying)
    // The last frame decoded was speech: a gap after it is concealed, after a SID frame the
    // codec's comfort noise goes on.
    bool bTalking = true;
    uint32_t uiFilledPackets = 0;  // loss-path packets since buffering began
    uint32_t uiFilledFrames = 0;
    // Samples the decoder gave that left the channel, played or dropped: the decoder tap's
    // position, which the tap log's playout events name.
    uint64_t ulGiven = 0;

    // Arrival of the last second's packets: engine time and transit (arrival on the RTP clock
    // less the RTP time, modulo 2^32).
    struct Arrival {
        uint64_t us;
        uint32_t transit;
    };
    std::array<Arrival, 256> arrivals{};
    size_t uiArrivalHead = 0, uiArrivalCount = 0;
    uint32_t uiTargetMs = kDefaultDelayMs;

    // Shrinking: the least delay of the current 200 ms window, and the audio still to drop.
    uint32_t uiWindowMinMs = UINT32_MAX;
    uint32_t uiWindowTicks = 0;
    uint32_t uiDrainMs = 0;
};

// A packet of the stream's audio arrived with RTP time ts: the spread of the arrivals sets the
// delay playout keeps.
void NoteArrival(Engine &e, Channel &ch, uint32_t ts);
// The stream starts over (another source, a new sequence, another decoder): nothing held is
// played; with `fresh` the decoder is new and playout waits for its first packet.
void RestartPlayout(Channel &ch, bool fresh);
// Makes the channel's next tick of audio (need samples at the decoder's rate) the first in
// ch.playFifo after *pDropped samples to drop (0, or a tick's while the delay comes back down);
// false while it has nothing to play.
bool PlayoutTick(Engine &e, Channel &ch, size_t need, size_t *pDropped);
// The delay playout aims at, and the audio it holds (buffer and decoded samples), in ms.
uint32_t TargetDelayMs(const Channel &ch);
uint32_t BufferedMs(const Channel &ch);
// The decoder's packet time (20 ms without a decoder).
int32_t PacketMs(const Channel &ch);

}  // namespace zev

#endif

// The far end of an audio call leg for the audio service tests: a UDP socket pair on its own
// address, G.722 RTP from spandsp, optional SRTP through libsrtp2, and the packets that
// arrive, stamped and (when protected) unprotected.
#ifndef TESTS_AUDIO_SERVICE_PEER_AUDIO_PEER_H
#define TESTS_AUDIO_SERVICE_PEER_AUDIO_PEER_H

#include <netinet/in.h>
#include <srtp2/srtp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audiopeer {

struct Session;

using Pcm = std::vector<int16_t>;

// One datagram that reached the peer.
struct Arrival {
    bool bRtcp;
    std::vector<uint8_t> data;   // as it came
    std::vector<uint8_t> clear;  // unprotected (the same without SRTP); empty when refused
    std::chrono::steady_clock::time_point at;
};

// SRTP of one direction: AES-CM-128 with HMAC-SHA1 and the given tag, an MKI of mkiLen bytes
// (0 none) carrying mkiValue.
struct SrtpSetup {
    uint8_t aucKey[30];
    uint32_t uiTagLen;  // 10 or 4
    uint32_t uiMkiLen;
    uint8_t ucMkiValue;
};

class Peer {
public:
    // Binds addr:port (RTP) and addr:port + 1 (RTCP) and starts listening.
    Peer(const char *addr, uint16_t port);
    ~Peer();
    bool Ok() const { return rtp_ >= 0 && rtcp_ >= 0; }

    // Where the peer sends: the service's address and RTP port (RTCP on port + 1).
    void Target(const char *addr, uint16_t port);
    // Protects what it sends / unprotects what it receives from now on.
    bool ProtectSend(const SrtpSetup &setup, uint32_t uiSsrc);
    bool UnprotectRecv(const SrtpSetup &setup);

    // Sends a raw datagram from the RTP (or RTCP) socket.
    void SendRaw(const std::vector<uint8_t> &data, bool bRtcp);
    // Sends `pcm` (16 kHz) as G.722 RTP, type `pt`, 20 ms packets paced 20 ms apart, SSRC
    // uiSsrc; returns the payloads in order (withheld ones too). After SwitchToPcma the same
    // call sends PCMA (every other sample, type 8) instead.
    std::vector<std::vector<uint8_t>> SendG722(const Pcm &pcm, uint8_t pt, uint32_t uiSsrc);
    void SwitchToPcma() { pcma_ = true; }
    // Sends each payload as one RTP packet of type `pt`, paced 20 ms apart, time stamps
    // uiTsStep apart.
    void SendPayloads(const std::vector<std::vector<uint8_t>> &payloads, uint8_t pt,
                      uint32_t uiSsrc, uint32_t uiTsStep);
    // Withholds every `every`-th packet from now on (0: none); its sequence number is used up.
    void Withhold(uint32_t every) { withhold_ = every; }
    uint32_t Withheld() const { return withheld_; }
    // A receiver report on uiSsrcOf from uiSsrc; a sender report with the same block.
    void SendReceiverReport(uint32_t uiSsrc, uint32_t uiSsrcOf);
    void SendSenderReport(uint32_t uiSsrc, uint32_t uiSsrcOf);
    // Writes the unprotected RTP payloads that arrived, one after another, and their G.722
    // decoding as a 16 kHz WAV.
    void WriteReceived(const std::string &payloadPath, const std::string &wavPath);

    std::vector<Arrival> Arrivals();
    // The arrivals so far, which the peer then forgets.
    std::vector<Arrival> TakeArrivals();
    // text2pcap input of the RTP (or RTCP) arrivals, as they came or unprotected, each stamped
    // "HH:MM:SS.uuuuuu" from the first arrival (text2pcap -t "%H:%M:%S.").
    std::string Text2pcapInput(bool bRtcp, bool bClear);
    // Waits at most `ms` for `count` RTP (or RTCP) arrivals.
    bool WaitFor(size_t count, bool bRtcp, int ms);
    void Clear();

private:
    void Run();

    int rtp_ = -1;
    int rtcp_ = -1;
    sockaddr_in target_ = {};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Arrival> arrivals_;
    std::vector<std::unique_ptr<Session>> keys_;  // what the sessions point into
    srtp_t tx_ = nullptr;
    srtp_t rx_ = nullptr;
    uint32_t txMkiLen_ = 0;
    uint32_t rxMkiLen_ = 0;
    uint16_t seq_ = 1000;
    uint32_t ts_ = 5000;
    bool pcma_ = false;
    uint32_t withhold_ = 0;
    uint32_t withheld_ = 0;
    uint32_t sent_ = 0;  // packets sent or withheld
};

// libsrtp2 receiving SRTP and SRTCP under one setup, apart from a peer's sockets: the one receive
// context of a far end that takes a stream at more than one address (a far end that moves).
class SrtpReceiver {
public:
    explicit SrtpReceiver(const SrtpSetup &setup);
    ~SrtpReceiver();
    SrtpReceiver(const SrtpReceiver &) = delete;
    SrtpReceiver &operator=(const SrtpReceiver &) = delete;
    // Unprotects `pkt` into `clear`; false when libsrtp2 refuses it (a wrong key or tag, or an
    // index it took before).
    bool Unprotect(const std::vector<uint8_t> &pkt, bool bRtcp, std::vector<uint8_t> *clear);

private:
    std::unique_ptr<Session> keys_;  // what the session points into
    srtp_t session_ = nullptr;
    uint32_t mkiLen_ = 0;
};

// A UDP socket bound to addr:port, or -1.
int BindUdp(const char *addr, uint16_t port);

// spandsp's G.722 at 64 kbit/s over a whole signal.
std::vector<uint8_t> G722Encode(const Pcm &pcm);
Pcm G722Decode(const std::vector<uint8_t> &codes);
// spandsp's A-law of every other sample (16 kHz in, 8 kHz coded).
std::vector<uint8_t> PcmaEncode(const Pcm &pcm);

// A test signal: two tones at 16 kHz, `ms` long.
Pcm Tones(int ms);
// A sine of `hz` at 16 kHz, `ms` long.
Pcm Sine(double hz, int ms);
void WriteWav(const std::string &path, const Pcm &pcm, int rate);
bool ReadWav(const std::string &path, Pcm *pcm);

// The offset of `part` in `whole` where the two agree best, and the SNR there in dB over
// `part`'s length (inf for an exact match).
struct Alignment {
    long offset;
    double snrDb;
    bool exact;
};
Alignment Align(const Pcm &whole, const Pcm &part);

}  // namespace audiopeer

#endif

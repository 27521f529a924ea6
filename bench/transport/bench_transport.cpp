// The socket pair's send and receive beside bare sendto/recvfrom on the same sockets: one
// 200-byte datagram from the video RTP socket to itself and back out of its queue per round.
// The machine is shared, so the two run interleaved in blocks within one benchmark and the
// counters give each one's time per round and their ratio. Target: the pair's calls (in-flight
// counting included) add under 5 %.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>

#include "rtc_media_socket.h"

namespace {

constexpr size_t kPacket = 200;
constexpr int kBlock = 200;

// The video pair on loopback, sending to its own RTP socket.
struct LoopbackPair {
    LoopbackPair()
    {
        unsigned short port = 41000;
        if (RtcMediaCreateSocket(RTC_MEDIA_VIDEO_RTP, "127.0.0.1", 0, &port) != 0) {
            abort();
        }
        RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, "127.0.0.1", port);
    }
    ~LoopbackPair() { RtcMediaCloseSocket(RTC_MEDIA_VIDEO_RTP); }
};

bool PairRound(char *out, char *in)
{
    int sent = RtcMediaSendTo(RTC_MEDIA_VIDEO_RTP, out, kPacket);
    sockaddr_in from;
    socklen_t len = sizeof(from);
    int got =
        RtcMediaRecvfrom(RTC_MEDIA_VIDEO_RTP, in, 1500, reinterpret_cast<sockaddr *>(&from), &len);
    return sent == static_cast<int>(kPacket) && got == static_cast<int>(kPacket);
}

bool BareRound(int fd, const sockaddr_in &to, char *out, char *in)
{
    ssize_t sent = sendto(fd, out, kPacket, 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to));
    sockaddr_in from;
    socklen_t len = sizeof(from);
    ssize_t got = recvfrom(fd, in, 1500, 0, reinterpret_cast<sockaddr *>(&from), &len);
    return sent == static_cast<ssize_t>(kPacket) && got == static_cast<ssize_t>(kPacket);
}

template <typename F>
double TimeBlock(F round)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; i++) {
        if (!round()) {
            return -1;
        }
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_PairBesideBareSendRecv(benchmark::State &state)
{
    LoopbackPair pair;
    const int fd = g_rtcVideoSocket.iRtpSocket;
    const sockaddr_in to = g_rtcVideoSocket.stRemoteRtp;
    char out[kPacket] = {};
    char in[1500];
    double pairNs = 0;
    double bareNs = 0;
    bool pairFirst = true;
    for (auto _ : state) {
        double p = 0;
        double b = 0;
        if (pairFirst) {
            p = TimeBlock([&] { return PairRound(out, in); });
            b = TimeBlock([&] { return BareRound(fd, to, out, in); });
        } else {
            b = TimeBlock([&] { return BareRound(fd, to, out, in); });
            p = TimeBlock([&] { return PairRound(out, in); });
        }
        if (p < 0 || b < 0) {
            state.SkipWithError("datagram lost");
            break;
        }
        pairFirst = !pairFirst;
        pairNs += p;
        bareNs += b;
    }
    double rounds = static_cast<double>(state.iterations()) * kBlock;
    state.counters["pair_ns"] = pairNs / rounds;
    state.counters["bare_ns"] = bareNs / rounds;
    state.counters["pair/bare"] = pairNs / bareNs;
}
BENCHMARK(BM_PairBesideBareSendRecv)->MinTime(2)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// The transport code beside what it wraps. The machine is shared, so each pair of ours and
// theirs runs interleaved in blocks within one benchmark, and the counters give each one's time
// per round and their ratio.
// - The socket pair's send and receive beside bare sendto/recvfrom on the same sockets (one
//   200-byte datagram from the video RTP socket to itself and back out of its queue per round).
//   Target: under 5 % added, in-flight counting included.
// - Protect and unprotect of 1200-byte RTP packets through the SRTP table beside bare libsrtp2
//   calls on the same packets and an equal session. Target: under 10 % added.
// - Splitting a three-stream compound and merging three tracks: compounds per second.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>

#include <srtp2/crypto_types.h>
#include <string.h>

#include <vector>

#include "bench_srtp.h"
#include "rtc_media_socket.h"
#include "zev_rtcp.h"
#include "zev_svc_srtp.h"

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
double TimeBlock(F round, int block = kBlock)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < block; i++) {
        if (!round()) {
            return -1;
        }
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

// Times `block` rounds of ours and of theirs in turn, the order alternating, and reports each
// one's time per round and their ratio under the given names.
template <typename Ours, typename Theirs>
void Interleave(benchmark::State &state, int block, Ours ours, Theirs theirs, const char *oursName,
                const char *theirsName, const char *ratioName)
{
    double oursNs = 0;
    double theirsNs = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double o = 0;
        double t = 0;
        if (oursFirst) {
            o = TimeBlock(ours, block);
            t = TimeBlock(theirs, block);
        } else {
            t = TimeBlock(theirs, block);
            o = TimeBlock(ours, block);
        }
        if (o < 0 || t < 0) {
            state.SkipWithError("a round failed");
            return;
        }
        oursFirst = !oursFirst;
        oursNs += o;
        theirsNs += t;
    }
    double rounds = static_cast<double>(state.iterations()) * block;
    state.counters[oursName] = oursNs / rounds;
    state.counters[theirsName] = theirsNs / rounds;
    state.counters[ratioName] = oursNs / theirsNs;
}

void BM_PairBesideBareSendRecv(benchmark::State &state)
{
    LoopbackPair pair;
    const int fd = g_rtcVideoSocket.iRtpSocket;
    const sockaddr_in to = g_rtcVideoSocket.stRemoteRtp;
    char out[kPacket] = {};
    char in[1500];
    Interleave(
        state, kBlock, [&] { return PairRound(out, in); },
        [&] { return BareRound(fd, to, out, in); }, "pair_ns", "bare_ns", "pair/bare");
}
BENCHMARK(BM_PairBesideBareSendRecv)->MinTime(2)->Repetitions(5)->ReportAggregatesOnly(true);

// SRTP: the table's send and receive slots beside two bare sessions keyed alike.
constexpr int kRtpLen = 1200;
constexpr int kSrtpBlock = 500;

void MakeRtp(uint8_t *pkt, uint32_t ssrc, uint16_t seq)
{
    memset(pkt, 0x5A, kRtpLen);
    pkt[0] = 0x80;
    pkt[1] = 96;
    pkt[2] = static_cast<uint8_t>(seq >> 8);
    pkt[3] = static_cast<uint8_t>(seq);
    pkt[8] = static_cast<uint8_t>(ssrc >> 24);
    pkt[9] = static_cast<uint8_t>(ssrc >> 16);
    pkt[10] = static_cast<uint8_t>(ssrc >> 8);
    pkt[11] = static_cast<uint8_t>(ssrc);
}

void BM_SrtpTableBesideLibsrtp(benchmark::State &state)
{
    ZEV_SvcSrtpInit();
    ZEV_SvcSrtpLockInit();
    _ZEV_V_SRTP_PARAMS p = BenchSrtpParams();
    ZEV_EnableSvcSrtp(&p, 1);
    ZEV_EnableSvcSrtp(&p, 0);
    srtp_t bareSend = BenchBareSrtpSession(p, ssrc_any_outbound);
    srtp_t bareRecv = BenchBareSrtpSession(p, ssrc_any_inbound);
    const uint32_t ours = 0x1111, theirs = 0x2222;
    uint16_t ourSeq = 0, bareSeq = 0;
    uint8_t pkt[2000];
    auto tableRound = [&] {
        MakeRtp(pkt, ours, ourSeq++);
        int len = kRtpLen;
        bool ok = ZEV_SrtpProtectById(ZEV_SrtpGetSend(ours), pkt, &len) == 0;
        return ok && ZEV_SrtpUnprotectById(ZEV_SrtpGetRecv(ours), pkt, &len) == 0;
    };
    auto bareRound = [&] {
        MakeRtp(pkt, theirs, bareSeq++);
        int len = kRtpLen;
        bool ok = srtp_protect(bareSend, pkt, &len) == srtp_err_status_ok;
        return ok && srtp_unprotect(bareRecv, pkt, &len) == srtp_err_status_ok;
    };
    Interleave(state, kSrtpBlock, tableRound, bareRound, "table_ns", "bare_ns", "table/bare");
    srtp_dealloc(bareSend);
    srtp_dealloc(bareRecv);
    ZEV_DisableSvcSrtp(1);
    ZEV_DisableSvcSrtp(0);
    ZEV_SvcSrtpLockUninit();
    ZEV_SvcSrtpUninit();
}
BENCHMARK(BM_SrtpTableBesideLibsrtp)->MinTime(2)->Repetitions(5)->ReportAggregatesOnly(true);

// RTCP: a compound of an SR with three report blocks, SDES, two NACKs, a FIR and a TMMBR.
std::vector<uint8_t> ThreeStreamCompound()
{
    std::vector<uint8_t> c = {0x83, 200, 0, 24, 0x11, 0x11, 0, 0};
    c.resize(28, 0x10);
    for (uint32_t ssrc : {0xA0000001u, 0xB0000002u, 0xC0000003u}) {
        const uint8_t block[24] = {static_cast<uint8_t>(ssrc >> 24),
                                   static_cast<uint8_t>(ssrc >> 16),
                                   static_cast<uint8_t>(ssrc >> 8), static_cast<uint8_t>(ssrc)};
        c.insert(c.end(), block, block + 24);
    }
    const uint8_t rest[] = {
        0x81, 202,  0, 3, 0x11, 0x11, 0, 0, 1,    4, 'p', 'e', 'e',  'r', 0, 0,  // SDES
        0x81, 205,  0, 3, 0x11, 0x11, 0, 0, 0xA0, 0, 0,   1,   0,    5,   0, 0,  // NACK A
        0x81, 205,  0, 3, 0x11, 0x11, 0, 0, 0xC0, 0, 0,   3,   0,    9,   0, 0,  // NACK C
        0x84, 206,  0, 4, 0x11, 0x11, 0, 0, 0,    0, 0,   0,   0xB0, 0,   0, 2,
        1,    0,    0, 0,  // FIR B
        0x83, 205,  0, 4, 0x11, 0x11, 0, 0, 0,    0, 0,   0,   0xC0, 0,   0, 3,
        0x0E, 0xBC, 0, 0};
    c.insert(c.end(), rest, rest + sizeof(rest));
    return c;
}

void BM_RtcpSplit(benchmark::State &state)
{
    const std::vector<uint8_t> c = ThreeStreamCompound();
    std::vector<_RTCP_PACKET> out(20);
    uint8_t count = 0;
    for (auto _ : state) {
        if (ZEV_ParseRtcpToSingleStream(c.data(), static_cast<uint32_t>(c.size()), out.data(),
                                        &count, 20) != 0 ||
            count != 3) {
            state.SkipWithError("split failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["compounds/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RtcpSplit);

void BM_RtcpMerge(benchmark::State &state)
{
    const std::vector<uint8_t> c = ThreeStreamCompound();
    std::vector<_RTCP_PACKET> tracks(20);
    uint8_t count = 0;
    ZEV_ParseRtcpToSingleStream(c.data(), static_cast<uint32_t>(c.size()), tracks.data(), &count,
                                20);
    uint8_t out[RTCP_PACKET_MAX];
    for (auto _ : state) {
        uint32_t len = 0;
        _RTCP_TMMBR_INFO table[RTCP_TMMBR_TABLE] = {};
        if (ZEV_ComposeOneTrackRtcp(tracks.data(), count, out, &len, 1400, table) == 0) {
            state.SkipWithError("merge failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.counters["compounds/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RtcpMerge);

}  // namespace

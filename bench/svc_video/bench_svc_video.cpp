// The RTP send path of an SVC up stream (find the stream, stamp the header extension, protect
// with SRTP, send to 127.0.0.2) beside bare libsrtp2 srtp_protect plus sendto of the same
// 1200-byte packets to the same far socket. Target: within 1.5 times the bare time per packet.
// The machine is shared, so ours and theirs run interleaved in blocks within one benchmark;
// the counters give each one's time per packet and their ratio.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <srtp2/crypto_types.h>
#include <srtp2/srtp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "bench_srtp.h"
#include "mmv_api.h"
#include "mmv_send.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "rtc_media_socket.h"

namespace {

constexpr uint32_t kRtpLen = 1200;
constexpr int kBlock = 500;
constexpr uint32_t kSsrc = 0x5EED0001;
constexpr uint32_t kBareSsrc = 0x5EED0002;
constexpr uint8_t kExtId = 3;

// A 1200-byte RTP packet with the engine's one-byte extension element of 12 data bytes.
void MakeRtp(uint8_t *pkt, uint32_t ssrc)
{
    memset(pkt, 0x5A, kRtpLen);
    const uint8_t head[] = {0x90, 96, 0, 0, 0, 0, 0, 0};
    memcpy(pkt, head, sizeof(head));
    for (int i = 0; i < 4; i++) {
        pkt[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    const uint8_t ext[] = {0xBE, 0xDE, 0, 4, static_cast<uint8_t>(kExtId << 4 | 11)};
    memcpy(pkt + 12, ext, sizeof(ext));
    memset(pkt + 17, 0, 15);
}

void SetSeq(uint8_t *pkt, uint16_t seq)
{
    pkt[2] = static_cast<uint8_t>(seq >> 8);
    pkt[3] = static_cast<uint8_t>(seq);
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

// The service started, an instance listed with one up stream, SRTP on for sending, the video
// pair on 127.0.0.1 pointed at a bound far socket on 127.0.0.2.
class Rig {
public:
    Rig()
    {
        tagMMVINITPARAMS init{};
        char path[4] = "";
        init.pszLogPath = path;
        if (MMVInit(&init) != 0) {
            abort();
        }
        far_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.2", &at.sin_addr);
        for (uint16_t port = 33000; port < 60000; port += 2) {
            at.sin_port = htons(port);
            if (bind(far_, reinterpret_cast<sockaddr *>(&at), sizeof(at)) == 0) {
                to_ = at;
                break;
            }
        }
        tagMMVPREOPENPARAMS pre{};
        snprintf(pre.acLocalIp, sizeof(pre.acLocalIp), "127.0.0.1");
        pre.usPort = 26000;
        pre.uiPortRange = 40;
        if (to_.sin_port == 0 || MMVPreOpen(&pre) != 0) {
            abort();
        }
        RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, "127.0.0.2", ntohs(to_.sin_port));
        mmv_ = static_cast<tagMMVINSTANCE *>(calloc(1, sizeof(tagMMVINSTANCE)));
        MmvDownStreamLockInit(mmv_);
        mmv_->uiRtpHdrExtId = kExtId;
        MmvUpSsrcSet(&mmv_->astSvcUpStream[0], kSsrc);
        MmvListAppend(mmv_);
        _ZEV_V_SRTP_PARAMS p = BenchSrtpParams();
        if (mmvEnableSvcSrtp(mmv_, &p, 1, 0) != 0) {
            abort();
        }
    }
    ~Rig()
    {
        mmvDisableSvcSrtp(mmv_, 1);
        MmvListUnlink(mmv_);
        MmvDownStreamLockDestroy(mmv_);
        free(mmv_);
        MMVPostClose();
        close(far_);
        MMVExit();
    }
    uint64_t User() const { return reinterpret_cast<uintptr_t>(&mmv_->astSvcUpStream[0]); }
    tagMMVINSTANCE *Mmv() const { return mmv_; }
    int Fd() const { return g_rtcVideoSocket.iRtpSocket; }
    const sockaddr_in &To() const { return to_; }

private:
    tagMMVINSTANCE *mmv_ = nullptr;
    int far_ = -1;
    sockaddr_in to_{};
};

void BM_SendPathBesideSrtpProtectAndSendto(benchmark::State &state)
{
    Rig rig;
    srtp_t bare = BenchBareSrtpSession(BenchSrtpParams(), ssrc_any_outbound);
    uint8_t engine[kRtpLen];
    uint8_t bareBuf[2000];
    MakeRtp(engine, kSsrc);
    MakeRtp(bareBuf, kBareSsrc);
    uint16_t ourSeq = 0;
    uint16_t bareSeq = 0;
    const uint64_t user = rig.User();
    const int fd = rig.Fd();
    const sockaddr_in to = rig.To();
    auto ours = [&] {
        SetSeq(engine, ourSeq++);
        VideoSvcEncoderSendProcAddMutex(user, 0, engine, kRtpLen);
        return true;
    };
    auto theirs = [&] {
        SetSeq(bareBuf, bareSeq++);
        int len = kRtpLen;
        if (srtp_protect(bare, bareBuf, &len) != srtp_err_status_ok) {
            return false;
        }
        return sendto(fd, bareBuf, static_cast<size_t>(len), 0,
                      reinterpret_cast<const sockaddr *>(&to), sizeof(to)) == len;
    };
    double oursNs = 0;
    double theirsNs = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double o = 0;
        double t = 0;
        if (oursFirst) {
            o = TimeBlock(ours);
            t = TimeBlock(theirs);
        } else {
            t = TimeBlock(theirs);
            o = TimeBlock(ours);
        }
        if (o < 0 || t < 0) {
            state.SkipWithError("a round failed");
            break;
        }
        oursFirst = !oursFirst;
        oursNs += o;
        theirsNs += t;
    }
    srtp_dealloc(bare);
    if (rig.Mmv()->uiRtpSendFailNum != 0) {
        state.SkipWithError("the send path failed a packet");
        return;
    }
    const double packets = static_cast<double>(state.iterations()) * kBlock;
    state.counters["send_path_ns"] = oursNs / packets;
    state.counters["bare_ns"] = theirsNs / packets;
    state.counters["send_path/bare"] = oursNs / theirsNs;
}
BENCHMARK(BM_SendPathBesideSrtpProtectAndSendto)
    ->MinTime(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

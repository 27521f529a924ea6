#ifndef SV_FAR_H_
#define SV_FAR_H_
// The far end's side of SRTP and of its sockets, shared by the send- and receive-path tests: its
// receiving libsrtp2 session, a thread that keeps every datagram of a far socket, media encoders
// sending from a far socket, and the open parameters of a camera stream to it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <srtp2/crypto_types.h>
#include <sys/socket.h>
#include <srtp2/srtp.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mmv_stream.h"
#include "srtp_test_session.h"
#include "sv_test.h"
#include "transport_test_util.h"

namespace svtest {

using transport_test::Bytes;

struct Suite {
    uint32_t tagLen;
    uint32_t mkiLen;
};

inline const uint8_t kMki[1] = {0x6D};

inline Bytes Key()
{
    Bytes k(30);
    for (size_t i = 0; i < k.size(); i++) {
        k[i] = static_cast<uint8_t>(0x41 + 13 * i);
    }
    return k;
}

inline _ZEV_V_SRTP_PARAMS SrtpParams(const Suite &s)
{
    _ZEV_V_SRTP_PARAMS p{};
    p.uiCipherType = SRTP_AES_ICM_128;
    p.uiCipherKeyLen = SRTP_AES_ICM_128_KEY_LEN_WSALT;
    p.uiAuthType = SRTP_HMAC_SHA1;
    p.uiAuthKeyLen = 20;
    p.uiAuthTagLen = s.tagLen;
    Bytes k = Key();
    memcpy(p.aucKey, k.data(), k.size());
    p.aucKey[35] = 1;
    p.uiMkiLen = s.mkiLen;
    memcpy(p.aucMki, kMki, s.mkiLen);
    p.uiWindowSize = 4096;
    return p;
}

// The far end's receiving libsrtp2 session, MKI handled by libsrtp2 itself.
class FarSrtp {
public:
    explicit FarSrtp(const Suite &s) : suite_(s)
    {
        transport_test::SrtpTestPolicy pol;
        pol.tagLen = s.tagLen;
        pol.mkiLen = s.mkiLen;
        pol.mki = kMki;
        ctx_ = transport_test::NewSrtpTestSession(Key().data(), pol);
    }
    ~FarSrtp() { srtp_dealloc(ctx_); }
    FarSrtp(const FarSrtp &) = delete;
    FarSrtp &operator=(const FarSrtp &) = delete;

    int Unprotect(Bytes &p, bool rtcp)
    {
        int n = static_cast<int>(p.size());
        srtp_err_status_t st;
        if (rtcp) {
            st = suite_.mkiLen > 0 ? srtp_unprotect_rtcp_mki(ctx_, p.data(), &n, 1)
                                   : srtp_unprotect_rtcp(ctx_, p.data(), &n);
        } else {
            st = suite_.mkiLen > 0 ? srtp_unprotect_mki(ctx_, p.data(), &n, 1)
                                   : srtp_unprotect(ctx_, p.data(), &n);
        }
        p.resize(static_cast<size_t>(n));
        return st;
    }
    uint32_t Roc(uint32_t ssrc)
    {
        uint32_t roc = 0xFFFFFFFF;
        EXPECT_EQ(srtp_get_stream_roc(ctx_, ssrc, &roc), srtp_err_status_ok);
        return roc;
    }

private:
    Suite suite_;
    srtp_t ctx_ = nullptr;
};

// Every datagram a far socket receives, read on a thread of its own until the end.
class FarReader {
public:
    explicit FarReader(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~FarReader()
    {
        stop_.store(true);
        thread_.join();
    }
    FarReader(const FarReader &) = delete;
    FarReader &operator=(const FarReader &) = delete;

    std::vector<Bytes> Got()
    {
        std::lock_guard<std::mutex> lock(mu_);
        return got_;
    }

private:
    void Run()
    {
        while (!stop_.load()) {
            std::string d = transport_test::RecvWithin(fd_, 20);
            if (!d.empty()) {
                std::lock_guard<std::mutex> lock(mu_);
                got_.emplace_back(d.begin(), d.end());
            }
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::vector<Bytes> got_;
    std::thread thread_;
};

// Media encoders fed by one 64x48 capture, one per stream with SSRCs uiSsrc0, uiSsrc0 + 1, ...,
// their RTP sent from a far socket to the local port toPort at 127.0.0.1. A key frame comes every
// uiKeyInterval frames (0xFFFFFFFF: the first only). Each stream may withhold the packets whose
// sequence number is a multiple of a given number, so the receiver sees losses.
class FarSources {
public:
    FarSources(int fd, uint16_t toPort, uint32_t uiCount, uint32_t uiSsrc0,
               uint32_t uiKeyInterval = 0xFFFFFFFFu)
        : fd_(fd), ssrc0_(uiSsrc0), enc_(uiCount, nullptr), withhold_(uiCount), sent_(uiCount)
    {
        to_.sin_family = AF_INET;
        to_.sin_port = htons(toPort);
        inet_pton(AF_INET, "127.0.0.1", &to_.sin_addr);
        EXPECT_EQ(ZEV_V_Capture_Create(&cap_, nullptr, ZEV_V_CAMERA1_SURFACETEXTURE), ZEV_V_OK);
        ZEV_V_CAPTURE_PARAMS cp{64, 48, 15, 0, 0};
        EXPECT_EQ(ZEV_V_Capture_SetParams(cap_, &cp), ZEV_V_OK);
        EXPECT_EQ(ZEV_V_Capture_Start(cap_), ZEV_V_OK);
        for (uint32_t i = 0; i < uiCount; i++) {
            ZEV_V_HANDLE &enc = enc_[i];
            EXPECT_EQ(ZEV_V_Encoder_Create(&enc, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
            ZEV_V_ENCODER_PARAMS ep{};
            ep.uiPayloadType = 106;
            ep.uiWidth = 64;
            ep.uiHeight = 48;
            ep.uiBitRate = 300;
            ep.uiKeyInterval = uiKeyInterval;
            EXPECT_EQ(ZEV_V_Encoder_SetParams(enc, &ep), ZEV_V_OK);
            ZEV_V_LOCAL_SSRC s{0, uiSsrc0 + i, uiSsrc0 + i};
            EXPECT_EQ(ZEV_V_Encoder_SetLocalSSRC(enc, &s), ZEV_V_OK);
            EXPECT_EQ(
                ZEV_V_Encoder_SetPktCallBack(enc, Send, reinterpret_cast<uintptr_t>(this), nullptr),
                ZEV_V_OK);
            EXPECT_EQ(ZEV_V_Encoder_Start(enc), ZEV_V_OK);
            EXPECT_EQ(ZEV_V_Capture_Connect(cap_, enc), ZEV_V_OK);
        }
    }
    ~FarSources()
    {
        for (ZEV_V_HANDLE enc : enc_) {
            ZEV_V_Capture_Disconnect(cap_, enc);
            ZEV_V_Encoder_Stop(enc);
            ZEV_V_Encoder_Delete(enc);
        }
        ZEV_V_Capture_Stop(cap_);
        ZEV_V_Capture_Delete(cap_);
    }
    FarSources(const FarSources &) = delete;
    FarSources &operator=(const FarSources &) = delete;

    // One picture to every encoder.
    void Feed()
    {
        ZEV_V_FRAME zero{};
        EXPECT_EQ(ZEV_V_Capture_InputData(cap_, &zero), ZEV_V_OK);
    }
    // Stream i from now on withholds the packets whose sequence number is a multiple of n (0:
    // none).
    void Withhold(uint32_t i, uint32_t n) { withhold_[i].store(n); }
    // RTP packets stream i has sent so far, withheld ones not counted.
    uint32_t Sent(uint32_t i) const { return sent_[i].load(); }
    // Stream i's next packet carries sequence number seq.
    void SetNextSeq(uint32_t i, uint16_t seq)
    {
        EXPECT_EQ(ZEV_V_Encoder_SetHighExtAttribute(enc_[i], ZEV_V_ENCODER_RTP_SEQ_EXT, &seq,
                                                    sizeof(seq)),
                  ZEV_V_OK);
    }
    // From now on the RTP goes out protected by `out`, an outbound libsrtp2 session of the far
    // end's (null: in clear), which one stream's encoder thread uses at a time.
    void Protect(srtp_t out) { out_.store(out); }
    // Frames stream i has coded, each counted once all its packets went.
    uint32_t Frames(uint32_t i) const
    {
        ZEV_VIDEO_SIM_ENCODER e{};
        EXPECT_EQ(ZevVideoSim_GetEncoder(enc_[i], &e), ZEV_V_OK);
        return e.uiFrames;
    }

private:
    static int Send(uint64_t user, int rtcp, const uint8_t *p, uint32_t n)
    {
        auto *self = reinterpret_cast<FarSources *>(static_cast<uintptr_t>(user));
        if (rtcp != 0 || n < 12) {
            return 0;
        }
        const uint32_t i =
            ((uint32_t{p[8]} << 24) | (uint32_t{p[9]} << 16) | (uint32_t{p[10]} << 8) | p[11]) -
            self->ssrc0_;
        const uint32_t seq = (uint32_t{p[2]} << 8) | p[3];
        if (i < self->enc_.size()) {
            const uint32_t every = self->withhold_[i].load();
            if (every != 0 && seq % every == 0) {
                return 0;
            }
            self->sent_[i].fetch_add(1);
        }
        if (srtp_t out = self->out_.load()) {
            Bytes b(p, p + n);
            b.resize(n + SRTP_MAX_TRAILER_LEN);
            int len = static_cast<int>(n);
            if (srtp_protect(out, b.data(), &len) == srtp_err_status_ok) {
                sendto(self->fd_, b.data(), static_cast<size_t>(len), 0,
                       reinterpret_cast<const sockaddr *>(&self->to_), sizeof(self->to_));
            }
            return 0;
        }
        sendto(self->fd_, p, n, 0, reinterpret_cast<const sockaddr *>(&self->to_),
               sizeof(self->to_));
        return 0;
    }
    int fd_;
    uint32_t ssrc0_;
    sockaddr_in to_{};
    ZEV_V_HANDLE cap_ = nullptr;
    std::vector<ZEV_V_HANDLE> enc_;
    std::vector<std::atomic<uint32_t>> withhold_;
    std::vector<std::atomic<uint32_t>> sent_;
    std::atomic<srtp_t> out_{nullptr};
};

// Open parameters of a camera stream from the local end of `far` to its sockets at 127.0.0.2,
// sending SSRCs 0x100 to 0x1FF.
inline tagMMVOPENPARAMS CameraStreamParams(const FarEnd &far)
{
    tagMMVOPENPARAMS p{};
    p.stDevice.uiFlag = MMV_DEVICE_CAMERA;
    snprintf(p.stEncoder.acCodecName, sizeof(p.stEncoder.acCodecName), "H264");
    p.stEncoder.uiEncFrameRate = 15;
    p.stEncoder.usKeyInterval = 30;
    snprintf(p.stDecoder.acCodecName, sizeof(p.stDecoder.acCodecName), "H264");
    snprintf(p.stTrans.acLocalIp, sizeof(p.stTrans.acLocalIp), "127.0.0.1");
    snprintf(p.stTrans.acRemoteIp, sizeof(p.stTrans.acRemoteIp), "127.0.0.2");
    p.stTrans.usLocalPort = far.LocalPort();
    p.stTrans.usRemotePort = far.Port();
    p.stTrans.uiMtu = 1200;
    p.pfnCallBack = EventLog::Callback;
    p.uiSsrcSendStart = 0x100;
    p.uiSsrcSendEnd = 0x1FF;
    return p;
}

}  // namespace svtest

#endif

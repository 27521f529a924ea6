#ifndef SV_FAR_H_
#define SV_FAR_H_
// The far end's side of SRTP and of a reading socket, shared by the send-path tests: its
// receiving libsrtp2 session, a thread that keeps every datagram of a far socket, and the open
// parameters of a camera stream to it.

#include <srtp2/crypto_types.h>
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

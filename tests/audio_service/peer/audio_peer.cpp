// The far end of an audio call leg: sockets, spandsp's G.722 and libsrtp2.

#include "audio_peer.h"
#include "nuv_srtp_life.h"
#include "text2pcap_hex.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

extern "C" {
#include <spandsp.h>
}

namespace audiopeer {

int BindUdp(const char *addr, uint16_t port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, addr, &a.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The key and MKI of a libsrtp2 session, which keeps pointers into them.
struct Session {
    uint8_t key[30];
    std::vector<uint8_t> mki;
    srtp_master_key_t master;
    srtp_master_key_t *keys[1];
};

namespace {

// A libsrtp2 session of one direction with the setup's key, tag and MKI.
srtp_t MakeSession(const SrtpSetup &setup, bool inbound, uint32_t *pMkiLen, Session *s)
{
    std::memcpy(s->key, setup.aucKey, sizeof(s->key));
    for (uint32_t i = 0; i < setup.uiMkiLen; ++i) {
        s->mki.push_back(i + 1 == setup.uiMkiLen ? setup.ucMkiValue : 0);
    }
    srtp_policy_t p;
    std::memset(&p, 0, sizeof(p));
    if (setup.uiTagLen == 4) {
        srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&p.rtp);
    } else {
        srtp_crypto_policy_set_rtp_default(&p.rtp);
    }
    srtp_crypto_policy_set_rtp_default(&p.rtcp);
    if (setup.uiTagLen == 4) {
        // The engine takes one tag length for both.
        srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&p.rtcp);
    }
    p.ssrc.type = inbound ? ssrc_any_inbound : ssrc_any_outbound;
    p.window_size = 128;
    if (s->mki.empty()) {
        p.key = s->key;
    } else {
        s->master = {s->key, s->mki.data(), static_cast<unsigned>(s->mki.size())};
        s->keys[0] = &s->master;
        p.keys = s->keys;
        p.num_master_keys = 1;
    }
    *pMkiLen = setup.uiMkiLen;
    // Through the process's owner of libsrtp2's life, as every user in the process: running
    // while the session lives, whatever the code under test (or a test acting as the host) does
    // with libsrtp2, and no reference left behind once the peer is gone.
    srtp_t session = nullptr;
    if (nuv_srtp_create(&session, &p) != srtp_err_status_ok) {
        return nullptr;
    }
    return session;
}

void PutBe16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

void PutBe32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

}  // namespace

Peer::Peer(const char *addr, uint16_t port)
{
    rtp_ = BindUdp(addr, port);
    rtcp_ = BindUdp(addr, static_cast<uint16_t>(port + 1));
    thread_ = std::thread([this] { Run(); });
}

Peer::~Peer()
{
    stop_ = true;
    thread_.join();
    for (int fd : {rtp_, rtcp_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (tx_ != nullptr) {
        nuv_srtp_dealloc(tx_);
    }
    if (rx_ != nullptr) {
        nuv_srtp_dealloc(rx_);
    }
}

void Peer::Target(const char *addr, uint16_t port)
{
    target_.sin_family = AF_INET;
    target_.sin_port = htons(port);
    inet_pton(AF_INET, addr, &target_.sin_addr);
}

bool Peer::ProtectSend(const SrtpSetup &setup, uint32_t)
{
    keys_.emplace_back(new Session());
    // A new key replaces the old session (sends run on this thread); made first, so that
    // libsrtp2 is not stopped and started again in between.
    srtp_t s = MakeSession(setup, false, &txMkiLen_, keys_.back().get());
    nuv_srtp_dealloc(tx_);
    tx_ = s;
    return tx_ != nullptr;
}

bool Peer::UnprotectRecv(const SrtpSetup &setup)
{
    uint32_t mkiLen = 0;
    keys_.emplace_back(new Session());
    srtp_t s = MakeSession(setup, true, &mkiLen, keys_.back().get());
    srtp_t old = nullptr;
    {
        std::lock_guard<std::mutex> lock(mu_);
        old = rx_;
        rx_ = s;
        rxMkiLen_ = mkiLen;
    }
    if (old != nullptr) {
        nuv_srtp_dealloc(old);  // a new key replaces the old session
    }
    return s != nullptr;
}

SrtpReceiver::SrtpReceiver(const SrtpSetup &setup) : keys_(new Session())
{
    session_ = MakeSession(setup, true, &mkiLen_, keys_.get());
}

SrtpReceiver::~SrtpReceiver()
{
    nuv_srtp_dealloc(session_);
}

bool SrtpReceiver::Unprotect(const std::vector<uint8_t> &pkt, bool bRtcp,
                             std::vector<uint8_t> *clear)
{
    *clear = pkt;
    int len = static_cast<int>(clear->size());
    const unsigned useMki = mkiLen_ != 0 ? 1 : 0;
    const srtp_err_status_t st =
        session_ == nullptr ? srtp_err_status_fail
        : bRtcp             ? srtp_unprotect_rtcp_mki(session_, clear->data(), &len, useMki)
                            : srtp_unprotect_mki(session_, clear->data(), &len, useMki);
    if (st != srtp_err_status_ok) {
        clear->clear();
        return false;
    }
    clear->resize(static_cast<size_t>(len));
    return true;
}

void Peer::SendRaw(const std::vector<uint8_t> &data, bool bRtcp)
{
    std::vector<uint8_t> out = data;
    if (tx_ != nullptr) {
        int len = static_cast<int>(out.size());
        out.resize(out.size() + SRTP_MAX_TRAILER_LEN + 4);
        unsigned useMki = txMkiLen_ != 0 ? 1 : 0;
        srtp_err_status_t st = bRtcp ? srtp_protect_rtcp_mki(tx_, out.data(), &len, useMki, 0)
                                     : srtp_protect_mki(tx_, out.data(), &len, useMki, 0);
        if (st != srtp_err_status_ok) {
            return;
        }
        out.resize(static_cast<size_t>(len));
    }
    sockaddr_in to = target_;
    if (bRtcp) {
        to.sin_port = htons(static_cast<uint16_t>(ntohs(to.sin_port) + 1));
    }
    (void)sendto(bRtcp ? rtcp_ : rtp_, out.data(), out.size(), 0, reinterpret_cast<sockaddr *>(&to),
                 sizeof(to));
}

std::vector<std::vector<uint8_t>> Peer::SendG722(const Pcm &pcm, uint8_t pt, uint32_t uiSsrc)
{
    std::vector<uint8_t> codes = pcma_ ? PcmaEncode(pcm) : G722Encode(pcm);
    std::vector<std::vector<uint8_t>> payloads;
    for (size_t at = 0; at + 160 <= codes.size(); at += 160) {
        payloads.emplace_back(codes.begin() + static_cast<long>(at),
                              codes.begin() + static_cast<long>(at + 160));
    }
    SendPayloads(payloads, pcma_ ? 8 : pt, uiSsrc, 160);
    return payloads;
}

void Peer::SendPayloads(const std::vector<std::vector<uint8_t>> &payloads, uint8_t pt,
                        uint32_t uiSsrc, uint32_t uiTsStep)
{
    auto next = std::chrono::steady_clock::now();
    for (const std::vector<uint8_t> &payload : payloads) {
        std::vector<uint8_t> pkt(12);
        pkt[0] = 0x80;
        pkt[1] = pt;
        PutBe16(&pkt[2], seq_++);
        PutBe32(&pkt[4], ts_);
        ts_ += uiTsStep;
        PutBe32(&pkt[8], uiSsrc);
        pkt.insert(pkt.end(), payload.begin(), payload.end());
        ++sent_;
        if (withhold_ != 0 && sent_ % withhold_ == 0) {
            ++withheld_;
        } else {
            SendRaw(pkt, false);
        }
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
}

namespace {

// A report of type `type` (200 SR, 201 RR) from uiSsrc with one block on uiSsrcOf, a quarter
// lost.
std::vector<uint8_t> Report(uint8_t type, uint32_t uiSsrc, uint32_t uiSsrcOf)
{
    size_t info = type == 200 ? 20 : 0;
    std::vector<uint8_t> r(32 + info, 0);
    r[0] = 0x81;
    r[1] = type;
    PutBe16(&r[2], static_cast<uint16_t>(r.size() / 4 - 1));
    PutBe32(&r[4], uiSsrc);
    PutBe32(&r[8 + info], uiSsrcOf);
    r[12 + info] = 64;
    return r;
}

}  // namespace

void Peer::SendReceiverReport(uint32_t uiSsrc, uint32_t uiSsrcOf)
{
    SendRaw(Report(201, uiSsrc, uiSsrcOf), true);
}

void Peer::SendSenderReport(uint32_t uiSsrc, uint32_t uiSsrcOf)
{
    std::vector<uint8_t> sr = Report(200, uiSsrc, uiSsrcOf);
    PutBe32(&sr[16], ts_);
    PutBe32(&sr[20], sent_ - withheld_);
    SendRaw(sr, true);
}

void Peer::WriteReceived(const std::string &payloadPath, const std::string &wavPath)
{
    std::vector<uint8_t> payloads;
    for (const Arrival &a : Arrivals()) {
        if (!a.bRtcp && a.clear.size() > 12) {
            payloads.insert(payloads.end(), a.clear.begin() + 12, a.clear.end());
        }
    }
    if (FILE *f = std::fopen(payloadPath.c_str(), "wb")) {
        std::fwrite(payloads.data(), 1, payloads.size(), f);
        std::fclose(f);
    }
    WriteWav(wavPath, G722Decode(payloads), 16000);
}

void Peer::Run()
{
    std::vector<uint8_t> buf(2048);
    while (!stop_) {
        pollfd fds[2] = {{rtp_, POLLIN, 0}, {rtcp_, POLLIN, 0}};
        if (poll(fds, 2, 5) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if ((fds[i].revents & POLLIN) == 0) {
                continue;
            }
            ssize_t n = recv(fds[i].fd, buf.data(), buf.size(), 0);
            if (n <= 0) {
                continue;
            }
            Arrival a{i == 1,
                      std::vector<uint8_t>(buf.begin(), buf.begin() + n),
                      {},
                      std::chrono::steady_clock::now()};
            std::lock_guard<std::mutex> lock(mu_);
            a.clear = a.data;
            if (rx_ != nullptr && a.data.size() > 12) {
                int len = static_cast<int>(a.clear.size());
                unsigned useMki = rxMkiLen_ != 0 ? 1 : 0;
                srtp_err_status_t st =
                    a.bRtcp ? srtp_unprotect_rtcp_mki(rx_, a.clear.data(), &len, useMki)
                            : srtp_unprotect_mki(rx_, a.clear.data(), &len, useMki);
                if (st == srtp_err_status_ok) {
                    a.clear.resize(static_cast<size_t>(len));
                } else {
                    a.clear.clear();
                }
            }
            arrivals_.push_back(std::move(a));
            cv_.notify_all();
        }
    }
}

std::vector<Arrival> Peer::Arrivals()
{
    std::lock_guard<std::mutex> lock(mu_);
    return arrivals_;
}

std::vector<Arrival> Peer::TakeArrivals()
{
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<Arrival> taken;
    taken.swap(arrivals_);
    return taken;
}

std::string Peer::Text2pcapInput(bool bRtcp, bool bClear)
{
    std::vector<Arrival> all = Arrivals();
    std::string out;
    char line[64];
    for (const Arrival &a : all) {
        const std::vector<uint8_t> &bytes = bClear ? a.clear : a.data;
        if (a.bRtcp != bRtcp || bytes.empty()) {
            continue;
        }
        double s = std::chrono::duration<double>(a.at - all.front().at).count();
        int whole = static_cast<int>(s);
        snprintf(line, sizeof(line), "%02d:%02d:%09.6f\n", whole / 3600, whole / 60 % 60,
                 s - whole / 60 * 60);
        out += line;
        out += audiotest::Text2pcapHex(bytes);
    }
    return out;
}

bool Peer::WaitFor(size_t count, bool bRtcp, int ms)
{
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        size_t n = 0;
        for (const Arrival &a : arrivals_) {
            n += a.bRtcp == bRtcp ? 1 : 0;
        }
        return n >= count;
    });
}

void Peer::Clear()
{
    std::lock_guard<std::mutex> lock(mu_);
    arrivals_.clear();
}

std::vector<uint8_t> G722Encode(const Pcm &pcm)
{
    g722_encode_state_t *s = g722_encode_init(nullptr, 64000, 0);
    std::vector<uint8_t> codes(pcm.size() / 2 + 1);
    int n = g722_encode(s, codes.data(), pcm.data(), static_cast<int>(pcm.size()));
    g722_encode_free(s);
    codes.resize(static_cast<size_t>(n));
    return codes;
}

std::vector<uint8_t> PcmaEncode(const Pcm &pcm)
{
    Pcm narrow;
    for (size_t i = 0; i < pcm.size(); i += 2) {
        narrow.push_back(pcm[i]);
    }
    g711_state_t *s = g711_init(nullptr, G711_ALAW);
    std::vector<uint8_t> codes(narrow.size());
    int n = g711_encode(s, codes.data(), narrow.data(), static_cast<int>(narrow.size()));
    g711_free(s);
    codes.resize(static_cast<size_t>(n));
    return codes;
}

Pcm G722Decode(const std::vector<uint8_t> &codes)
{
    g722_decode_state_t *s = g722_decode_init(nullptr, 64000, 0);
    Pcm pcm(codes.size() * 2 + 2);
    int n = g722_decode(s, pcm.data(), codes.data(), static_cast<int>(codes.size()));
    g722_decode_free(s);
    pcm.resize(static_cast<size_t>(n));
    return pcm;
}

Pcm Tones(int ms)
{
    Pcm pcm(static_cast<size_t>(ms) * 16);
    for (size_t i = 0; i < pcm.size(); ++i) {
        double t = static_cast<double>(i) / 16000.0;
        pcm[i] = static_cast<int16_t>(6000.0 * std::sin(2 * M_PI * 440.0 * t) +
                                      3000.0 * std::sin(2 * M_PI * 1330.0 * t));
    }
    return pcm;
}

Pcm Sine(double hz, int ms)
{
    Pcm pcm(static_cast<size_t>(ms) * 16);
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * hz * i / 16000.0));
    }
    return pcm;
}

void WriteWav(const std::string &path, const Pcm &pcm, int rate)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return;
    }
    uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                     ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0,   0,   0,   0,   0,   0,
                     0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    auto le32 = [&h](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    le32(4, 36 + data);
    le32(24, static_cast<uint32_t>(rate));
    le32(28, static_cast<uint32_t>(rate) * 2);
    le32(40, data);
    std::fwrite(h, 1, sizeof(h), f);
    std::fwrite(pcm.data(), 2, pcm.size(), f);
    std::fclose(f);
}

bool ReadWav(const std::string &path, Pcm *pcm)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    std::vector<uint8_t> all;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
        all.insert(all.end(), buf, buf + n);
    }
    std::fclose(f);
    // Walk the chunks to "data".
    size_t at = 12;
    while (at + 8 <= all.size()) {
        uint32_t len = all[at + 4] | all[at + 5] << 8 | all[at + 6] << 16 |
                       static_cast<uint32_t>(all[at + 7]) << 24;
        if (std::memcmp(&all[at], "data", 4) == 0) {
            size_t end = std::min(all.size(), at + 8 + static_cast<size_t>(len));
            pcm->resize((end - at - 8) / 2);
            if (!pcm->empty()) {
                std::memcpy(pcm->data(), &all[at + 8], pcm->size() * 2);
            }
            return true;
        }
        at += 8 + len + (len & 1);
    }
    return false;
}

Alignment Align(const Pcm &whole, const Pcm &part)
{
    Alignment best = {-1, -std::numeric_limits<double>::infinity(), false};
    if (part.empty() || whole.size() < part.size()) {
        return best;
    }
    double signal = 0;
    for (int16_t s : part) {
        signal += static_cast<double>(s) * s;
    }
    for (size_t off = 0; off + part.size() <= whole.size(); ++off) {
        double noise = 0;
        for (size_t i = 0; i < part.size() && noise * 1e4 <= signal; ++i) {
            double d = static_cast<double>(whole[off + i]) - part[i];
            noise += d * d;
        }
        double snr =
            noise == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(signal / noise);
        if (snr > best.snrDb) {
            best = {static_cast<long>(off), snr, noise == 0};
        }
        if (best.exact) {
            break;
        }
    }
    return best;
}

}  // namespace audiopeer

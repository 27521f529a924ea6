#ifndef NUV_TESTS_VIDEO_FAR_END_H_
#define NUV_TESTS_VIDEO_FAR_END_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "api_call_fixture.h"
#include "nuv_test_files.h"
#include "transport_test_util.h"

namespace apicall {

// A far end of a video stream: an RTP and RTCP socket pair on its own address, read on a thread
// of its own, that counts the RTP the layer sends there and the marks the test sends (see
// MarkFarEnd: the marks go to 127.0.0.2), reads the layer's reports, and when asked sends the RTP
// it gets back to the layer's local port (the layer then receives its own stream as the far
// end's).
class VideoFarEnd {
public:
    VideoFarEnd(const char *addr, uint16_t from)
    {
        port_ = transport_test::BoundUdpPair(addr, from, &rtp_, &rtcp_);
        if (rtcp_ >= 0) {
            thread_ = std::thread([this] { Run(); });
        }
    }
    ~VideoFarEnd()
    {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        for (int fd : {rtp_, rtcp_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    VideoFarEnd(const VideoFarEnd &) = delete;
    VideoFarEnd &operator=(const VideoFarEnd &) = delete;

    bool Ok() const { return rtcp_ >= 0; }
    uint16_t Port() const { return port_; }
    // The RTP that comes in is sent back to addr:localPort (0: nothing is sent back).
    void ReflectTo(uint16_t localPort, const char *addr = "127.0.0.1")
    {
        reflectAddr_ = inet_addr(addr);
        reflect_ = localPort;
    }
    size_t Rtp() const { return rtp_count_; }
    // Whether three more RTP packets come within ms.
    bool Receives(int ms = 3000) const
    {
        const size_t before = rtp_count_;
        return nuvtest::Eventually([&] { return rtp_count_ >= before + 3; }, ms);
    }
    // Nothing of the layer reaches this far end any more: everything sent before the first
    // mark is read once that mark is, and no RTP comes between it and a second one.
    void ExpectSilent()
    {
        size_t settled = 0;
        for (size_t mark = 1; mark <= 2; ++mark) {
            ASSERT_NO_FATAL_FAILURE(MarkFarEnd(port_));
            ASSERT_TRUE(nuvtest::Eventually([&] { return marks_ >= mark; }));
            if (mark == 1) {
                settled = rtp_count_;
            }
        }
        EXPECT_EQ(rtp_count_.load(), settled) << "the far end still receives";
    }
    // A sender report of ssrc, without report blocks, from the RTCP port to the layer's.
    void SendSenderReport(uint32_t ssrc, uint16_t localPort) const
    {
        uint8_t sr[28] = {0x80, 200, 0, 6};
        for (int i = 0; i < 4; ++i) {
            sr[4 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
        }
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(localPort + 1));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(
            sendto(rtcp_, sr, sizeof(sr), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to)),
            static_cast<ssize_t>(sizeof(sr)));
    }

private:
    void Run()
    {
        uint8_t buf[2048];
        while (!stop_) {
            pollfd p[2] = {{rtp_, POLLIN, 0}, {rtcp_, POLLIN, 0}};
            if (poll(p, 2, 20) <= 0) {
                continue;
            }
            if ((p[1].revents & POLLIN) != 0) {
                (void)recv(rtcp_, buf, sizeof(buf), 0);  // the layer's reports
            }
            if ((p[0].revents & POLLIN) == 0) {
                continue;
            }
            const ssize_t n = recv(rtp_, buf, sizeof(buf), 0);
            if (n == 4 && memcmp(buf, "mark", 4) == 0) {
                ++marks_;
            } else if (n > 12) {
                ++rtp_count_;
                const uint16_t to = reflect_;
                if (to != 0) {
                    sockaddr_in dst = {};
                    dst.sin_family = AF_INET;
                    dst.sin_port = htons(to);
                    dst.sin_addr.s_addr = reflectAddr_;
                    (void)sendto(rtp_, buf, static_cast<size_t>(n), 0,
                                 reinterpret_cast<const sockaddr *>(&dst), sizeof(dst));
                }
            }
        }
    }

    int rtp_ = -1;
    int rtcp_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<uint16_t> reflect_{0};
    std::atomic<in_addr_t> reflectAddr_{htonl(INADDR_LOOPBACK)};
    std::atomic<size_t> rtp_count_{0};
    std::atomic<size_t> marks_{0};
};

}  // namespace apicall

#endif  // NUV_TESTS_VIDEO_FAR_END_H_

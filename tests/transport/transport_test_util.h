#ifndef TRANSPORT_TEST_UTIL_H_
#define TRANSPORT_TEST_UTIL_H_

// Helpers of the transport tests: a host log sink that keeps the lines, loopback sockets and a
// search for free loopback ports.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdarg.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "media_log.h"
#include "nuv_test_files.h"

namespace transport_test {

// Lines handed to the host log function of a media log channel.
struct HostLine {
    unsigned level;
    std::string tag;
    std::string text;
};

inline std::mutex &HostLock()
{
    static std::mutex m;
    return m;
}

inline std::vector<HostLine> &HostLines()
{
    static std::vector<HostLine> lines;
    return lines;
}

inline void HostSink(unsigned int level, const char *tag, const char *format, ...)
{
    char text[8192];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    std::lock_guard<std::mutex> lock(HostLock());
    HostLines().push_back({level, tag != nullptr ? tag : "", text});
}

inline std::vector<HostLine> TakeHostLines()
{
    std::lock_guard<std::mutex> lock(HostLock());
    std::vector<HostLine> out;
    out.swap(HostLines());
    return out;
}

// True when some captured line contains the text.
inline bool HostLogged(const std::vector<HostLine> &lines, const std::string &text)
{
    for (const auto &l : lines) {
        if (l.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Routes every media log channel to HostSink for the life of the object, then switches all off
// and puts the channels back in file mode.
class HostLogScope {
public:
    HostLogScope()
    {
        TakeHostLines();
        for (unsigned ch = 0; ch < MEDIA_LOG_BUTT; ch++) {
            MediaLogSwitch(ch, true, nullptr, 0, 0, -1, -1, HostSink, MEDIA_LOG_MODE_HOST);
        }
    }
    ~HostLogScope()
    {
        for (unsigned ch = 0; ch < MEDIA_LOG_BUTT; ch++) {
            MediaLogSwitch(ch, false, nullptr, 0, 0, -1, -1, nullptr, 0);
            MediaLogSwitch(ch, true, nullptr, 0, 0, -1, -1, nullptr, 0);  // back to mode 0
        }
        TakeHostLines();
    }
};

inline sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A UDP socket bound to 127.0.0.1:port (0 for any), or to addr:port when another address is
// given; -1 when it cannot be bound.
inline int BoundUdp(uint16_t port, const char *addr = nullptr)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in a = Loopback(port);
    if (addr != nullptr && inet_pton(AF_INET, addr, &a.sin_addr) != 1) {
        close(fd);
        return -1;
    }
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Two UDP sockets bound to addr at the first even port from `from` on and the one above that
// are both free now: the even port, or 0 with both -1 when there is none.
inline uint16_t BoundUdpPair(const char *addr, uint16_t from, int *rtp, int *rtcp)
{
    for (uint32_t base = from; base + 1 < 65536; base += 2) {
        *rtp = BoundUdp(static_cast<uint16_t>(base), addr);
        *rtcp = *rtp >= 0 ? BoundUdp(static_cast<uint16_t>(base + 1), addr) : -1;
        if (*rtcp >= 0) {
            return static_cast<uint16_t>(base);
        }
        if (*rtp >= 0) {
            close(*rtp);
        }
    }
    *rtp = -1;
    return 0;
}

inline uint16_t LocalPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

// Waits at most timeoutMs for one datagram on fd; its bytes, or empty.
inline std::string RecvWithin(int fd, int timeoutMs, sockaddr_in *from = nullptr)
{
    fd_set r;
    FD_ZERO(&r);
    FD_SET(fd, &r);
    timeval tv = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(fd + 1, &r, nullptr, nullptr, &tv) != 1) {
        return "";
    }
    char buf[2048];
    sockaddr_in a{};
    socklen_t len = sizeof(a);
    ssize_t n = recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr *>(&a), &len);
    if (from != nullptr) {
        *from = a;
    }
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// The first even port from `from` whose block of `count` ports is free on 127.0.0.1 now. Other
// programs on the machine may take ports at any time, so tests search instead of fixing them.
inline uint16_t FreeEvenBlock(uint16_t from, int count)
{
    for (uint32_t base = from; base + count < 65000; base += 2 * count) {
        std::vector<int> held;
        bool free = true;
        for (int i = 0; i < count && free; i++) {
            int fd = BoundUdp(static_cast<uint16_t>(base + i));
            free = fd >= 0;
            if (fd >= 0) {
                held.push_back(fd);
            }
        }
        for (int fd : held) {
            close(fd);
        }
        if (free) {
            return static_cast<uint16_t>(base);
        }
    }
    return 0;
}

using Bytes = std::vector<uint8_t>;

// Runs tshark over UDP datagrams to port 5004 written by text2pcap, decoding them as `proto`
// ("rtp" or "rtcp"), with the given output options ("-V", "-T fields -e ..."). Its standard
// output; tshark's warnings on standard error are dropped.
inline std::string Tshark(const std::vector<Bytes> &packets, const std::string &proto,
                          const std::string &options)
{
    nuvtest::ScratchDir dir;
    std::string dump;
    char hex[8];
    for (const Bytes &p : packets) {
        dump += "0000";
        for (uint8_t b : p) {
            snprintf(hex, sizeof(hex), " %02x", b);
            dump += hex;
        }
        dump += "\n";
    }
    nuvtest::WriteFile(dir / "packets.txt", dump);
    int status = -1;
    nuvtest::RunCommand("text2pcap -q -u 5004,5004 '" + dir / "packets.txt" + "' '" +
                            dir / "packets.pcap" + "' 2>&1",
                        &status);
    EXPECT_EQ(status, 0) << "text2pcap failed";
    std::string out =
        nuvtest::RunCommand("tshark -r '" + dir / "packets.pcap" + "' -d udp.port==5004," + proto +
                                " " + options + " 2>/dev/null",
                            &status);
    EXPECT_EQ(status, 0) << "tshark failed";
    return out;
}

// Splits text at a separator (empty fields kept).
inline std::vector<std::string> SplitText(const std::string &text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace transport_test

#endif

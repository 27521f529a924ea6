// Sockets for the audio service tests: free ports, bound sockets, what `ss` lists, received
// datagrams and tshark's reading of them.
#ifndef TESTS_AUDIO_SERVICE_SOCKET_UTIL_H
#define TESTS_AUDIO_SERVICE_SOCKET_UTIL_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mma_api.h"
#include "nuv_test_files.h"
#include "text2pcap_hex.h"

namespace audiotest {

// The local "address:port" of every UDP socket this process holds, as `ss` reads them. `ss`
// lists the machine's: another program (a test running beside this one) may bind a port this
// process has just let go, or hold one for a moment while it looks for a free block, so only the
// sockets whose inode is among this process's descriptors count.
inline std::set<std::string> UdpSockets()
{
    std::set<std::string> own;
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(e.path(), error).string();
        if (!error && target.compare(0, 8, "socket:[") == 0) {
            own.insert(target.substr(8, target.size() - 9));
        }
    }
    int status = -1;
    std::istringstream lines(nuvtest::RunCommand("ss -uanHe", &status));
    EXPECT_EQ(status, 0);
    std::set<std::string> out;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string state, recvq, sendq, local, field;
        if (!(f >> state >> recvq >> sendq >> local)) {
            continue;
        }
        while (f >> field) {
            if (field.compare(0, 4, "ino:") == 0 && own.count(field.substr(4)) != 0) {
                out.insert(local);
            }
        }
    }
    return out;
}

inline std::string At(const char *addr, unsigned port)
{
    return std::string(addr) + ":" + std::to_string(port);
}

// A UDP socket bound to addr:port, or -1.
inline int Bind(const char *addr, uint16_t port)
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

// An even port p with p .. p + 3 free on 127.0.0.1 and 127.0.0.2 at the time of the call.
inline uint16_t FreeEvenPort()
{
    for (uint16_t p = 41000 + static_cast<uint16_t>(getpid() % 4000) * 2; p < 60000; p += 4) {
        int fds[8];
        bool free = true;
        for (int i = 0; i < 8; ++i) {
            fds[i] = Bind(i < 4 ? "127.0.0.1" : "127.0.0.2", static_cast<uint16_t>(p + i % 4));
            free = free && fds[i] >= 0;
        }
        for (int fd : fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
        if (free) {
            return p;
        }
    }
    ADD_FAILURE() << "no free port";
    return 0;
}

inline tagMMAPREOPENPARAMS PreOpenParams(const char *addr, uint16_t port, int32_t range)
{
    tagMMAPREOPENPARAMS p;
    memset(&p, 0, sizeof(p));
    snprintf(p.acLocalIp, sizeof(p.acLocalIp), "%s", addr);
    p.usPort = port;
    p.iRange = range;
    return p;
}

// One datagram from the socket, waiting at most `ms`; empty when none came.
inline std::vector<uint8_t> Receive(int fd, int ms = 2000)
{
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) {
        return {};
    }
    std::vector<uint8_t> buf(2048);
    ssize_t n = recv(fd, buf.data(), buf.size(), 0);
    buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buf;
}

// tshark's fields of UDP datagrams from port `from` to port `to`, read from a capture that
// text2pcap writes from `dump` (its input form; `stamps` is its -t option, empty when the
// packets carry no time). `decode` is tshark's -d option. One line per packet, fields
// tab-separated.
inline std::vector<std::string> TsharkDump(const nuvtest::ScratchDir &dir, const std::string &dump,
                                           int from, int to, const std::string &decode,
                                           const std::string &fields,
                                           const std::string &stamps = "")
{
    nuvtest::WriteFile(dir / "packets.txt", dump);
    int status = -1;
    std::string t = stamps.empty() ? "" : " -t '" + stamps + "'";
    nuvtest::RunCommand("text2pcap -q" + t + " -u " + std::to_string(from) + "," +
                            std::to_string(to) + " '" + dir / "packets.txt" + "' '" +
                            dir / "packets.pcap" + "'",
                        &status);
    EXPECT_EQ(status, 0) << "text2pcap";
    std::string out = nuvtest::RunCommand(
        "tshark -r '" + dir / "packets.pcap" + "' -d " + decode + " -T fields " + fields, &status);
    EXPECT_EQ(status, 0) << "tshark";
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string l;
    while (std::getline(in, l)) {
        lines.push_back(l);
    }
    return lines;
}

// The same over unstamped packets.
inline std::vector<std::string> Tshark(const nuvtest::ScratchDir &dir,
                                       const std::vector<std::vector<uint8_t>> &packets, int from,
                                       int to, const std::string &decode, const std::string &fields)
{
    std::string dump;
    for (const std::vector<uint8_t> &p : packets) {
        dump += Text2pcapHex(p);
    }
    return TsharkDump(dir, dump, from, to, decode, fields);
}

}  // namespace audiotest

#endif

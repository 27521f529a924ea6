// srtp_pcap_decrypt: removes the SRTP and SRTCP protection of the captured packets with
// libsrtp2 alone, an outside check of what the media layer sent.
//
//   srtp_pcap_decrypt KEYFILE IN.pcap OUT.pcap
//   srtp_pcap_decrypt --protect KEYFILE      (hex RTP/RTCP packets on stdin, protected on stdout)
//
// KEYFILE holds one flow a line, "src_ip src_port suite key_hex" ('#' starts a comment): the
// sender's address and RTP port, the crypto suite (1: AES-CM-128 HMAC-SHA1-80) and its master
// key then salt (30 bytes). A flow's line covers the packets sent from that port and, for an even
// port not listed itself, from the next one (its RTCP port). Keys never go on the command line.
//
// Each flow is one libsrtp2 session (any inbound SSRC) with the sender's key. A packet is SRTCP
// when it comes from an odd port or its second byte is 200 to 204 (RFC 5761: payload type 72 to
// 76 with the marker bit), else SRTP. Clear keep-alive packets (12 bytes 80 78 00 00 00 00 00 00
// SSRC on the RTP port, 8 bytes 80 78 00 00 SSRC on the RTCP port) pass unchanged and are
// counted apart. OUT has the same link type as IN and holds every packet of IN but the ones that
// failed, the unprotected ones with their IPv4 and UDP lengths and checksums made anew; packets
// of no listed flow pass unchanged. One JSON object on stdout gives per flow ("ip:port") its
// packets, rtp_ok, rtcp_ok, auth_fail, replay_fail, other_fail and keepalive counts.
//
// With --protect, the first line of KEYFILE gives the key (its address is not used): each input
// line is one packet in hex, each output line the packet protected as SRTP or SRTCP by the same
// rule, in one session that allows repeated sequence numbers.
#include <arpa/inet.h>
#include <srtp2/srtp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kSuiteAesCm128Sha1_80 = 1;
constexpr size_t kMasterKeyLen = 30;  // 16 key bytes then 14 salt bytes
constexpr uint32_t kMagicMicro = 0xA1B2C3D4;
constexpr uint32_t kMagicNano = 0xA1B23C4D;
constexpr uint32_t kLinkEthernet = 1;
constexpr uint32_t kLinkRaw = 101;
constexpr uint32_t kLinkIpv4 = 228;
constexpr uint32_t kLinkLinuxSll = 113;

struct Counts {
    uint64_t packets = 0, rtp_ok = 0, rtcp_ok = 0, auth_fail = 0, replay_fail = 0, other_fail = 0,
             keepalive = 0;
};

struct Flow {
    std::string name;  // "ip:port"
    std::array<uint8_t, kMasterKeyLen> key{};
    srtp_t session = nullptr;
    Counts counts;
    uint64_t reported = 0;  // failures written to stderr
};

constexpr uint64_t kReportedFailures = 10;  // per flow

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool ParseHex(const std::string &hex, std::vector<uint8_t> &out)
{
    if (hex.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        for (size_t j = 0; j < 2; ++j) {
            const char c = hex[i + j];
            unsigned d;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            } else {
                return false;
            }
            v = v * 16 + d;
        }
        out.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

std::string ToHex(const uint8_t *p, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        s[2 * i] = kDigits[p[i] >> 4];
        s[2 * i + 1] = kDigits[p[i] & 15];
    }
    return s;
}

// Reads the key file; error messages name the line, never its key.
std::vector<Flow> ReadKeyFile(const char *path,
                              std::map<std::pair<uint32_t, uint16_t>, size_t> *by_source)
{
    std::ifstream in(path);
    if (!in)
        throw Failure(std::string("cannot read the key file ") + path);
    std::vector<Flow> flows;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string ip, port, suite, key_hex, extra;
        if (!(fields >> ip))
            continue;
        const std::string where = std::string(path) + " line " + std::to_string(number);
        if (!(fields >> port >> suite >> key_hex) || (fields >> extra)) {
            throw Failure(where + ": want \"src_ip src_port suite key_hex\"");
        }
        in_addr addr{};
        char *end = nullptr;
        const unsigned long port_value = std::strtoul(port.c_str(), &end, 10);
        if (inet_pton(AF_INET, ip.c_str(), &addr) != 1 || *end || port_value == 0 ||
            port_value > 65535) {
            throw Failure(where + ": bad address or port");
        }
        if (suite != std::to_string(kSuiteAesCm128Sha1_80)) {
            throw Failure(where + ": unknown suite " + suite + " (1: AES-CM-128 HMAC-SHA1-80)");
        }
        std::vector<uint8_t> key;
        if (!ParseHex(key_hex, key) || key.size() != kMasterKeyLen) {
            throw Failure(where + ": the key is not 30 bytes of hex");
        }
        Flow flow;
        flow.name = ip + ":" + std::to_string(port_value);
        std::copy(key.begin(), key.end(), flow.key.begin());
        std::fill(key.begin(), key.end(), 0);
        if (by_source) {
            const auto source =
                std::make_pair(ntohl(addr.s_addr), static_cast<uint16_t>(port_value));
            if (!by_source->emplace(source, flows.size()).second)
                throw Failure(where + ": flow listed twice");
        }
        flows.push_back(std::move(flow));
    }
    if (flows.empty())
        throw Failure(std::string("no flow in the key file ") + path);
    return flows;
}

void OpenSession(Flow &flow, srtp_ssrc_type_t direction)
{
    srtp_policy_t policy{};
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
    policy.ssrc.type = direction;
    policy.key = flow.key.data();
    // The protecting side is handed packets in any order, repeats among them.
    policy.allow_repeat_tx = direction == ssrc_any_outbound;
    const srtp_err_status_t status = srtp_create(&flow.session, &policy);
    if (status != srtp_err_status_ok) {
        throw Failure("srtp_create failed for " + flow.name + " (" + std::to_string(status) + ")");
    }
}

void CloseSessions(std::vector<Flow> &flows)
{
    for (Flow &flow : flows) {
        if (flow.session)
            srtp_dealloc(flow.session);
        flow.session = nullptr;
        flow.key.fill(0);
    }
}

// RFC 5761: RTCP packet types 200 to 204 read as RTP are payload types 72 to 76 with the marker.
bool LooksLikeRtcp(const uint8_t *p, size_t n)
{
    if (n < 2)
        return false;
    const unsigned pt = p[1] & 0x7F;
    return pt >= 72 && pt <= 76;
}

// The keep-alives go in clear: 12 bytes 80 78 00 00 00 00 00 00 SSRC on the RTP socket, 8 bytes
// 80 78 00 00 SSRC on the RTCP socket.
bool IsKeepAlive(const uint8_t *p, size_t n)
{
    static const uint8_t kHead[8] = {0x80, 0x78, 0, 0, 0, 0, 0, 0};
    if (n == 12)
        return std::memcmp(p, kHead, 8) == 0;
    if (n == 8)
        return std::memcmp(p, kHead, 4) == 0;
    return false;
}

uint16_t Checksum(const uint8_t *p, size_t n, uint32_t sum = 0)
{
    for (size_t i = 0; i + 1 < n; i += 2)
        sum += (p[i] << 8) | p[i + 1];
    if (n % 2)
        sum += p[n - 1] << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void Put16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

uint16_t Get16(const uint8_t *p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Classic pcap, in the byte order of the file that is read (the output keeps it).
class Pcap {
public:
    explicit Pcap(const char *path) : in_(std::fopen(path, "rb"), &std::fclose)
    {
        if (!in_)
            throw Failure(std::string("cannot read ") + path + ": " + std::strerror(errno));
        if (std::fread(header_, 1, sizeof header_, in_.get()) != sizeof header_) {
            throw Failure(std::string(path) + ": not a pcap file");
        }
        uint32_t magic;
        std::memcpy(&magic, header_, 4);
        swapped_ =
            magic == __builtin_bswap32(kMagicMicro) || magic == __builtin_bswap32(kMagicNano);
        if (!swapped_ && magic != kMagicMicro && magic != kMagicNano) {
            throw Failure(std::string(path) + ": not a classic pcap file");
        }
        linktype_ = Word(header_ + 20) & 0x0FFFFFFF;
        if (linktype_ != kLinkEthernet && linktype_ != kLinkRaw && linktype_ != kLinkIpv4 &&
            linktype_ != kLinkLinuxSll) {
            throw Failure(std::string(path) + ": link type " + std::to_string(linktype_) +
                          " is not read");
        }
    }
    const uint8_t *header() const { return header_; }
    uint32_t linktype() const { return linktype_; }

    // The next record: its 16-byte header and its frame. False at the end (or a cut record).
    bool Next(uint8_t record[16], std::vector<uint8_t> &frame)
    {
        if (std::fread(record, 1, 16, in_.get()) != 16)
            return false;
        const uint32_t incl = Word(record + 8);
        if (incl > (1u << 24))
            return false;
        frame.resize(incl);
        return std::fread(frame.data(), 1, incl, in_.get()) == incl;
    }

    uint32_t Word(const uint8_t *p) const
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return swapped_ ? __builtin_bswap32(v) : v;
    }
    void PutWord(uint8_t *p, uint32_t v) const
    {
        if (swapped_)
            v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
    }

    // Where the IPv4 header starts in a frame of this link type, or -1.
    long IpOffset(const std::vector<uint8_t> &f) const
    {
        switch (linktype_) {
        case kLinkEthernet:
            return f.size() >= 14 && Get16(&f[12]) == 0x0800 ? 14 : -1;
        case kLinkLinuxSll:
            return f.size() >= 16 && Get16(&f[14]) == 0x0800 ? 16 : -1;
        default:
            return 0;
        }
    }

private:
    std::unique_ptr<FILE, int (*)(FILE *)> in_;
    uint8_t header_[24];
    bool swapped_ = false;
    uint32_t linktype_ = 0;
};

struct Udp {
    size_t ip = 0, ihl = 0, payload = 0, len = 0;  // offsets in the frame, payload length
    uint32_t src = 0;
    uint16_t sport = 0;
};

// A whole, unfragmented UDP/IPv4 packet in the frame.
bool FindUdp(const std::vector<uint8_t> &f, long ip_offset, Udp &u)
{
    if (ip_offset < 0 || f.size() < static_cast<size_t>(ip_offset) + 20)
        return false;
    const uint8_t *ip = &f[ip_offset];
    const size_t ihl = (ip[0] & 0x0F) * 4u;
    const size_t total = Get16(ip + 2);
    if (ip[0] >> 4 != 4 || ihl < 20 || ip[9] != 17 || (Get16(ip + 6) & 0x3FFF) ||
        total > f.size() - ip_offset || total < ihl + 8) {
        return false;
    }
    const size_t ulen = Get16(ip + ihl + 4);
    if (ulen < 8 || ihl + ulen > total)
        return false;
    u.ip = ip_offset;
    u.ihl = ihl;
    u.payload = ip_offset + ihl + 8;
    u.len = ulen - 8;
    u.src = (uint32_t{ip[12]} << 24) | (ip[13] << 16) | (ip[14] << 8) | ip[15];
    u.sport = Get16(ip + ihl);
    return true;
}

// Puts the clear payload in place of the protected one and makes the IPv4 and UDP lengths and
// checksums anew.
void ReplacePayload(std::vector<uint8_t> &f, const Udp &u, const uint8_t *clear, size_t n)
{
    f.resize(u.payload + n);
    std::memcpy(&f[u.payload], clear, n);
    uint8_t *ip = &f[u.ip];
    uint8_t *udp = ip + u.ihl;
    Put16(ip + 2, static_cast<uint16_t>(u.ihl + 8 + n));
    Put16(ip + 10, 0);
    Put16(ip + 10, Checksum(ip, u.ihl));
    Put16(udp + 4, static_cast<uint16_t>(8 + n));
    Put16(udp + 6, 0);
    uint32_t pseudo = 17 + 8 + n;
    for (int i = 12; i < 20; i += 2)
        pseudo += Get16(ip + i);
    const uint16_t sum = Checksum(udp, 8 + n, pseudo);
    Put16(udp + 6, sum ? sum : 0xFFFF);
}

void Count(Counts &c, srtp_err_status_t status)
{
    switch (status) {
    case srtp_err_status_auth_fail:
        ++c.auth_fail;
        break;
    case srtp_err_status_replay_fail:
    case srtp_err_status_replay_old:
        ++c.replay_fail;
        break;
    default:
        ++c.other_fail;
    }
}

int Decrypt(const char *key_path, const char *in_path, const char *out_path)
{
    std::map<std::pair<uint32_t, uint16_t>, size_t> by_source;
    std::vector<Flow> flows = ReadKeyFile(key_path, &by_source);
    struct Closer {
        std::vector<Flow> &f;
        ~Closer() { CloseSessions(f); }
    } closer{flows};
    for (Flow &flow : flows)
        OpenSession(flow, ssrc_any_inbound);

    Pcap in(in_path);
    FILE *out = std::fopen(out_path, "wb");
    if (!out)
        throw Failure(std::string("cannot write ") + out_path + ": " + std::strerror(errno));
    std::fwrite(in.header(), 1, 24, out);
    uint8_t record[16];
    std::vector<uint8_t> frame, buf;
    uint64_t unlisted = 0;
    uint64_t frame_no = 0;  // 1 for the first, as tshark counts
    while (in.Next(record, frame)) {
        ++frame_no;
        Udp u;
        auto found = by_source.end();
        if (FindUdp(frame, in.IpOffset(frame), u)) {
            found = by_source.find({u.src, u.sport});
            if (found == by_source.end() && (u.sport & 1)) {
                found = by_source.find({u.src, static_cast<uint16_t>(u.sport - 1)});
            }
        }
        if (found == by_source.end()) {
            ++unlisted;
        } else {
            Flow &flow = flows[found->second];
            ++flow.counts.packets;
            const uint8_t *payload = &frame[u.payload];
            if (IsKeepAlive(payload, u.len)) {
                ++flow.counts.keepalive;
            } else {
                buf.assign(payload, payload + u.len);
                int len = static_cast<int>(u.len);
                const bool rtcp = (u.sport & 1) || LooksLikeRtcp(payload, u.len);
                const srtp_err_status_t status =
                    rtcp ? srtp_unprotect_rtcp(flow.session, buf.data(), &len)
                         : srtp_unprotect(flow.session, buf.data(), &len);
                if (status != srtp_err_status_ok) {
                    Count(flow.counts, status);
                    // What failed, for whoever reads the report: frame number, kind, status and
                    // the first bytes (headers only: the payload is still protected).
                    if (++flow.reported <= kReportedFailures) {
                        const std::string head = ToHex(payload, std::min<size_t>(u.len, 12));
                        std::fprintf(stderr,
                                     "srtp_pcap_decrypt: %s frame %llu: %s of %u bytes, status %d, "
                                     "starts %s\n",
                                     flow.name.c_str(), static_cast<unsigned long long>(frame_no),
                                     rtcp ? "SRTCP" : "SRTP", static_cast<unsigned>(u.len),
                                     static_cast<int>(status), head.c_str());
                    }
                    continue;
                }
                ++(rtcp ? flow.counts.rtcp_ok : flow.counts.rtp_ok);
                ReplacePayload(frame, u, buf.data(), static_cast<size_t>(len));
                // FindUdp took only whole packets: the frame is complete, as captured and as kept.
                in.PutWord(record + 8, static_cast<uint32_t>(frame.size()));
                in.PutWord(record + 12, static_cast<uint32_t>(frame.size()));
            }
        }
        std::fwrite(record, 1, 16, out);
        std::fwrite(frame.data(), 1, frame.size(), out);
    }
    if (std::fclose(out) != 0)
        throw Failure(std::string("cannot write ") + out_path);
    if (unlisted) {
        std::fprintf(stderr, "srtp_pcap_decrypt: %llu packets of no listed flow copied unchanged\n",
                     static_cast<unsigned long long>(unlisted));
    }
    std::string json = "{";
    for (const Flow &flow : flows) {
        const Counts &c = flow.counts;
        if (json.size() > 1)
            json += ", ";
        json += "\"" + flow.name + "\": {\"packets\": " + std::to_string(c.packets) +
                ", \"rtp_ok\": " + std::to_string(c.rtp_ok) +
                ", \"rtcp_ok\": " + std::to_string(c.rtcp_ok) +
                ", \"auth_fail\": " + std::to_string(c.auth_fail) +
                ", \"replay_fail\": " + std::to_string(c.replay_fail) +
                ", \"other_fail\": " + std::to_string(c.other_fail) +
                ", \"keepalive\": " + std::to_string(c.keepalive) + "}";
    }
    std::printf("%s}\n", json.c_str());
    return 0;
}

int Protect(const char *key_path)
{
    std::vector<Flow> flows = ReadKeyFile(key_path, nullptr);
    flows.resize(1);
    struct Closer {
        std::vector<Flow> &f;
        ~Closer() { CloseSessions(f); }
    } closer{flows};
    OpenSession(flows[0], ssrc_any_outbound);
    std::string line;
    std::vector<uint8_t> packet;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!ParseHex(line, packet) || packet.size() < 8) {
            throw Failure("input line " + std::to_string(number) + ": not a packet in hex");
        }
        int len = static_cast<int>(packet.size());
        const bool rtcp = LooksLikeRtcp(packet.data(), packet.size());
        packet.resize(packet.size() + SRTP_MAX_TRAILER_LEN);
        const srtp_err_status_t status =
            rtcp ? srtp_protect_rtcp(flows[0].session, packet.data(), &len)
                 : srtp_protect(flows[0].session, packet.data(), &len);
        if (status != srtp_err_status_ok) {
            throw Failure("input line " + std::to_string(number) + ": protecting failed (" +
                          std::to_string(status) + ")");
        }
        std::cout << ToHex(packet.data(), static_cast<size_t>(len)) << '\n' << std::flush;
    }
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: srtp_pcap_decrypt KEYFILE IN.pcap OUT.pcap\n"
                 "       srtp_pcap_decrypt --protect KEYFILE < hex packets\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    const bool protect = argc == 3 && std::strcmp(argv[1], "--protect") == 0;
    if (!protect && argc != 4)
        return Usage();
    if (srtp_init() != srtp_err_status_ok) {
        std::fprintf(stderr, "srtp_pcap_decrypt: srtp_init failed\n");
        return 1;
    }
    int rc;
    try {
        rc = protect ? Protect(argv[2]) : Decrypt(argv[1], argv[2], argv[3]);
    } catch (const Failure &e) {
        std::fprintf(stderr, "srtp_pcap_decrypt: %s\n", e.what());
        rc = 1;
    }
    srtp_shutdown();
    return rc;
}

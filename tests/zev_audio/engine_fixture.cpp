#include "engine_fixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

// spandsp's headers redefine some math functions: standard headers first.
#include <spandsp/telephony.h>
#include <spandsp/g722.h>

namespace zevtest {
namespace {

void Put16(std::string *s, uint16_t v)
{
    s->push_back(static_cast<char>(v & 0xff));
    s->push_back(static_cast<char>(v >> 8));
}

void Put32(std::string *s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        s->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }
}

uint32_t Le32(const std::string &b, size_t at)
{
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

}  // namespace

bool ReadWavFile(const std::string &path, Pcm *pcm, int32_t *rate)
{
    std::string b = nuvtest::ReadFile(path);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        return false;
    }
    size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string id = b.substr(at, 4);
        size_t len = Le32(b, at + 4);
        if (id == "fmt " && at + 8 + 16 <= b.size()) {
            *rate = static_cast<int32_t>(Le32(b, at + 12));
        } else if (id == "data") {
            len = std::min(len, b.size() - at - 8);
            pcm->resize(len / 2);
            if (!pcm->empty()) {
                std::memcpy(pcm->data(), b.data() + at + 8, pcm->size() * 2);
            }
            return true;
        }
        at += 8 + len + (len & 1);
    }
    return false;
}

void WriteWavFile(const std::string &path, const Pcm &pcm, int32_t rate)
{
    std::string s = "RIFF";
    uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
    Put32(&s, 36 + data);
    s += "WAVEfmt ";
    Put32(&s, 16);
    Put16(&s, 1);
    Put16(&s, 1);
    Put32(&s, static_cast<uint32_t>(rate));
    Put32(&s, static_cast<uint32_t>(rate) * 2);
    Put16(&s, 2);
    Put16(&s, 16);
    s += "data";
    Put32(&s, data);
    s.append(reinterpret_cast<const char *>(pcm.data()), data);
    nuvtest::WriteFile(path, s);
}

Pcm Speech(double seconds)
{
    const std::string dir = std::string(NUV_BINARY_DIR) + "/tests/zev_audio";
    const std::string raw = dir + "/speech.raw";
    std::ifstream probe(raw, std::ios::binary);
    if (!probe) {
        // -D: sox would dither with a fresh seed every run; without it the speech, and every
        // test on it, stays the same.
        const std::string own = std::to_string(getpid());
        const std::string wav = dir + "/speech." + own + ".wav";
        const char *text =
            "The quick brown fox jumps over the lazy dog. Voice over internet protocol "
            "carries wideband speech at sixteen kilohertz. She sells sea shells by the sea "
            "shore.";
        std::string cmd = "mkdir -p '" + dir + "' && espeak-ng -s 150 -w '" + wav + "' \"" + text +
                          "\" >/dev/null 2>&1 && sox -D '" + wav +
                          "' -r 16000 -c 1 -b 16 -e signed-integer -t raw '" + raw + "." + own +
                          "' >/dev/null 2>&1 && mv -f '" + raw + "." + own + "' '" + raw +
                          "'; rc=$?; rm -f '" + wav + "'; exit $rc";
        if (std::system(cmd.c_str()) != 0) {
            ADD_FAILURE() << "espeak-ng and sox make the test speech (scripts/deps/zev_audio.test)";
            return Pcm(16000, 0);
        }
    }
    std::string bytes = nuvtest::ReadFile(raw);
    Pcm base(bytes.size() / 2);
    std::memcpy(base.data(), bytes.data(), base.size() * 2);
    Pcm pcm;
    size_t want = static_cast<size_t>(seconds * 16000);
    while (pcm.size() < want && !base.empty()) {
        pcm.insert(pcm.end(), base.begin(), base.end());
    }
    pcm.resize(want);
    return pcm;
}

std::vector<uint8_t> SpandspG722Encode(const Pcm &pcm)
{
    g722_encode_state_t *s = g722_encode_init(nullptr, 64000, 0);
    std::vector<uint8_t> codes(pcm.size() / 2);
    int n = g722_encode(s, codes.data(), pcm.data(), static_cast<int>(pcm.size()));
    codes.resize(static_cast<size_t>(n));
    g722_encode_free(s);
    return codes;
}

Pcm SpandspG722Decode(const std::vector<uint8_t> &codes)
{
    g722_decode_state_t *s = g722_decode_init(nullptr, 64000, 0);
    Pcm pcm(codes.size() * 2);
    int n = g722_decode(s, pcm.data(), codes.data(), static_cast<int>(codes.size()));
    pcm.resize(static_cast<size_t>(n));
    g722_decode_free(s);
    return pcm;
}

// text2pcap input: each packet as an offset-0 hex dump.
std::string HexDump(const std::vector<Sent> &packets)
{
    std::ostringstream out;
    char buf[32];
    for (const Sent &s : packets) {
        for (size_t i = 0; i < s.data.size(); ++i) {
            if (i % 16 == 0) {
                snprintf(buf, sizeof(buf), "%s%06zx", i == 0 ? "" : "\n", i);
                out << buf;
            }
            snprintf(buf, sizeof(buf), " %02x", s.data[i]);
            out << buf;
        }
        out << "\n";
    }
    return out.str();
}

// tshark's fields of the packets, one line per packet (or per report block).
std::vector<std::string> Tshark(const nuvtest::ScratchDir &dir, const std::vector<Sent> &packets,
                                int port, const std::string &proto, const std::string &fields,
                                const std::string &options)
{
    std::string name = proto + std::to_string(port);
    nuvtest::WriteFile(dir / (name + ".txt"), HexDump(packets));
    int status = 0;
    nuvtest::RunCommand("text2pcap -q -u " + std::to_string(port) + "," + std::to_string(port) +
                            " '" + (dir / (name + ".txt")) + "' '" + (dir / (name + ".pcap")) +
                            "' 2>&1",
                        &status);
    EXPECT_EQ(status, 0) << "text2pcap (scripts/deps/zev_audio.test)";
    std::string out = nuvtest::RunCommand(
        "tshark -n -r '" + (dir / (name + ".pcap")) + "' -d udp.port==" + std::to_string(port) +
            "," + proto + " " + options + " -T fields -E separator=/t -E occurrence=a " + fields +
            " 2>'" + (dir / (name + ".err")) + "'",
        &status);
    EXPECT_EQ(status, 0) << out << nuvtest::ReadFile(dir / (name + ".err"));
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Fields are tab-separated; several occurrences of one field are joined by commas.
std::vector<std::string> Split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string f; std::getline(in, f, sep);) {
        out.push_back(f);
    }
    return out;
}

}  // namespace zevtest

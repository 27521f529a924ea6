// One packet in text2pcap's input form: offset-prefixed lines of 16 hex bytes.
#ifndef TESTS_AUDIO_SERVICE_TEXT2PCAP_HEX_H
#define TESTS_AUDIO_SERVICE_TEXT2PCAP_HEX_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace audiotest {

inline std::string Text2pcapHex(const std::vector<uint8_t> &packet)
{
    std::string dump;
    char part[24];
    for (size_t i = 0; i < packet.size(); ++i) {
        if (i % 16 == 0) {
            snprintf(part, sizeof(part), "%s%06zx", i == 0 ? "" : "\n", i);
            dump += part;
        }
        snprintf(part, sizeof(part), " %02x", packet[i]);
        dump += part;
    }
    return dump + "\n";
}

}  // namespace audiotest

#endif

// Received RTCP compounds through both splitters and the per-type parsers, and the same bytes
// cut into per-track compounds for the merge.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "zev_rtcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exactly sized copy, so that any read past the input is caught.
    std::unique_ptr<uint8_t[]> buf(new uint8_t[size == 0 ? 1 : size]);
    memcpy(buf.get(), data, size);
    const uint32_t len = static_cast<uint32_t>(size);

    std::vector<_RTCP_PACKET> out(20);
    uint8_t count = 0;
    ZEV_ParseRtcpToSingleStream(buf.get(), len, out.data(), &count, 20);
    _RTCP_FBTMMBR_INFO info{};
    ZEV_ParseRtcpToSingleStreamForKX47(buf.get(), len, out.data(), &count, 20, &info);

    std::vector<_RTCP_BLOCK> blocks(RTCP_LIST_ROOM);
    uint32_t consumed = 0;
    uint8_t n = 0;
    ZEV_ParseSRPacket(buf.get(), &consumed, blocks.data(), &n, RTCP_LIST_ROOM, len);
    n = 0;
    ZEV_ParseRRPacket(buf.get(), &consumed, blocks.data(), &n, RTCP_LIST_ROOM, len);
    n = 0;
    ZEV_ParseSDESPacket(buf.get(), &consumed, blocks.data(), &n, len);
    n = 0;
    ZEV_ParsePSFBPacket(buf.get(), &consumed, blocks.data(), &n, RTCP_LIST_ROOM, len);

    // Tracks: each starts with a 2-byte length (up to 0xFFFF, as a track might claim).
    std::vector<_RTCP_PACKET> tracks;
    for (size_t at = 0; at + 2 <= size && tracks.size() < 20;) {
        uint32_t want = static_cast<uint32_t>(data[at]) << 8 | data[at + 1];
        at += 2;
        _RTCP_PACKET t{};
        size_t take = size - at < RTCP_PACKET_MAX ? size - at : RTCP_PACKET_MAX;
        take = want < take ? want : take;
        memcpy(t.aucData, data + at, take);
        t.usLen = static_cast<uint16_t>(want);
        tracks.push_back(t);
        at += take;
    }
    uint8_t merged[RTCP_PACKET_MAX];
    uint32_t mergedLen = 0;
    _RTCP_TMMBR_INFO table[RTCP_TMMBR_TABLE] = {};
    ZEV_ComposeOneTrackRtcp(tracks.data(), static_cast<uint8_t>(tracks.size()), merged, &mergedLen,
                            1400, table);
    return 0;
}

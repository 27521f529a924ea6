// RTCP datagrams of any length and content into a video instance's receive path, over the
// engine stand-in: an up stream with its RTCP decoder and three down streams (one stopped), so
// that splitting, routing, the TMMBR answer and event, and the TMMBN wait all run. Nothing may
// read or write out of bounds.
//
// Input layout: one flags byte, then the datagram. Flags bit 0: SRTP on for receiving (no
// session, so only requests in clear get through).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mmv_instance.h"
#include "mmv_service.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "svc_rtcp.h"

namespace {

int Ignore(void *, uint32_t, void *, void *, uint32_t)
{
    return 0;
}

struct Service {
    tagMMVINSTANCE *mmv = nullptr;
    Service()
    {
        static char path[4] = "";
        tagMMVINITPARAMS init{};
        init.pszLogPath = path;
        MMVInit(&init);
        mmv = static_cast<tagMMVINSTANCE *>(
            OSAK_MemMallocS(sizeof(tagMMVINSTANCE), 0, __LINE__, __FILE__));
        MmvDownStreamLockInit(mmv);
        MmvListAppend(mmv);
        mmv->pfnSessionCallBack = Ignore;
        mmv->uiArsMaxBitRate = 500;
        tagMMVUPSTREAM &up = mmv->astSvcUpStream[0];
        MmvUpSsrcSet(&up, 0x0A000001);
        up.uiWidth = 640;
        up.uiHeight = 360;
        ZEV_V_Decoder_Create(&up.hDecChannel, 1, ZEV_V_ROLE_RTCP);
        ZEV_V_Decoder_Start(up.hDecChannel);
        up.bDecStart = 1;
        const uint32_t slots[] = {0, 5, 23};
        for (uint32_t i : slots) {
            tagMMVDOWNSTREAM &down = mmv->astSvcDownStream[i];
            down.uiSsrc = 0xD0000000 + i;
            ZEV_V_Decoder_Create(&down.hDecChannel, 1, ZEV_V_ROLE_MEDIA);
            if (i != 5) {
                ZEV_V_Decoder_Start(down.hDecChannel);
                down.bDecStart = 1;
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Service service;
    if (size < 1) {
        return 0;
    }
    MmvFlagSet(&service.mmv->bSrtpRecvEnable,
               (data[0] & 1) != 0 ? MMV_SRTP_ON_NO_SESSION : MMV_SRTP_OFF);
    // An exact-size copy, so a read past the datagram is caught.
    std::vector<uint8_t> datagram(data + 1, data + size);
    VideoSvcDecoderRecvRtcpPacket(service.mmv, datagram.data(),
                                  static_cast<uint32_t>(datagram.size()));
    return 0;
}

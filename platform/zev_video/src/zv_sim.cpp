// The test control of zev_video_sim.h: failure injection, message injection and read access
// to the stored records and counters.

#include "zv_core.h"

#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace zv {

std::atomic<int> g_failArmed{0};

namespace {

std::mutex g_simMu;
std::map<std::string, int32_t> &Failures()
{
    static auto *failures = new std::map<std::string, int32_t>();
    return *failures;
}
std::set<std::string> &Partials()
{
    static auto *partials = new std::set<std::string>();
    return *partials;
}

// The first media-role object of the kind whose SSRC (as `ssrcOf` reads it) is uiSsrc.
template <class T, class SsrcOf>
int32_t FindMediaObject(Kind kind, uint32_t uiSsrc, ZEV_V_HANDLE *phObject, SsrcOf ssrcOf)
{
    if (phObject == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    std::vector<std::pair<const void *, std::shared_ptr<T>>> found;
    {
        std::lock_guard<std::mutex> lock(Eng().mu);
        for (const auto &o : Eng().objects) {
            if (o.second->kind == kind) {
                found.emplace_back(o.first, std::static_pointer_cast<T>(o.second));
            }
        }
    }
    // Each object's lock is taken outside the engine's.
    for (const auto &e : found) {
        if (e.second->Role() == ZEV_V_ROLE_MEDIA && ssrcOf(*e.second) == uiSsrc) {
            *phObject = const_cast<void *>(e.first);
            return ZEV_V_OK;
        }
    }
    return ZEV_V_ERR_HANDLE;
}

}  // namespace

int32_t TakeFailure(const char *function)
{
    std::lock_guard<std::mutex> lock(g_simMu);
    auto it = Failures().find(function);
    if (it == Failures().end()) {
        return 0;
    }
    int32_t code = it->second;
    Failures().erase(it);
    g_failArmed = static_cast<int>(Failures().size());
    return code;
}

bool PartialAnswer(const char *function)
{
    std::lock_guard<std::mutex> lock(g_simMu);
    return Partials().count(function) != 0;
}

}  // namespace zv

using namespace zv;

extern "C" {

ZEV_V_API int32_t ZevVideoSim_FailNext(const char *pcFunction, int32_t iCode)
{
    if (pcFunction == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lock(g_simMu);
    if (iCode == 0) {
        Failures().erase(pcFunction);
    } else {
        Failures()[pcFunction] = iCode;
    }
    g_failArmed = static_cast<int>(Failures().size());
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZevVideoSim_SetPartialAnswer(const char *pcFunction, uint32_t bOn)
{
    if (pcFunction == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lock(g_simMu);
    if (bOn != 0) {
        Partials().insert(pcFunction);
    } else {
        Partials().erase(pcFunction);
    }
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZevVideoSim_InjectMessage(uint32_t uiMsgId, ZEV_V_HANDLE hObject,
                                            const void *pData, uint32_t uiLength)
{
    if (pData == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    const uint32_t want =
        uiMsgId == ZEV_V_MSG_CAMERA_CHANGED ? sizeof(ZEV_V_CAMERA_INFO) : sizeof(uint32_t);
    if (uiLength != want) {
        return ZEV_V_ERR_PARAM;
    }
    if (hObject != nullptr && !FindObject(hObject)) {
        return ZEV_V_ERR_HANDLE;
    }
    // The callback gets a copy that lives for the call, as engine messages do.
    std::vector<uint8_t> copy(static_cast<const uint8_t *>(pData),
                              static_cast<const uint8_t *>(pData) + uiLength);
    RaiseMessage(uiMsgId, hObject, copy.data());
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZevVideoSim_GetEngine(ZEV_VIDEO_SIM_ENGINE *pstInfo)
{
    if (pstInfo == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    EngineState &e = Eng();
    std::lock_guard<std::mutex> lock(e.mu);
    memset(pstInfo, 0, sizeof(*pstInfo));
    pstInfo->bInited = e.inited ? 1 : 0;
    pstInfo->stInit = e.init;
    pstInfo->uiSetParamsCalls = e.setParamsCalls;
    pstInfo->uiAppState = e.appState;
    pstInfo->iNetAteMode = e.netAte;
    pstInfo->stBwe = e.bwe;
    pstInfo->uiBweCalls = e.bweCalls;
    pstInfo->pJavaVM = e.javaVm;
    pstInfo->pContext = e.context;
    pstInfo->uiUseIndexCalls = e.useIndexCalls;
    pstInfo->uiMsgRegistrations = static_cast<uint32_t>(e.regs.size());
    pstInfo->uiObjects = static_cast<uint32_t>(e.objects.size());
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZevVideoSim_GetCapture(ZEV_V_HANDLE hCapture, ZEV_VIDEO_SIM_CAPTURE *pstInfo)
{
    return OnObject<Capture>(hCapture, Kind::kCapture, pstInfo, [&](Capture &o) {
        memset(pstInfo, 0, sizeof(*pstInfo));
        o.SimInfo(pstInfo);
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZevVideoSim_GetEncoder(ZEV_V_HANDLE hEncoder, ZEV_VIDEO_SIM_ENCODER *pstInfo)
{
    return OnObject<Encoder>(hEncoder, Kind::kEncoder, pstInfo, [&](Encoder &o) {
        memset(pstInfo, 0, sizeof(*pstInfo));
        o.SimInfo(pstInfo);
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZevVideoSim_GetDecoder(ZEV_V_HANDLE hDecoder, ZEV_VIDEO_SIM_DECODER *pstInfo)
{
    return OnObject<Decoder>(hDecoder, Kind::kDecoder, pstInfo, [&](Decoder &o) {
        memset(pstInfo, 0, sizeof(*pstInfo));
        o.SimInfo(pstInfo);
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZevVideoSim_FindEncoder(uint32_t uiSsrc, ZEV_V_HANDLE *phEncoder)
{
    return FindMediaObject<Encoder>(Kind::kEncoder, uiSsrc, phEncoder,
                                    [](Encoder &o) { return o.MediaSsrc(); });
}

ZEV_V_API int32_t ZevVideoSim_FindDecoder(uint32_t uiSsrc, ZEV_V_HANDLE *phDecoder)
{
    return FindMediaObject<Decoder>(Kind::kDecoder, uiSsrc, phDecoder,
                                    [](Decoder &o) { return o.RemoteSsrc(); });
}

ZEV_V_API int32_t ZevVideoSim_GetRender(ZEV_V_HANDLE hRender, ZEV_VIDEO_SIM_RENDER *pstInfo)
{
    return OnObject<Render>(hRender, Kind::kRender, pstInfo, [&](Render &o) {
        memset(pstInfo, 0, sizeof(*pstInfo));
        o.SimInfo(pstInfo);
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZevVideoSim_SetCodecList(const ZEV_V_CODEC_INFO *pstCodecs, uint32_t uiCount)
{
    if (pstCodecs == nullptr && uiCount != 0) {
        return ZEV_V_ERR_PARAM;
    }
    if (uiCount > 64) {
        return ZEV_V_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lock(Eng().mu);
    Eng().codecsSet = pstCodecs != nullptr || uiCount != 0;
    Eng().codecs.assign(pstCodecs, pstCodecs + uiCount);
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZevVideoSim_SetCameras(const char *pcCameras)
{
    std::vector<Camera> check;
    if (pcCameras != nullptr && !ParseCameraList(pcCameras, &check)) {
        return ZEV_V_ERR_PARAM;
    }
    SetCameraList(pcCameras);
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZevVideoSim_GetLastInput(ZEV_V_HANDLE hCapture, ZEV_VIDEO_SIM_INPUT *pstInfo,
                                           uint8_t *pucData, uint32_t uiSize)
{
    if (pstInfo == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    auto cap = Find<Capture>(hCapture, Kind::kCapture);
    if (!cap) {
        return ZEV_V_ERR_HANDLE;
    }
    return cap->LastInput(pstInfo, pucData, uiSize);
}

ZEV_V_API int32_t ZevVideoSim_EmitRtcp(ZEV_V_HANDLE hEncoder, const uint8_t *pucPkt, uint32_t uiLen)
{
    if (pucPkt == nullptr || uiLen == 0) {
        return ZEV_V_ERR_PARAM;
    }
    auto enc = Find<Encoder>(hEncoder, Kind::kEncoder);
    return enc ? enc->EmitRaw(pucPkt, uiLen) : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZevVideoSim_SetFirstSequence(uint32_t uiSeq)
{
    Eng().firstSeq = uiSeq <= 0xFFFF ? static_cast<int32_t>(uiSeq) : -1;
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZevVideoSim_SetBandwidthCap(uint32_t uiKbps)
{
    Eng().bandwidthCap = uiKbps;
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZevVideoSim_CheckPicture(const uint8_t *pucPicture, uint32_t uiLength,
                                           uint32_t *puiNumber)
{
    if (pucPicture == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    return CheckStamp(pucPicture, uiLength, puiNumber) ? ZEV_V_OK : ZEV_V_ERR_BAD_DATA;
}

}  // extern "C"

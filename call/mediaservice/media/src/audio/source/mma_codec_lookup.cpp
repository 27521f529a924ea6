// Codec lookups over the engine's codec list: the default description of a codec by name (a
// substring match, so "AMR" finds whichever of "AMR" and "AMR-WB" the engine lists first) and
// its sample rate (an exact match).

#include <string.h>

#include "mma_codec.h"
#include "mma_error_ring.h"
#include "mma_log.h"
#include "mma_service.h"

namespace {

constexpr uint32_t kDefaultSampleRate = 8000;

// The engine's entry at an index, its failure recorded; false when the engine refused.
bool CodecAt(int32_t index, _ZEV_CODEC_PARAMS_STRU *codec, _ZEV_ENCODE_MODE_STRU *mode)
{
    int32_t ret = ZEV_GetCodecInfor(index, codec, mode);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_GetCodecInfor");
        return false;
    }
    return true;
}

// The engine's name, terminated within its array.
void NameOf(const _ZEV_CODEC_PARAMS_STRU &codec, char (&out)[sizeof(codec.cCodecName) + 1])
{
    memcpy(out, codec.cCodecName, sizeof(codec.cCodecName));
    out[sizeof(codec.cCodecName)] = '\0';
}

}  // namespace

uint32_t GetDefaultCodecInfo(const char *pszCodecName, _ZEV_CODEC_PARAMS_STRU *pstCodec,
                             _ZEV_ENCODE_MODE_STRU *pstMode)
{
    if (pszCodecName == nullptr || pstCodec == nullptr || pstMode == nullptr) {
        MMA_LOG_ERR("err>GetDefaultCodecInfo pCodecName is NULL!");
        return MMA_FAIL;
    }
    int32_t count = g_iMmaCodecNum.load();
    MMA_LOG_INFO("GetDefaultCodecInfo : Name(%s),codec number:%d !", pszCodecName, count);
    _ZEV_CODEC_PARAMS_STRU codec;
    _ZEV_ENCODE_MODE_STRU mode;
    memset(&codec, 0, sizeof(codec));
    memset(&mode, 0, sizeof(mode));
    for (int32_t i = 0; i < count; ++i) {
        if (!CodecAt(i, &codec, &mode)) {
            continue;
        }
        char name[sizeof(codec.cCodecName) + 1];
        NameOf(codec, name);
        if (strstr(name, pszCodecName) != nullptr) {
            MMA_LOG_INFO("ZEV_GetCodecInfor for (%s) at index[%d]!", pszCodecName, i);
            *pstCodec = codec;
            *pstMode = mode;
            return MMA_OK;
        }
    }
    MMA_LOG_INFO("GetDefaultCodecInfo: No info for (%s) !", pszCodecName);
    return MMA_FAIL;
}

uint32_t GetSampleRate(const char *pszCodecName)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (pszCodecName == nullptr) {
        MMA_LOG_ERR("err>pCodecName is NULL!");
        return kDefaultSampleRate;
    }
    uint32_t rate = kDefaultSampleRate;
    int32_t count = g_iMmaCodecNum.load();
    for (int32_t i = 0; i < count; ++i) {
        _ZEV_CODEC_PARAMS_STRU codec;
        _ZEV_ENCODE_MODE_STRU mode;
        memset(&codec, 0, sizeof(codec));
        memset(&mode, 0, sizeof(mode));
        if (!CodecAt(i, &codec, &mode)) {
            continue;
        }
        char name[sizeof(codec.cCodecName) + 1];
        NameOf(codec, name);
        if (strcmp(name, pszCodecName) == 0) {
            rate = static_cast<uint32_t>(codec.iSampleFreq);
            MMA_LOG_INFO("Codec(%s) found in (%d)", pszCodecName, i);
            break;
        }
    }
    MMA_LOG_INFO("Codec(%s) sampleRate(%d)", pszCodecName, static_cast<int>(rate));
    return rate;
}

extern "C" uint32_t MMAGetClockRate(const char *pszCodecName)
{
    return GetSampleRate(pszCodecName);
}

#include "record_reader.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

class Describer {
public:
    void Text(const char *name, const char *text, size_t capacity)
    {
        out_ += name;
        out_ += '=';
        out_.append(text, strnlen(text, capacity));
        out_ += '\n';
    }
    void Number(const char *name, uint64_t value) { Line(name, std::to_string(value)); }
    void Signed(const char *name, int64_t value) { Line(name, std::to_string(value)); }
    void Pointer(const char *name, uintptr_t value)
    {
        char buf[32];
        snprintf(buf, sizeof(buf), "0x%" PRIxPTR, value);
        Line(name, buf);
    }
    template <typename T>
    void Array(const char *name, const T *values, size_t count)
    {
        std::string joined;
        for (size_t i = 0; i < count; ++i) {
            joined += (i == 0 ? "" : ",") + std::to_string(values[i]);
        }
        Line(name, joined);
    }
    size_t Finish(char *out, size_t size) const
    {
        if (size > 0) {
            size_t n = out_.size() < size - 1 ? out_.size() : size - 1;
            memcpy(out, out_.data(), n);
            out[n] = '\0';
        }
        return out_.size();
    }

private:
    void Line(const char *name, const std::string &value)
    {
        out_ += name;
        out_ += '=';
        out_ += value;
        out_ += '\n';
    }
    std::string out_;
};

#define TEXT(prefix, rec, f) d.Text(prefix #f, (rec).f, sizeof((rec).f))
#define NUM(prefix, rec, f) d.Number(prefix #f, (rec).f)
#define SIGNED(prefix, rec, f) d.Signed(prefix #f, (rec).f)
#define PTR(prefix, rec, f) d.Pointer(prefix #f, reinterpret_cast<uintptr_t>((rec).f))
#define ARRAY(prefix, rec, f) d.Array(prefix #f, (rec).f, sizeof((rec).f) / sizeof((rec).f[0]))

void DescribeAudioCodec(Describer &d, const tagMMACODEC &c, const std::string &prefix)
{
    const std::string p = prefix + ".";
    d.Text((p + "acCodecName").c_str(), c.acCodecName, sizeof(c.acCodecName));
    d.Number((p + "uiPayloadType").c_str(), c.uiPayloadType);
    d.Number((p + "bVad").c_str(), c.bVad);
    d.Number((p + "uiSampleRate").c_str(), c.uiSampleRate);
    d.Number((p + "uiBandWidth").c_str(), c.uiBandWidth);
    d.Number((p + "uiPacketTime").c_str(), c.uiPacketTime);
    d.Number((p + "ui2833Pt").c_str(), c.ui2833Pt);
    d.Number((p + "uiCodecParam").c_str(), c.uiCodecParam);
    d.Number((p + "enBrMode").c_str(), c.enBrMode);
    d.Number((p + "bFormatType").c_str(), c.bFormatType);
    d.Number((p + "bMuxConfigPresent").c_str(), c.bMuxConfigPresent);
    d.Array((p + "aucStreamMuxConfig").c_str(), c.aucStreamMuxConfig, 4);
    d.Number((p + "ulStreamMuxConfig").c_str(), c.ulStreamMuxConfig);
    d.Array((p + "aucConfig2").c_str(), c.aucConfig2, 4);
    d.Number((p + "ulConfig2").c_str(), c.ulConfig2);
    d.Number((p + "bIsPositiveSeq").c_str(), c.bIsPositiveSeq);
}

void DescribeVideoCodec(Describer &d, const tagMMVCODEC &c, const std::string &prefix)
{
    const std::string p = prefix + ".";
    d.Text((p + "acCodecName").c_str(), c.acCodecName, sizeof(c.acCodecName));
    d.Number((p + "uiPayloadType").c_str(), c.uiPayloadType);
    d.Number((p + "usPtNum").c_str(), c.usPtNum);
    d.Array((p + "ausPt").c_str(), c.ausPt, MMV_CODEC_PT_NUM);
    d.Array((p + "ausPtCodecType").c_str(), c.ausPtCodecType, MMV_CODEC_PT_NUM);
    d.Array((p + "auiPtParam3").c_str(), c.auiPtParam3, MMV_CODEC_PT_NUM);
    d.Number((p + "uiEncWidth").c_str(), c.uiEncWidth);
    d.Number((p + "uiEncHeight").c_str(), c.uiEncHeight);
    d.Number((p + "uiBitRate").c_str(), c.uiBitRate);
    d.Number((p + "uiMinBitRate").c_str(), c.uiMinBitRate);
    d.Number((p + "uiMaxBitRate").c_str(), c.uiMaxBitRate);
    d.Number((p + "usFrameRate").c_str(), c.usFrameRate);
    d.Number((p + "uiStreamOption").c_str(), c.uiStreamOption);
    d.Number((p + "usKeyInterval").c_str(), c.usKeyInterval);
    d.Number((p + "usProfile").c_str(), c.usProfile);
    d.Number((p + "uiLevel").c_str(), c.uiLevel);
    d.Number((p + "ucPacketMode").c_str(), c.ucPacketMode);
    d.Number((p + "uiExt7").c_str(), c.uiExt7);
    d.Number((p + "uiTable1Num").c_str(), c.uiTable1Num);
    d.Array((p + "astTable1[0]").c_str(), c.astTable1[0].auiValue, 4);
    d.Number((p + "uiTable2Num").c_str(), c.uiTable2Num);
    d.Array((p + "astTable2[0]").c_str(), c.astTable2[0].auiValue, 6);
}

void DescribeRender(Describer &d, const tagMMVRENDER &r, const std::string &prefix)
{
    const std::string p = prefix + ".";
    d.Number((p + "uiFlag").c_str(), r.uiFlag);
    d.Pointer((p + "hRender").c_str(), reinterpret_cast<uintptr_t>(r.hRender));
    const uint32_t show[] = {r.stShowRect.uiX, r.stShowRect.uiY, r.stShowRect.uiWidth,
                             r.stShowRect.uiHeight};
    d.Array((p + "stShowRect").c_str(), show, 4);
    const uint32_t src[] = {r.stSrcRect.uiX, r.stSrcRect.uiY, r.stSrcRect.uiWidth,
                            r.stSrcRect.uiHeight};
    d.Array((p + "stSrcRect").c_str(), src, 4);
    d.Text((p + "acStartImage").c_str(), r.acStartImage, sizeof(r.acStartImage));
    d.Number((p + "uiDisplayType").c_str(), r.uiDisplayType);
    d.Number((p + "uiMirrorType").c_str(), r.uiMirrorType);
    d.Number((p + "uiRotateType").c_str(), r.uiRotateType);
    d.Number((p + "uiOrientation").c_str(), r.uiOrientation);
}

}  // namespace

size_t ReadAudioOpenParams(const tagMMAOPENPARAMS *pstParams, char *pszOut, size_t outSize)
{
    Describer d;
    const tagMMAOPENPARAMS &r = *pstParams;
    NUM("stDevice.", r.stDevice, ulDeviceMask);
    NUM("stDevice.", r.stDevice, uiInDeviceId);
    TEXT("stDevice.", r.stDevice, szPlayFile);
    NUM("stDevice.", r.stDevice, ulInReserved);
    NUM("stDevice.", r.stDevice, uiOutDeviceId);
    TEXT("stDevice.", r.stDevice, szRecordFile);
    NUM("stDevice.", r.stDevice, ulOutReserved);
    NUM("stDevice.", r.stDevice, ulClockRate);
    NUM("stDevice.", r.stDevice, uiOption);
    DescribeAudioCodec(d, r.stEncoder, "stEncoder");
    DescribeAudioCodec(d, r.stDecoder, "stDecoder");
    NUM("stTrans.", r.stTrans, bSrtp);
    TEXT("stTrans.", r.stTrans, acLocalIp);
    NUM("stTrans.", r.stTrans, ulLocalAddrExt);
    NUM("stTrans.", r.stTrans, usLocalPort);
    TEXT("stTrans.", r.stTrans, acRemoteIp);
    NUM("stTrans.", r.stTrans, ulRemoteAddrExt);
    NUM("stTrans.", r.stTrans, usRemotePort);
    NUM("stTrans.", r.stTrans, usRemoteRtcpPort);
    TEXT("stTrans.", r.stTrans, acExtIp);
    NUM("stTrans.", r.stTrans, ulExtAddrExt);
    NUM("stTrans.", r.stTrans, usExtPort);
    SIGNED("stTrans.", r.stTrans, iQos);
    NUM("stTrans.", r.stTrans, uiTransParam2);
    NUM("stVolume.", r.stVolume, ulVolumeMask);
    NUM("stVolume.", r.stVolume, uiMicVolume);
    NUM("stVolume.", r.stVolume, uiSpkVolume);
    NUM("stVolume.", r.stVolume, uiMicGain);
    NUM("stVolume.", r.stVolume, uiSpkGain);
    NUM("stVolume.", r.stVolume, ulMuteOption);
    PTR("", r, hPreOpenMma);
    PTR("", r, hPreOpenMmaAlt);
    NUM("", r, uiReserved);
    NUM("", r, uiCallId);
    NUM("", r, uiNetAteSwitch);
    NUM("", r, ucRedundancyPT);
    NUM("", r, uiRedundantLevel);
    NUM("", r, uiTunnelA);
    NUM("", r, uiTunnelB);
    SIGNED("", r, iMaxCodecBitrate);
    SIGNED("", r, iMinCodecBitrate);
    SIGNED("", r, iMaxIPBitrate);
    SIGNED("", r, iMaxFramerate);
    SIGNED("", r, iMinFramerate);
    SIGNED("", r, iRedDepth);
    SIGNED("", r, iMaxRedDepth);
    SIGNED("", r, iEnableThreshold);
    SIGNED("", r, iLongSolvePercent);
    NUM("", r, uiRtpTimeStampFormat);
    NUM("", r, uiKeepAlivePeriod);
    PTR("", r, pfnCallback);
    PTR("", r, pUserData);
    NUM("", r, uiSsrcSendStart);
    NUM("", r, uiSsrcSendEnd);
    return d.Finish(pszOut, outSize);
}

size_t ReadVideoOpenParams(const tagMMVOPENPARAMS *pstParams, char *pszOut, size_t outSize)
{
    Describer d;
    const tagMMVOPENPARAMS &r = *pstParams;
    NUM("stDevice.", r.stDevice, uiFlag);
    NUM("stDevice.", r.stDevice, uiCaptureId);
    NUM("stDevice.", r.stDevice, uiVideoOrient);
    NUM("stDevice.", r.stDevice, uiDataParam);
    PTR("stDevice.", r.stDevice, pfnDataCallBack);
    TEXT("stDevice.", r.stDevice, acFileInName);
    NUM("stDevice.", r.stDevice, uiUniDeviceId);
    TEXT("stDevice.", r.stDevice, szCameraName);
    TEXT("stDevice.", r.stDevice, szCameraID);
    DescribeVideoCodec(d, r.stEncoder, "stEncoder");
    DescribeVideoCodec(d, r.stDecoder, "stDecoder");
    NUM("stTrans.", r.stTrans, uiIpType);
    TEXT("stTrans.", r.stTrans, acLocalIp);
    TEXT("stTrans.", r.stTrans, acRemoteIp);
    NUM("stTrans.", r.stTrans, usLocalPort);
    NUM("stTrans.", r.stTrans, usRemotePort);
    NUM("stTrans.", r.stTrans, usRemoteRtcpPort);
    NUM("stTrans.", r.stTrans, uiLocalAddrExt);
    NUM("stTrans.", r.stTrans, uiRemoteAddrExt);
    NUM("stTrans.", r.stTrans, bUseRtcpFir);
    NUM("stTrans.", r.stTrans, bSrtp);
    NUM("stTrans.", r.stTrans, uiMtu);
    NUM("stTrans.", r.stTrans, bUseRtcpPli);
    NUM("stTrans.", r.stTrans, bSupportNack);
    DescribeRender(d, r.stLocalRender, "stLocalRender");
    DescribeRender(d, r.stRemoteRender, "stRemoteRender");
    NUM("", r, uiReserved1);
    PTR("", r, pfnCallBack);
    PTR("", r, pUserData);
    PTR("", r, pfnSessionCallBack);
    PTR("", r, pSessionUserData);
    NUM("", r, uiVersion);
    NUM("", r, uiBweSwitch1);
    NUM("", r, uiBweSwitch2);
    NUM("", r, bTmmbrEnabled);
    NUM("", r, uiRtpHdrExtId);
    NUM("stOsdParams.", r.stOsdParams, bEnable);
    ARRAY("stOsdParams.", r.stOsdParams, auiOsdParam);
    TEXT("stOsdParams.", r.stOsdParams, acOsdString);
    NUM("stOsdParams.", r.stOsdParams, uiOsdSet);
    NUM("", r, uiReserved3);
    NUM("", r, uiKeepAliveInterval);
    NUM("", r, uiSsrcSendStart);
    NUM("", r, uiSsrcSendEnd);
    return d.Finish(pszOut, outSize);
}

#include "MediaVideoParams.h"

#include <string.h>

#include <algorithm>
#include <iterator>

#include "MediaServiceLog.h"
#include "nuv_safe.h"

namespace {

constexpr uint32_t kIpTypeV6 = 23;
constexpr uint32_t kIpTypeV4 = 2;

/* A count that a caller filled beyond its table is cut to the table, so that neither this
 * copy nor the service that walks the record by the count reads past it. */
template <typename Count>
Count ClampCount(Count count, size_t tableSize)
{
    return count > tableSize ? static_cast<Count>(tableSize) : count;
}

}  // namespace

/* A missing destination or source of a Copy is logged under the Copy's name and nothing is
 * written. */
#define RETURN_UNLESS_BOTH_GIVEN(pDest, pSrc)               \
    do {                                                    \
        if ((pDest) == nullptr) {                           \
            MEDIASERVICE_LOG(E_LOG_ERROR, "pDest is NULL"); \
            return;                                         \
        }                                                   \
        if ((pSrc) == nullptr) {                            \
            MEDIASERVICE_LOG(E_LOG_ERROR, "pSrc is NULL");  \
            return;                                         \
        }                                                   \
    } while (0)

void InitMMVRenderRecord(tagMMVRENDER *pstRender)
{
    memset(pstRender, 0, sizeof(*pstRender));
    pstRender->stShowRect = {0, 0, 352, 288};
    pstRender->stSrcRect = {0, 0, 352, 288};
}

void InitMMVCodecRecord(tagMMVCODEC *pstCodec)
{
    memset(pstCodec, 0, sizeof(*pstCodec));
    std::fill(std::begin(pstCodec->ausPtCodecType), std::end(pstCodec->ausPtCodecType), 2);
}

void InitMMVOpenParamsRecord(tagMMVOPENPARAMS *pstParams)
{
    memset(pstParams, 0, sizeof(*pstParams));
    InitMMVCodecRecord(&pstParams->stEncoder);
    InitMMVCodecRecord(&pstParams->stDecoder);
    pstParams->stTrans.uiIpType = kIpTypeV4;
    pstParams->stTrans.uiMtu = 1500;
    pstParams->stTrans.bSupportNack = 1;
    InitMMVRenderRecord(&pstParams->stLocalRender);
    InitMMVRenderRecord(&pstParams->stRemoteRender);
    pstParams->uiVersion = 1;
    pstParams->stOsdParams.auiOsdParam[3] = 2;
}

CMediaVideoRect::CMediaVideoRect() : m_uiX(0), m_uiY(0), m_uiWidth(640), m_uiHeight(480) {}

CMediaVideoRect::CMediaVideoRect(uint32_t uiX, uint32_t uiY, uint32_t uiWidth, uint32_t uiHeight)
    : m_uiX(uiX), m_uiY(uiY), m_uiWidth(uiWidth), m_uiHeight(uiHeight)
{
}

void CMediaVideoRect::Copy(tagMMVRECT *pDest, const CMediaVideoRect *pSrc) const
{
    RETURN_UNLESS_BOTH_GIVEN(pDest, pSrc);
    pDest->uiX = pSrc->m_uiX;
    pDest->uiY = pSrc->m_uiY;
    pDest->uiWidth = pSrc->m_uiWidth;
    pDest->uiHeight = pSrc->m_uiHeight;
}

CMediaVideoRender::CMediaVideoRender()
    : m_uiParamMask(0),
      m_hRender(nullptr),
      m_uiDisplayType(0),
      m_uiMirrorType(0),
      m_uiRotateType(0),
      m_uiOrientation(0)
{
}

void CMediaVideoRender::Copy(tagMMVRENDER *pDest, const CMediaVideoRender *pSrc) const
{
    RETURN_UNLESS_BOTH_GIVEN(pDest, pSrc);
    pDest->uiFlag = pSrc->m_uiParamMask;
    pDest->hRender = pSrc->m_hRender;
    pSrc->m_ShowRect.Copy(&pDest->stShowRect, &pSrc->m_ShowRect);
    pSrc->m_SrcRect.Copy(&pDest->stSrcRect, &pSrc->m_SrcRect);
    (void)nuv_strcpy_s(pDest->acStartImage, sizeof(pDest->acStartImage),
                       pSrc->m_strStartImage.c_str());
    pDest->uiDisplayType = pSrc->m_uiDisplayType;
    pDest->uiMirrorType = pSrc->m_uiMirrorType;
    pDest->uiRotateType = pSrc->m_uiRotateType;
    pDest->uiOrientation = pSrc->m_uiOrientation;
}

CMediaVideoDevice::CMediaVideoDevice()
    : m_uiFlag(0),
      m_uiCaptureId(0),
      m_uiVideoOrient(0),
      m_uiParamMask(0),
      m_uiDataParam(0),
      m_pfnDataCallBack(nullptr),
      m_uiUniDeviceID(0)
{
}

void CMediaVideoDevice::Copy(tagMMVDEVICE *pDest, const CMediaVideoDevice *pSrc) const
{
    if (pDest == nullptr || pSrc == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pDest or pSrc is NULL");
        return;
    }
    (void)nuv_strcpy_s(pDest->acFileInName, sizeof(pDest->acFileInName),
                       pSrc->m_strFileInName.c_str());
    pDest->uiFlag = pSrc->m_uiFlag;
    pDest->uiCaptureId = pSrc->m_uiCaptureId;
    pDest->uiVideoOrient = pSrc->m_uiVideoOrient;
    pDest->uiDataParam = pSrc->m_uiDataParam;
    pDest->pfnDataCallBack = pSrc->m_pfnDataCallBack;
    pDest->uiUniDeviceId = pSrc->m_uiUniDeviceID;
    if (pSrc->m_strCameraName.empty()) {
        MEDIASERVICE_LOG(E_LOG_INFO, "CameraName is empty");
        return;
    }
    (void)nuv_strcpy_s(pDest->szCameraName, sizeof(pDest->szCameraName),
                       pSrc->m_strCameraName.c_str());
    (void)nuv_strcpy_s(pDest->szCameraID, sizeof(pDest->szCameraID), pSrc->m_strCameraId.c_str());
    MEDIASERVICE_LOG(E_LOG_INFO, "CameraName:%s CameraId:%s", pSrc->m_strCameraName.c_str(),
                     pSrc->m_strCameraId.c_str());
}

CMediaVideoCodec::CMediaVideoCodec()
    : m_uiReserved0(0),
      m_enProtocol(VIDEO_PROTOCOL_H264),
      m_uiReserved(0),
      m_uiPayloadType(0),
      m_uiFrameWidth(0),
      m_uiFrameHeight(0),
      m_uiEncWidth(0),
      m_uiEncHeight(0),
      m_uiEncFrameRate(0),
      m_usReserved(0),
      m_uiBandWidth(256),
      m_uiMinBitRate(64),
      m_uiMaxBitRate(1500),
      m_uiFrameRate(15),
      m_uiStreamOption(1),
      m_uiEncryptBandWidth(0),
      m_usProfile(66),
      m_usLevel(0),
      m_uiPacketMode(0),
      m_uiExt4(0),
      m_uiExt6(0),
      m_uiExt7(0),
      m_usPtNum(0),
      m_uiExt1(0),
      m_uiExt2(0),
      m_uiExt3(0),
      m_usKeyInterval(10),
      m_bHasTable1(0),
      m_uiTable1Num(0),
      m_uiExt5(0),
      m_uiTable2Num(0)
{
    memset(m_ausPtProfile, 0, sizeof(m_ausPtProfile));
    memset(m_ausPt, 0, sizeof(m_ausPt));
    memset(m_ausPtCodecType, 0, sizeof(m_ausPtCodecType));
    memset(m_auiPtParam1, 0, sizeof(m_auiPtParam1));
    memset(m_auiPtParam2, 0, sizeof(m_auiPtParam2));
    memset(m_auiPtParam3, 0, sizeof(m_auiPtParam3));
    memset(m_astTable1, 0, sizeof(m_astTable1));
    memset(m_astTable2, 0, sizeof(m_astTable2));
}

void CMediaVideoCodec::Copy(tagMMVCODEC *pDest, const CMediaVideoCodec *pSrc) const
{
    if (pDest == nullptr || pSrc == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pDest or pSrc is NULL");
        return;
    }
    (void)nuv_strcpy_s(pDest->acCodecName, sizeof(pDest->acCodecName),
                       pSrc->m_strCodecName.c_str());
    pDest->uiReserved = pSrc->m_uiReserved;
    pDest->uiPayloadType = pSrc->m_uiPayloadType;
    pDest->uiMinBitRate = pSrc->m_uiMinBitRate;
    pDest->uiMaxBitRate = pSrc->m_uiMaxBitRate;
    pDest->usFrameRate = static_cast<uint16_t>(pSrc->m_uiFrameRate);
    pDest->uiStreamOption = pSrc->m_uiStreamOption;
    pDest->uiBitRate = pSrc->m_uiBandWidth;
    if (pSrc->m_uiEncryptBandWidth != 0) {
        MEDIASERVICE_LOG(E_LOG_DEBUG, "Encypt data rate: %u", pSrc->m_uiEncryptBandWidth);
        pDest->uiBitRate = pSrc->m_uiEncryptBandWidth;
    }

    pDest->uiFrameWidth = pSrc->m_uiFrameWidth;
    pDest->uiFrameHeight = pSrc->m_uiFrameHeight;
    pDest->uiEncWidth = pSrc->m_uiEncWidth;
    pDest->uiEncHeight = pSrc->m_uiEncHeight;
    pDest->uiEncFrameRate = pSrc->m_uiEncFrameRate;
    pDest->uiLevel = pSrc->m_usLevel;
    pDest->ucPacketMode = static_cast<uint8_t>(pSrc->m_uiPacketMode);
    pDest->usProfile = pSrc->m_usProfile;
    pDest->usKeyInterval = pSrc->m_usKeyInterval;
    pDest->uiExt1 = pSrc->m_uiExt1;
    pDest->uiExt2 = pSrc->m_uiExt2;
    pDest->uiExt3 = pSrc->m_uiExt3;
    pDest->uiExt4 = pSrc->m_uiExt4;
    pDest->uiExt6 = pSrc->m_uiExt6;
    pDest->uiExt7 = pSrc->m_uiExt7;
    pDest->bHasTable1 = pSrc->m_bHasTable1;
    pDest->uiExt5 = pSrc->m_uiExt5;

    const uint32_t uiTable1Num = ClampCount(pSrc->m_uiTable1Num, MMV_CODEC_TABLE1_NUM);
    const uint32_t uiTable2Num = ClampCount(pSrc->m_uiTable2Num, MMV_CODEC_TABLE2_NUM);
    const uint16_t usPtNum = ClampCount(pSrc->m_usPtNum, MMV_CODEC_PT_NUM);
    if (uiTable1Num != pSrc->m_uiTable1Num || uiTable2Num != pSrc->m_uiTable2Num ||
        usPtNum != pSrc->m_usPtNum) {
        MEDIASERVICE_LOG(E_LOG_WARNING,
                         "codec table counts cut to the record: table1 %u->%u, table2 %u->%u, "
                         "pt %u->%u",
                         pSrc->m_uiTable1Num, uiTable1Num, pSrc->m_uiTable2Num, uiTable2Num,
                         static_cast<unsigned int>(pSrc->m_usPtNum),
                         static_cast<unsigned int>(usPtNum));
    }

    pDest->uiTable1Num = uiTable1Num;
    for (uint32_t i = 0; i < uiTable1Num; ++i) {
        memcpy(pDest->astTable1[i].auiValue, pSrc->m_astTable1[i].auiValue,
               sizeof(pDest->astTable1[i].auiValue));
    }

    pDest->uiTable2Num = uiTable2Num;
    for (uint32_t i = 0; i < uiTable2Num; ++i) {
        memcpy(pDest->astTable2[i].auiValue, pSrc->m_astTable2[i].auiValue,
               sizeof(pDest->astTable2[i].auiValue));
    }

    pDest->usPtNum = usPtNum;
    for (uint16_t i = 0; i < usPtNum; ++i) {
        pDest->ausPt[i] = pSrc->m_ausPt[i];
        pDest->ausPtCodecType[i] = pSrc->m_ausPtCodecType[i];
        pDest->ausPtProfile[i] = pSrc->m_ausPtProfile[i];
        pDest->auiPtParam1[i] = pSrc->m_auiPtParam1[i];
        pDest->auiPtParam2[i] = pSrc->m_auiPtParam2[i];
        pDest->auiPtParam3[i] = pSrc->m_auiPtParam3[i];
    }
}

CMediaVideoTrans::CMediaVideoTrans()
    : m_bEncrypted(0),
      m_uiReserved(0),
      m_bUseRtcpFir(0),
      m_bUseRtcpPli(0),
      m_bUseRtcpNack(0),
      m_uiMtu(1500)
{
}

void CMediaVideoTrans::Copy(tagMMVTRANS *pDest, const CMediaVideoTrans *pSrc) const
{
    RETURN_UNLESS_BOTH_GIVEN(pDest, pSrc);
    (void)nuv_strcpy_s(pDest->acLocalIp, sizeof(pDest->acLocalIp),
                       pSrc->m_LocalAddr.m_strIp.c_str());
    pDest->usLocalPort = pSrc->m_LocalAddr.m_usRtpPort;
    pDest->uiLocalAddrExt = pSrc->m_LocalAddr.m_uiAddrExt;
    pDest->uiIpType = pSrc->m_RemoteAddr.m_uiIpType == kIpTypeV6 ? kIpTypeV6 : kIpTypeV4;
    (void)nuv_strcpy_s(pDest->acRemoteIp, sizeof(pDest->acRemoteIp),
                       pSrc->m_RemoteAddr.m_strIp.c_str());
    pDest->usRemoteRtcpPort = pSrc->m_RemoteAddr.m_usRtcpPort;
    pDest->uiRemoteAddrExt = pSrc->m_RemoteAddr.m_uiAddrExt;
    pDest->usRemotePort = pSrc->m_RemoteAddr.m_usRtpPort;
    pDest->bUseRtcpFir = pSrc->m_bUseRtcpFir == 1 ? 1 : 0;
    pDest->bSrtp = pSrc->m_bEncrypted != 0 ? 1 : 0;
    pDest->uiMtu = pSrc->m_uiMtu;
    pDest->bUseRtcpPli = pSrc->m_bUseRtcpPli;
    pDest->bSupportNack = pSrc->m_bUseRtcpNack;
}

CMediaVideoOrient::CMediaVideoOrient()
    : m_uiOrientType(0), m_uiPortrait(0), m_uiLandscape(0), m_uiSeascape(0)
{
}

CMediaVideoRTInfo::CMediaVideoRTInfo()
{
    memset(m_acEncFrameSize, 0, sizeof(m_acEncFrameSize));
    memset(m_acEncProfile, 0, sizeof(m_acEncProfile));
    memset(m_auiEnc, 0, sizeof(m_auiEnc));
    memset(m_acDecFrameSize, 0, sizeof(m_acDecFrameSize));
    memset(m_acDecProfile, 0, sizeof(m_acDecProfile));
    memset(m_auiDec, 0, sizeof(m_auiDec));
    memset(m_auiTail, 0, sizeof(m_auiTail));
}

static_assert(sizeof(tagMediaSvcStatSlot) <= 192, "a statistics slot fits its 192 bytes");

CMediaVideoParams::CMediaVideoParams()
    : m_bEncoderOpen(0),
      m_bDecoderOpen(0),
      m_bSrtpSendEnabled(0),
      m_bSrtpRecvEnabled(0),
      m_bVideoSrtpCryptoEnabled(0),
      m_uiTmmbrBandWidth(0),
      m_uiReserved1(0),
      m_pfnCallBack(nullptr),
      m_pUserData(nullptr),
      /* Copied into every open record; the session sets its own callback later. */
      m_pfnSessionCallBack(nullptr),
      m_pSessionUserData(nullptr),
      m_uiPreviewType(0),
      m_uiAddrChanged(0),
      m_uiStreamKind(0),
      m_uiBweSwitch1(0),
      m_uiBweSwitch2(0),
      m_bTmmbrEnabled(0),
      m_uiKeepAliveInterval(0),
      m_uiRtpHdrExtId(0),
      m_uiSsrcSendStart(0),
      m_uiSsrcSendEnd(0),
      m_uiReserved3(0)
{
    memset(m_aucSvcStatistic, 0, sizeof(m_aucSvcStatistic));
    memset(m_astSsrcRender, 0, sizeof(m_astSsrcRender));
    memset(&m_stOsdParams, 0, sizeof(m_stOsdParams));
}

void CMediaVideoParams::Copy(tagMMVOPENPARAMS *pDest, const CMediaVideoParams *pSrc) const
{
    RETURN_UNLESS_BOTH_GIVEN(pDest, pSrc);
    pDest->uiReserved1 = pSrc->m_uiReserved1;
    pDest->pfnCallBack = pSrc->m_pfnCallBack;
    pDest->pUserData = pSrc->m_pUserData;
    pDest->pfnSessionCallBack = pSrc->m_pfnSessionCallBack;
    pDest->pSessionUserData = pSrc->m_pSessionUserData;

    pSrc->m_Decoder.Copy(&pDest->stDecoder, &pSrc->m_Decoder);
    pSrc->m_Encoder.Copy(&pDest->stEncoder, &pSrc->m_Encoder);
    pSrc->m_LocalRender.Copy(&pDest->stLocalRender, &pSrc->m_LocalRender);
    pSrc->m_Device.Copy(&pDest->stDevice, &pSrc->m_Device);
    pSrc->m_Trans.Copy(&pDest->stTrans, &pSrc->m_Trans);

    pDest->uiReserved3 = pSrc->m_uiReserved3;
    pDest->uiBweSwitch1 = pSrc->m_uiBweSwitch1;
    pDest->uiBweSwitch2 = pSrc->m_uiBweSwitch2;
    pDest->bTmmbrEnabled = pSrc->m_bTmmbrEnabled;
    pDest->uiRtpHdrExtId = pSrc->m_uiRtpHdrExtId;
    pDest->uiKeepAliveInterval = pSrc->m_uiKeepAliveInterval;
    pDest->uiSsrcSendStart = pSrc->m_uiSsrcSendStart;
    pDest->uiSsrcSendEnd = pSrc->m_uiSsrcSendEnd;
    pDest->uiVersion = 1;
    pDest->stOsdParams = pSrc->m_stOsdParams;
}

CMediaVideoSnapParams::CMediaVideoSnapParams() : m_uiFormat(2), m_Rect(0, 0, 0, 0) {}

void CMediaVideoSnapParams::Copy(tagMMVSNAPPARAMS *pDest, const CMediaVideoSnapParams *pSrc) const
{
    if (pDest == nullptr || pSrc == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pDest or pSrc is NULL");
        return;
    }
    pDest->pszPath = pSrc->m_strPath.c_str();
    pDest->uiFormat = pSrc->m_uiFormat;
    pSrc->m_Rect.Copy(&pDest->stRect, &pSrc->m_Rect);
}

CMediaVideoRecordParams::CMediaVideoRecordParams()
    : m_uiRecordType(2),
      m_uiRecordFlag(1),
      m_uiRecordFormat(2),
      m_Rect1(0, 0, 0, 0),
      m_Rect2(0, 0, 0, 0)
{
}

void CMediaVideoRecordParams::Copy(tagMMVRECORDPARAMS *pDest,
                                   const CMediaVideoRecordParams *pSrc) const
{
    if (pDest == nullptr || pSrc == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pDest or pSrc is NULL");
        return;
    }
    (void)nuv_strcpy_s(pDest->acPath, sizeof(pDest->acPath), pSrc->m_strPath.c_str());
    (void)nuv_strcpy_s(pDest->acName, sizeof(pDest->acName), pSrc->m_strName.c_str());
    pDest->uiRecordType = pSrc->m_uiRecordType;
    pDest->uiRecordFlag = pSrc->m_uiRecordFlag;
    pDest->uiRecordFormat = pSrc->m_uiRecordFormat;
    pSrc->m_Rect1.Copy(&pDest->stRect1, &pSrc->m_Rect1);
    pSrc->m_Rect2.Copy(&pDest->stRect2, &pSrc->m_Rect2);
}

CMediaVideoArsSwitch::CMediaVideoArsSwitch() : m_uiValue(0)
{
    std::fill(m_auiSwitch, m_auiSwitch + 5, 0xFFFFu);
}

CMediaRdcTrans::CMediaRdcTrans() : m_uiValue1(0), m_uiValue2(0), m_uiValue3(0) {}

CMediaRdcParams::CMediaRdcParams() : m_uiValue1(0), m_uiValue2(0) {}

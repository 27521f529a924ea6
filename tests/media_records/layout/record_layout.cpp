// Prints the size and the field offsets of every record exchanged between libZEV_Media and
// the two service libraries, and of the media API's host records, as the compiler of the
// build lays them out:
//
//     tagMMAVOLUME 24
//       ulVolumeMask 0 4
//       ...
//
// It needs only the public headers, so it also builds with a cross compiler and runs under
// emulation. The tests compare its output with the checked-in listings and with the
// listings that record_layout.py computes from the records' field lists.

#include <stddef.h>
#include <stdio.h>

#include "media_service_types.h"
#include "mma_records.h"
#include "mmv_records.h"
#include "svc_strategy_records.h"

namespace {

void Record(const char *name, size_t size)
{
    printf("%s %zu\n", name, size);
}

void Field(const char *name, size_t offset, size_t size)
{
    printf("  %s %zu %zu\n", name, offset, size);
}

}  // namespace

// clang-format off
#define RECORD(T) { using Rec = T; Record(#T, sizeof(Rec));
#define FIELD(f) Field(#f, offsetof(Rec, f), sizeof(static_cast<Rec *>(nullptr)->f));
#define END }
// clang-format on

int main()
{
    // clang-format off
    RECORD(tagMMADEVICE)
        FIELD(ulDeviceMask) FIELD(uiInDeviceId) FIELD(szPlayFile) FIELD(ulInReserved)
        FIELD(uiOutDeviceId) FIELD(szRecordFile) FIELD(ulOutReserved) FIELD(ulClockRate)
        FIELD(usReserved1) FIELD(usReserved2) FIELD(uiOption)
    END
    RECORD(tagMMACODEC)
        FIELD(acCodecName) FIELD(uiPayloadType) FIELD(bVad) FIELD(uiSampleRate)
        FIELD(uiBandWidth) FIELD(uiPacketTime) FIELD(ui2833Pt) FIELD(uiCodecParam)
        FIELD(enBrMode) FIELD(bFormatType) FIELD(bMuxConfigPresent) FIELD(aucStreamMuxConfig)
        FIELD(ulStreamMuxConfig) FIELD(aucConfig2) FIELD(ulConfig2) FIELD(bIsPositiveSeq)
    END
    RECORD(tagMMATRANS)
        FIELD(ulReserved) FIELD(bSrtp) FIELD(acLocalIp) FIELD(ulLocalAddrExt) FIELD(usLocalPort)
        FIELD(acRemoteIp) FIELD(ulRemoteAddrExt) FIELD(usRemotePort) FIELD(usRemoteRtcpPort)
        FIELD(acExtIp) FIELD(ulExtAddrExt) FIELD(usExtPort) FIELD(iQos) FIELD(uiTransParam2)
    END
    RECORD(tagMMAVOLUME)
        FIELD(ulVolumeMask) FIELD(uiMicVolume) FIELD(uiSpkVolume) FIELD(uiMicGain)
        FIELD(uiSpkGain) FIELD(ulMuteOption)
    END
    RECORD(tagMMAOPENPARAMS)
        FIELD(stDevice) FIELD(stEncoder) FIELD(stDecoder) FIELD(stTrans) FIELD(stVolume)
        FIELD(hPreOpenMma) FIELD(hPreOpenMmaAlt) FIELD(uiReserved) FIELD(uiCallId)
        FIELD(uiNetAteSwitch) FIELD(ucRedundancyPT) FIELD(uiRedundantLevel) FIELD(uiTunnelA)
        FIELD(uiTunnelB) FIELD(iMaxCodecBitrate) FIELD(iMinCodecBitrate) FIELD(iMaxIPBitrate)
        FIELD(iMaxFramerate) FIELD(iMinFramerate) FIELD(iRedDepth) FIELD(iMaxRedDepth)
        FIELD(iEnableThreshold) FIELD(iLongSolvePercent) FIELD(uiRtpTimeStampFormat)
        FIELD(uiKeepAlivePeriod) FIELD(pfnCallback) FIELD(pUserData) FIELD(uiSsrcSendStart)
        FIELD(uiSsrcSendEnd)
    END
    RECORD(tagMMAINITPARAMS)
        FIELD(pszLogPath) FIELD(pszUserId) FIELD(uiSystemVqe) FIELD(acVersion)
        FIELD(acDeviceName)
    END
    RECORD(tagMMASTREAMINFO)
        FIELD(uiStreamNum) FIELD(uiSsrc)
    END
    RECORD(tagMMAPREOPENPARAMS)
        FIELD(acLocalIp) FIELD(usPort) FIELD(ulAddrExt) FIELD(ulFixed) FIELD(iRange)
        FIELD(ulCallId) FIELD(ulPreOpenParam)
    END
    RECORD(tagMMASRTPPARAMS)
        FIELD(uiCipherType) FIELD(uiKeyLen) FIELD(uiAuthType) FIELD(uiAuthKeyLen)
        FIELD(uiAuthTagLen) FIELD(uiSecServices) FIELD(aucKey) FIELD(iMkiLen)
        FIELD(iMkiValue) FIELD(bIsChanged)
    END
    RECORD(tagMMACODECCAPS)
        FIELD(ucByte0) FIELD(ucByte1) FIELD(usWord2) FIELD(acMediaType) FIELD(acCodecName)
        FIELD(acDescription) FIELD(uiPayloadType) FIELD(uiFramesPerPacket)
        FIELD(uiPacketTime) FIELD(uiPacketTime2) FIELD(ulValue) FIELD(uiLastWord)
    END
    RECORD(tagMMACHANPARAMS)
        FIELD(ulFieldMask) FIELD(acCodecName) FIELD(uiPayloadType) FIELD(uiPacketTime)
        FIELD(uiSampleRate) FIELD(uiReserved1) FIELD(iVadFlag) FIELD(uiReserved2)
        FIELD(ui2833Pt)
    END
    RECORD(tagMMADEVICECAPS)
        FIELD(acDeviceName) FIELD(auiReserved) FIELD(uiDeviceIndex)
    END
    RECORD(tagMMADECCAP)
        FIELD(uiProtocolType) FIELD(acCodecName) FIELD(uiPayloadType) FIELD(uiSampleRate)
        FIELD(uiBandWidth) FIELD(uiPacketTime) FIELD(bUse2833) FIELD(bIsPositiveSeq)
        FIELD(ui2833Pt) FIELD(enBrMode) FIELD(uiCodecParam) FIELD(bFormatType)
        FIELD(bMuxConfigPresent) FIELD(aucConfig2) FIELD(ulConfig2) FIELD(aucStreamMuxConfig)
        FIELD(ulStreamMuxConfig)
    END
    RECORD(tagMMARECORDPARAMS)
        FIELD(acFileName) FIELD(uiSwitch) FIELD(uiMixing) FIELD(uiReserved) FIELD(uiBandWidth)
        FIELD(acCodecName) FIELD(uiSampleRate)
    END
    RECORD(_RECORD_PARAMS_EX)
        FIELD(acCodecName) FIELD(uiSampleRate) FIELD(auiReserved) FIELD(uiAction)
        FIELD(ulRecordFunc) FIELD(uiRecordUserWord)
    END
    RECORD(tagMMAPLAYFILE)
        FIELD(uiReserved1) FIELD(uiPlayParam) FIELD(iLoop) FIELD(uiFormat) FIELD(uiPlayMode)
        FIELD(fVolume) FIELD(uiReserved2) FIELD(acFileName) FIELD(acCodecName)
    END
    RECORD(tagMMAZEVNOTIFY)
        FIELD(uiNotifyType) FIELD(aucData)
    END
    RECORD(tagMMACODECINFO)
        FIELD(uiDirection) FIELD(acCodecName)
    END
    RECORD(tagMMAERRORTEXT)
        FIELD(uiReserved) FIELD(acErrText)
    END
    RECORD(tagMMARECORDFAILURE)
        FIELD(iChannel) FIELD(uiFailure)
    END
    RECORD(tagMMANETINFO)
        FIELD(auiLink) FIELD(uiRecvRate) FIELD(uiSendRate) FIELD(uiPacketsLost)
        FIELD(uiRecvPayloadType) FIELD(uiRecvBitRate) FIELD(uiReserved1) FIELD(uiReserved2)
        FIELD(acSendCodecName) FIELD(acRecvCodecName) FIELD(uiBytesSent) FIELD(uiBytesRecv)
        FIELD(uiStat36)
    END
    RECORD(tagMMAQOSREPORT)
        FIELD(fMos) FIELD(uiDelay) FIELD(uiLoss) FIELD(uiNetLoss) FIELD(uiJitter)
        FIELD(uiRtpLoss) FIELD(auiStat6) FIELD(uiPeakFigure) FIELD(fEndCall) FIELD(uiLoss2)
        FIELD(auiStat12) FIELD(auiEndCall) FIELD(bEndCall) FIELD(auiEndCallBlock)
        FIELD(fMosThreshold) FIELD(uiLostThreshold) FIELD(uiNetLostThreshold)
        FIELD(uiJitterThreshold) FIELD(uiDelayThreshold) FIELD(uiAbnormalSamples)
        FIELD(uiReserved)
    END
    RECORD(tagMMADOTDATAREPORT)
        FIELD(ucStat132) FIELD(ucStat144) FIELD(ucMicScale) FIELD(ucReserved3)
        FIELD(aucStat156) FIELD(aucReserved10) FIELD(ullPacketsSent) FIELD(ullBytesSent)
        FIELD(ucSendPacketRate) FIELD(ucSendBitRate) FIELD(ucStat394) FIELD(ucStat400)
        FIELD(aucReserved36) FIELD(ullPacketsRecv) FIELD(ullBytesRecv)
        FIELD(ucRecvPacketRate) FIELD(ucRecvBitRate) FIELD(ucLossPercent) FIELD(ucStat46)
        FIELD(uiPacketsLost) FIELD(usStat40) FIELD(usReserved66) FIELD(uiStat84)
        FIELD(usStat50) FIELD(usReserved74) FIELD(uiStat56) FIELD(uiStat72) FIELD(usStat10)
        FIELD(usReserved86) FIELD(uiMos10) FIELD(usStat264) FIELD(usStat268) FIELD(uiStat0)
        FIELD(ucStat48) FIELD(aucReserved101) FIELD(uiStat464) FIELD(uiStat468)
        FIELD(aucReserved112) FIELD(aucReserved124) FIELD(aucReserved127) FIELD(uiStat384)
        FIELD(uiStat388) FIELD(uiStat392) FIELD(aucStat280) FIELD(aucStat340)
        FIELD(uiStat328) FIELD(uiStat332) FIELD(uiStat336) FIELD(aucReserved268)
        FIELD(uiReserved284)
    END
    RECORD(tagMMAMUTICASTNOTIFY)
        FIELD(acIp) FIELD(usPort) FIELD(usReserved) FIELD(uiAddrKind)
    END
    RECORD(_SET_QOS_INFO)
        FIELD(bNotifyQos) FIELD(uiQosTime) FIELD(fMosVal) FIELD(uiLostVal)
        FIELD(uiNetLostVal) FIELD(uiDelayVal) FIELD(uiJitterVal)
    END
    RECORD(tagMMAQOSINFO)
        FIELD(bIsNofityQos) FIELD(ulQosTime) FIELD(fMosVal) FIELD(ulLostVal)
        FIELD(ulNetLostVal) FIELD(ulJitterVal) FIELD(ulDelayVal)
    END
    RECORD(tagMEDIA_S_JITBUF_PARAMS)
        FIELD(uiMaxJitterBuf) FIELD(uiMinJitterBuf) FIELD(uiPeakJitterInter)
    END
    RECORD(tagMMAJITBUFPARAMS)
        FIELD(uiMinJitterBuf) FIELD(uiMaxJitterBuf) FIELD(uiPeakJitterInter)
    END
    RECORD(tagMedia_S_AUDIO_PKT_RED_NUM_PXT)
        FIELD(uiOpusPktRedNum) FIELD(uiOtherCodecPktRedNum)
    END
    RECORD(tagMMAMUTICASTINFO)
        FIELD(acCodecName) FIELD(uiPayloadType) FIELD(uiPacketTime) FIELD(uiSampleRate)
    END
    RECORD(tagMMASTATISTIC)
        FIELD(aucReserved0) FIELD(uiStat48) FIELD(uiReserved144) FIELD(uiStat56)
        FIELD(uiStat72) FIELD(aucReserved156) FIELD(fMos) FIELD(uiStat0) FIELD(uiStat8)
        FIELD(uiRecvRate) FIELD(uiSendSampleRate) FIELD(acCodecName) FIELD(acCodecName2)
    END
    RECORD(tagAUDIOEQRATE)
        FIELD(iValue1) FIELD(auiBandWord) FIELD(asBandHalf1) FIELD(asBandHalf2)
        FIELD(iValue2) FIELD(iValue3)
    END
    RECORD(tagAUDIOEQCONFIG)
        FIELD(uiSecondWord) FIELD(stRate8k) FIELD(stRate16k) FIELD(stRate48k)
    END
    RECORD(tagMMAAECPARAMS)
        FIELD(ucCngMode) FIELD(ucPureDelay) FIELD(usNearAllPassEnergy)
        FIELD(ucNearCleanSupEnergy) FIELD(ucMode) FIELD(ucSampleRate)
    END
    RECORD(tagMMARECYCLESTATUS)
        FIELD(uiStatus) FIELD(usValue1) FIELD(usValue2)
    END

    RECORD(tagMMVRECT)
        FIELD(uiX) FIELD(uiY) FIELD(uiWidth) FIELD(uiHeight)
    END
    RECORD(tagMMVDEVICE)
        FIELD(uiFlag) FIELD(uiCaptureId) FIELD(uiVideoOrient) FIELD(uiDataParam)
        FIELD(pfnDataCallBack) FIELD(acFileInName) FIELD(uiUniDeviceId) FIELD(szCameraName)
        FIELD(szCameraID)
    END
    RECORD(tagMMVCODEC)
        FIELD(uiReserved) FIELD(acCodecName) FIELD(uiPayloadType) FIELD(ausPt) FIELD(usPtNum)
        FIELD(ausPtCodecType) FIELD(ausPtProfile) FIELD(auiPtParam1) FIELD(auiPtParam2)
        FIELD(auiPtParam3) FIELD(uiFrameWidth) FIELD(uiFrameHeight) FIELD(uiEncWidth)
        FIELD(uiEncHeight) FIELD(uiEncFrameRate) FIELD(uiBitRate) FIELD(uiMinBitRate)
        FIELD(uiMaxBitRate) FIELD(uiReserved2) FIELD(usFrameRate) FIELD(uiStreamOption)
        FIELD(usKeyInterval) FIELD(usProfile) FIELD(uiExt1) FIELD(uiExt2) FIELD(uiExt3)
        FIELD(uiLevel) FIELD(ucPacketMode) FIELD(uiExt4) FIELD(bHasTable1) FIELD(uiTable1Num)
        FIELD(uiExt5) FIELD(uiExt6) FIELD(uiExt7) FIELD(astTable1) FIELD(uiTable2Num)
        FIELD(astTable2)
    END
    RECORD(tagMMVTRANS)
        FIELD(uiReserved) FIELD(uiIpType) FIELD(acLocalIp) FIELD(acRemoteIp)
        FIELD(usLocalPort) FIELD(usRemotePort) FIELD(usRemoteRtcpPort) FIELD(uiLocalAddrExt)
        FIELD(uiRemoteAddrExt) FIELD(bUseRtcpFir) FIELD(uiReserved2) FIELD(bSrtp) FIELD(uiMtu)
        FIELD(bUseRtcpPli) FIELD(bSupportNack)
    END
    RECORD(tagMMVRENDER)
        FIELD(uiFlag) FIELD(hRender) FIELD(stShowRect) FIELD(stSrcRect) FIELD(acStartImage)
        FIELD(uiDisplayType) FIELD(uiMirrorType) FIELD(uiRotateType) FIELD(uiOrientation)
    END
    RECORD(tagMMVOSDPARAMS)
        FIELD(bEnable) FIELD(auiOsdParam) FIELD(acOsdString) FIELD(uiOsdSet)
    END
    RECORD(tagMMVOPENPARAMS)
        FIELD(stDevice) FIELD(stEncoder) FIELD(stDecoder) FIELD(stTrans) FIELD(stLocalRender)
        FIELD(stRemoteRender) FIELD(uiReserved1) FIELD(pfnCallBack) FIELD(pUserData)
        FIELD(pfnSessionCallBack) FIELD(pSessionUserData) FIELD(uiVersion)
        FIELD(uiBweSwitch1) FIELD(uiBweSwitch2) FIELD(bTmmbrEnabled) FIELD(uiRtpHdrExtId)
        FIELD(aucReserved) FIELD(stOsdParams) FIELD(uiReserved3) FIELD(uiKeepAliveInterval)
        FIELD(uiSsrcSendStart) FIELD(uiSsrcSendEnd)
    END
    RECORD(tagMMVSNAPPARAMS)
        FIELD(pszPath) FIELD(uiFormat) FIELD(stRect)
    END
    RECORD(tagMMVRECORDPARAMS)
        FIELD(acPath) FIELD(acName) FIELD(uiRecordType) FIELD(uiRecordFlag)
        FIELD(uiRecordFormat) FIELD(stRect1) FIELD(stRect2) FIELD(uiReserved)
    END
    RECORD(tagMMVRECORDEXPARAMS)
        FIELD(acFileName) FIELD(uiRecordMode) FIELD(uiWithAudio) FIELD(uiFileSize)
        FIELD(uiAction) FIELD(uiStreamRecord) FIELD(hMmv) FIELD(pulRecordCallBack)
    END
    RECORD(tagMMVSVCCFGITEM)
        FIELD(usHeight) FIELD(usWidth) FIELD(usMinFrameRate) FIELD(usMaxFrameRate)
        FIELD(usMaxDataRate) FIELD(usMinDataRate)
    END
    RECORD(tagMMVSVCSTREAMENTRY)
        FIELD(enResolutionType) FIELD(uiSsrc) FIELD(usHeight) FIELD(usWidth)
        FIELD(usBandWidth) FIELD(usFrameRate) FIELD(uiCfgNum) FIELD(astCfg)
    END
    RECORD(tagMMVSVCRESOLUTIONTABLE)
        FIELD(uiSsrcStart) FIELD(uiSsrcEnd) FIELD(uiNum) FIELD(astStream) FIELD(bNoKeepAlive)
    END
    RECORD(tagMMVSVCTMMBRTABLE)
        FIELD(uiNum) FIELD(astPair)
    END
    RECORD(tagMMVSVCRENDER)
        FIELD(hWindow) FIELD(uiSsrc) FIELD(uiWidth) FIELD(uiHeight) FIELD(uiRenderAttr)
    END
    RECORD(tagMMVINITPARAMS)
        FIELD(pszLogPath) FIELD(uiLogLevel) FIELD(uiLogSize)
    END
    RECORD(tagMMVCODECCAPS)
        FIELD(acCodecName) FIELD(uiPayloadType) FIELD(usHdEncoder) FIELD(usHdDecoder)
    END
    RECORD(tagMMVCAPTURECAPS)
        FIELD(acDeviceName) FIELD(uiDeviceId) FIELD(uiOrientation)
    END
    RECORD(_tagMMVCAPS)
        FIELD(uiWidth) FIELD(uiHeight) FIELD(uiFrameRate)
    END
    RECORD(tagMMVCAPTUREINFO)
        FIELD(uiCaptureId) FIELD(acCameraName) FIELD(acCameraId) FIELD(uiCapsNum)
    END
    RECORD(tagMMVPREOPENPARAMS)
        FIELD(acLocalIp) FIELD(usPort) FIELD(usReserved) FIELD(uiAddrExt) FIELD(uiFixed)
        FIELD(uiPortRange) FIELD(uiReserved) FIELD(bMainVdieo) FIELD(uiReserved2)
    END
    RECORD(tagMMVSRTPPARAMS)
        FIELD(uiCipherType) FIELD(uiKeyLen) FIELD(uiAuthType) FIELD(uiAuthKeyLen)
        FIELD(uiAuthTagLen) FIELD(uiSecServices) FIELD(aucKey) FIELD(uiMkiLen)
        FIELD(uiMkiValue) FIELD(bIsChanged)
    END
    RECORD(tagMMVSVCRTENTRY)
        FIELD(acSendFramesize) FIELD(acSendProfile) FIELD(uiSendWidth) FIELD(uiSendHeight)
        FIELD(uiSendFramerate) FIELD(uiSendBitrate) FIELD(uiSendLost) FIELD(uiSendDelay)
        FIELD(uiSendJitter) FIELD(uiSendReserved) FIELD(usSendProfileId)
        FIELD(acRecvFramesize) FIELD(acRecvProfile) FIELD(uiRecvWidth) FIELD(uiRecvHeight)
        FIELD(uiRecvFramerate) FIELD(uiRecvBitrate) FIELD(uiRecvReserved) FIELD(uiRecvLost)
        FIELD(uiRecvDelay) FIELD(uiRecvJitter) FIELD(usRecvProfileId) FIELD(auiRecvReserved)
        FIELD(uiReserved) FIELD(uiSsrc) FIELD(aullChr) FIELD(uiReserved2)
    END
    RECORD(tagMMVSVCRTPARAM)
        FIELD(astEntry)
    END
    RECORD(tagMMVNETINFO)
        FIELD(uiRecvLost) FIELD(uiRecvDelay) FIELD(uiRecvJitter) FIELD(uiSendLost)
        FIELD(uiSendDelay) FIELD(uiSendJitter)
    END
    RECORD(tagMMVDOTUPSTREAM)
        FIELD(uiSsrc) FIELD(uiSendRoc) FIELD(auiEncChr) FIELD(usSendLost) FIELD(usReserved218)
        FIELD(uiSendStat2) FIELD(uiSendStat3) FIELD(uiSendJitter) FIELD(iSendDelay)
        FIELD(usSendStat6) FIELD(usReserved238) FIELD(uiSendFrameRate) FIELD(uiEncStat5)
        FIELD(uiEncStat6) FIELD(uiEncBitRate) FIELD(ausEncStat8) FIELD(usReserved262)
    END
    RECORD(tagMMVDOTDOWNSTREAM)
        FIELD(uiSsrc) FIELD(uiRecvRoc) FIELD(auiDecChr) FIELD(usRecvFrameRate)
        FIELD(usRecvFrameRate2) FIELD(uiRecvBitRate) FIELD(uiRecvStat7) FIELD(usRecvLost)
        FIELD(usRecvStat9) FIELD(uiRecvStat10) FIELD(uiRecvDelay)
    END
    RECORD(tagMMVDOTDATAREPORT)
        FIELD(auiCaptureChr) FIELD(uiUpStreamNum) FIELD(uiReserved44) FIELD(astUpStream)
        FIELD(uiDownStreamNum) FIELD(uiReserved1108) FIELD(astDownStream)
    END
    RECORD(tagMMVERRORTEXT)
        FIELD(uiReserved) FIELD(acErrText)
    END
    RECORD(tagMMVCODECINFO)
        FIELD(uiMediaType) FIELD(uiParam1) FIELD(uiParam2) FIELD(uiParam3) FIELD(uiParam4)
    END
    RECORD(tagMMVDECODECSUCCINFO)
        FIELD(uiParam0) FIELD(uiParam1) FIELD(uiParam2) FIELD(uiParam3)
    END
    RECORD(tagMMVPICTUREREQ)
        FIELD(hMmv) FIELD(uiCaptureId) FIELD(uiWidth) FIELD(uiHeight) FIELD(acPath)
    END
    RECORD(tagMMVPICTURECTX)
        FIELD(uiCaptureId) FIELD(uiWidth) FIELD(uiHeight) FIELD(acPath) FIELD(acErrInfo)
        FIELD(pstMmv) FIELD(hCapture) FIELD(uiCapWidth) FIELD(uiCapHeight)
        FIELD(uiCapFrameRate) FIELD(uiOldWidth) FIELD(uiOldHeight) FIELD(uiOldFrameRate)
        FIELD(uiPicWidth) FIELD(uiPicHeight)
    END

    RECORD(tagSTRATEGY_UP_STREAM_ROW)
        FIELD(usHeight) FIELD(usWidth) FIELD(usMinFrameRate) FIELD(usMaxFrameRate)
        FIELD(usMaxBitRate) FIELD(usMinBitRate)
    END
    RECORD(tagSTRATEGY_UP_STREAM_ITEM)
        FIELD(enResolutionType) FIELD(ulSsrc) FIELD(usHeight) FIELD(usWidth)
        FIELD(usBandWidth) FIELD(usMaxFrameRate) FIELD(ulRowNum) FIELD(astRow)
    END
    RECORD(tagSTRATEGY_UP_STREAM_MEDIA_INFO)
        FIELD(ulSsrcStart) FIELD(ulSsrcEnd) FIELD(ulNum) FIELD(astStream)
    END
    RECORD(tagSTATEGY_RESOLUTION_DATARATE_TBL)
        FIELD(ulNum) FIELD(astItem)
    END
    RECORD(tagMEDIA_S_SVC_WIN_INFO)
        FIELD(ulSsrc) FIELD(ulRender) FIELD(ulWidth) FIELD(ulHeight) FIELD(bSharpness)
        FIELD(ulReserved)
    END
    RECORD(tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL)
        FIELD(enResolutionType) FIELD(usMinNegoBandwidth) FIELD(usHeight) FIELD(usWidth)
        FIELD(usMinFrameRate) FIELD(usMaxFrameRate) FIELD(usSinglePMinBitRate)
        FIELD(usSinglePMaxBitRate) FIELD(usBigLittlePMinBitRate) FIELD(usBigLittlePMaxBitRate)
        FIELD(usRefPMinBitRate) FIELD(usRefPMaxBitRate) FIELD(usReserved)
    END
    RECORD(tagSTRATEGY_RESOLUTION_TABLE_CFG)
        FIELD(ulType) FIELD(ulRowNum) FIELD(pstRows)
    END
    RECORD(tagSTRATEGY_SET_CONFIG_PARAMS)
        FIELD(ulBandWidth) FIELD(enStrategyType) FIELD(enPFrameType) FIELD(aucReserved)
        FIELD(ulSsrcStart) FIELD(ulSsrcEnd) FIELD(enTableType) FIELD(ulTableSize)
        FIELD(pstTableRows)
    END
    RECORD(tagSTRATEGY_GET_CONFIG_ROW)
        FIELD(usWidth) FIELD(usHeight) FIELD(ucMaxFrameRate) FIELD(usMaxBitRate)
        FIELD(ucMinFrameRate) FIELD(usMinBitRate)
    END
    RECORD(tagSTRATEGY_GET_CONFIG_PARAMS)
        FIELD(usNum) FIELD(astRow)
    END
    RECORD(tagSTRATEGY_RECV_WATCH_RESOLUTION_SET)
        FIELD(enResolutionType) FIELD(ulSsrc) FIELD(usHeight) FIELD(usWidth) FIELD(usBandWidth)
        FIELD(usMaxFrameRate) FIELD(usStatus) FIELD(usReserved)
    END
    RECORD(tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE)
        FIELD(ulNum) FIELD(astSet)
    END
    RECORD(tagSTRATEGY_S_UP_STREAM_INFO)
        FIELD(aucSeqNo) FIELD(ulReserved) FIELD(stTable)
    END
    RECORD(tagSTRATEGY_DOWN_STREAM_WND)
        FIELD(ulRender) FIELD(ulSsrc) FIELD(ulWidth) FIELD(ulHeight) FIELD(bSharpness)
        FIELD(ulReserved1) FIELD(ulReserved2)
    END
    RECORD(tagSTRATEGY_DOWND_STREAM_WND_TBL)
        FIELD(ulNum) FIELD(astWnd)
    END
    RECORD(tagSTRATEGY_CB_MSG_INFO)
        FIELD(ulReserved) FIELD(ulParam) FIELD(pvData)
    END
    RECORD(tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO)
        FIELD(ulSsrc) FIELD(usHeight) FIELD(usWidth) FIELD(usMinBitRate) FIELD(usMaxBitRate)
        FIELD(usBandWidth)
    END
    RECORD(tagSVCSTRATEGY_GET_RESOLUTION_MAX_MIN_BNADWIDTH)
        FIELD(ulRowNum) FIELD(enPFrameType) FIELD(pstRows)
    END
    RECORD(tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE)
        FIELD(usLevelNum) FIELD(usMinLevel) FIELD(usCurLevel) FIELD(astLevel)
    END
    RECORD(tagCupAdapterParams)
        FIELD(bEnable) FIELD(usLevelBegin) FIELD(usLevel2) FIELD(usLevel1)
    END
    RECORD(tagCupAdapterAutoCtrlParams)
        FIELD(usPerformanceLevel) FIELD(usCpuUsage) FIELD(usAboveThreshold)
        FIELD(usStableThreshold) FIELD(usBelowThreshold)
    END

    RECORD(_MEDIA_NET_ADDR_S)
        FIELD(enAddrType) FIELD(unAddrIP) FIELD(uiAddrExt) FIELD(usRtpPort) FIELD(usRtcpPort)
    END
    RECORD(tagMEDIA_AUDIO_CHAN_PARAMS)
        FIELD(enProtocolType) FIELD(ulPayloadType) FIELD(ulPacketTime) FIELD(ulSampleRate)
        FIELD(uiCodecParam) FIELD(acCodecName) FIELD(stRemoteAddr) FIELD(stLocalAddr)
        FIELD(stZOBQClientAddr) FIELD(bUse2833) FIELD(ui2833PTValue) FIELD(aucReserved1)
        FIELD(bIsPositiveSeq) FIELD(enBrMode) FIELD(bFormatType) FIELD(aucReserved2)
        FIELD(ulConfig2) FIELD(aucConfig2) FIELD(aucReserved3) FIELD(bMuxConfigPresent)
        FIELD(aucReserved4) FIELD(ulStreamMuxConfig) FIELD(aucStreamMuxConfig)
        FIELD(aucReserved5) FIELD(uiNetAteSwitch) FIELD(bRedundancy) FIELD(uiRedundancyPT)
        FIELD(uiRedundantLevel) FIELD(uiTunnelA) FIELD(uiTunnelB) FIELD(usRtpTimeStampFormat)
        FIELD(aucReserved6)
    END
    RECORD(tagMEDIA_CHAN_PARAMS)
        FIELD(enMediaType) FIELD(enMediaDir) FIELD(uiReserved1) FIELD(bSecs) FIELD(bSrtp)
        FIELD(bandwidth) FIELD(auiReserved2) FIELD(stAudio)
    END
    RECORD(tagMEDIA_AUDIO_STREAM_PARAMS)
        FIELD(enProtocolType) FIELD(ulPayloadType) FIELD(ulPacketTime) FIELD(ulSampleRate)
        FIELD(uiCodecParam) FIELD(uiSsrcSendStart) FIELD(uiSsrcSendEnd) FIELD(stRemoteAddr)
        FIELD(aucReserved1) FIELD(bRedundancy) FIELD(uiRedundancyPT) FIELD(uiRedundantLevel)
        FIELD(enBrMode) FIELD(bFormatType) FIELD(aucReserved2) FIELD(ulConfig2)
        FIELD(aucConfig2) FIELD(aucReserved3) FIELD(bMuxConfigPresent) FIELD(aucReserved4)
        FIELD(ulStreamMuxConfig) FIELD(aucStreamMuxConfig) FIELD(aucReserved5)
    END
    RECORD(tagMEDIA_VIDEO_DEC_PT)
        FIELD(uiCodecType) FIELD(usPayloadType) FIELD(usProfile) FIELD(uiReserved)
        FIELD(uiParam1) FIELD(uiParam2) FIELD(uiParam3)
    END
    RECORD(tagMEDIA_VIDEO_STREAM_PARAMS)
        FIELD(enProtocolType) FIELD(ulPayloadType) FIELD(ucProfile) FIELD(aucReserved1)
        FIELD(uiWidth) FIELD(uiHeight) FIELD(uiMinBitRate) FIELD(uiMaxBitRate)
        FIELD(uiFrameRate) FIELD(uiFrameRateMode) FIELD(ucPacketMode) FIELD(uiCaptureRotation)
        FIELD(stRemoteAddr) FIELD(aucReserved2) FIELD(astDecPt) FIELD(usDecPtNum)
        FIELD(usReserved3) FIELD(uiSvcSwitch) FIELD(uiEncParam) FIELD(bTmmbrEnabled)
        FIELD(uiRtpHdrExtId) FIELD(aucReserved4) FIELD(uiSsrcSendStart) FIELD(uiSsrcSendEnd)
    END
    RECORD(tagMEDIA_STREAM_PARAMS)
        FIELD(enMediaType) FIELD(bSrtp) FIELD(bPreview) FIELD(bandwidth) FIELD(stAudio)
        FIELD(stVideo)
    END
    RECORD(tagMEDIA_S_UP_AUDIO_STREAM_INFO)
        FIELD(uiStreamNum) FIELD(uiSsrc)
    END
    RECORD(tagMEDIA_S_UP_STREAM_ROW)
        FIELD(ulSsrc) FIELD(usHeight) FIELD(usWidth) FIELD(usBandWidth) FIELD(usStatus)
    END
    RECORD(tagMEDIA_S_UP_STREAM_INFO)
        FIELD(acSeqNo) FIELD(ulNum) FIELD(astRow)
    END
    RECORD(tagMEDIA_S_DOWN_STREAM_INFO)
        FIELD(ulNum) FIELD(astWnd)
    END
    RECORD(tagVideoResolutionRow)
        FIELD(usWidth) FIELD(usHeight) FIELD(ucMaxFrameRate) FIELD(usMaxBandwidth)
        FIELD(ucMinFrameRate) FIELD(usMinBandwidth)
    END
    RECORD(tagVideoResolutionTbl)
        FIELD(usNum) FIELD(astRow)
    END
    RECORD(tagMEDIA_S_SVC_STREAM)
        FIELD(enDir) FIELD(enMediaType) FIELD(pStreamInfo)
    END
    RECORD(_MEDIA_CRYPTO_PARAMS)
        FIELD(enCryptoType) FIELD(uiCryptoSuite) FIELD(aucKey) FIELD(uiKeyLen) FIELD(uiMkiLen)
        FIELD(uiMkiValue)
    END
    RECORD(tagMEDIA_VIDEO_CHAN_INFO)
        FIELD(enMediaType) FIELD(enMediaDir) FIELD(auiReserved1) FIELD(bSrtp) FIELD(bandwidth)
        FIELD(uiSrtpBitRate) FIELD(auiReserved2) FIELD(enProtocolType) FIELD(ulPayloadType)
        FIELD(uiReserved3) FIELD(ucProfile) FIELD(ucReserved4) FIELD(usLevel) FIELD(uiWidth)
        FIELD(uiHeight) FIELD(uiMinBitRate) FIELD(uiMaxBitRate) FIELD(uiFrameRate)
        FIELD(uiFrameRateMode) FIELD(bUseRtcpFir) FIELD(bUseRtcpPli) FIELD(bSupportNack)
        FIELD(auiReserved5) FIELD(stRemoteAddr) FIELD(stLocalAddr) FIELD(astDecPt)
        FIELD(usDecPtNum) FIELD(usReserved6) FIELD(uiTable2Num) FIELD(aucTable2)
        FIELD(uiPacketMode) FIELD(aucReserved7) FIELD(uiH263Format) FIELD(aucReserved8)
        FIELD(uiReserved9) FIELD(auiReserved10) FIELD(uiSvcSwitch) FIELD(uiTable1Num)
        FIELD(auiTable1) FIELD(uiBweSwitch1) FIELD(uiBweSwitch2) FIELD(aucReserved11)
        FIELD(bTmmbrEnabled) FIELD(aucReserved12)
    END
    RECORD(tagMEDIA_CHAN_INFO)
        FIELD(stAudioSend) FIELD(stAudioRecv) FIELD(stVideoSend) FIELD(stVideoRecv)
        FIELD(aucReserved)
    END
    RECORD(tagMEDIA_REALTIME_AUDIO)
        FIELD(auiReserved1) FIELD(auiStat) FIELD(fMos) FIELD(aucReserved2)
    END
    RECORD(tagMEDIA_REALTIME_STREAM)
        FIELD(acFrameSize) FIELD(acProfile) FIELD(uiWidth) FIELD(uiHeight) FIELD(uiFrameRate)
        FIELD(uiBitRate) FIELD(uiLossRate) FIELD(uiDelay) FIELD(uiJitter) FIELD(uiReserved1)
        FIELD(uiReserved2)
    END
    RECORD(tagMEDIA_REALTIME_SLOT)
        FIELD(uiSsrc) FIELD(uiWidth) FIELD(uiHeight) FIELD(uiFrameRate) FIELD(uiBitRate)
        FIELD(uiLossRate) FIELD(uiDelay) FIELD(uiJitter) FIELD(uiReserved1) FIELD(uiReserved2)
    END
    RECORD(tagMEDIA_REALTIME_VIDEO)
        FIELD(auiReserved) FIELD(stStream) FIELD(astSlot)
    END
    RECORD(tagMEDIA_REALTIME_INFO)
        FIELD(stAudioSend) FIELD(stAudioRecv) FIELD(stVideoSend) FIELD(stVideoRecv)
        FIELD(aucReserved)
    END
    RECORD(_SessVideoStatisticEntry)
        FIELD(acEncCodecName) FIELD(acDecCodecName) FIELD(acSendFrameSize)
        FIELD(acRecvFrameSize) FIELD(aucReserved) FIELD(uiSendFrameRate)
        FIELD(uiRecvFrameRate) FIELD(uiSendBitRate) FIELD(uiRecvBitRate) FIELD(acSendProfile)
        FIELD(acRecvProfile) FIELD(uiSendLossRate) FIELD(uiSendDelay) FIELD(uiSendJitter)
        FIELD(uiRecvLossRate) FIELD(uiRecvDelay) FIELD(uiRecvJitter) FIELD(bEncrypted)
        FIELD(uiSsrc) FIELD(uiSendHeight) FIELD(uiSendWidth) FIELD(uiRecvHeight)
        FIELD(uiRecvWidth) FIELD(aullChr)
    END
    RECORD(_SessVideoStatistic)
        FIELD(stMain) FIELD(stData) FIELD(astSvc) FIELD(acRemoteIp) FIELD(acDataRemoteIp)
    END
    RECORD(tagMEDIA_S_AUDIO_DEVICE)
        FIELD(iCapturerIndex) FIELD(strInfileName) FIELD(iPlaybackIndex) FIELD(uiReserved)
        FIELD(iOptionAnc) FIELD(iOptionAec) FIELD(iOptionAgc) FIELD(iOptionAlt)
        FIELD(uiParamMask)
    END
    RECORD(tagMEDIA_S_AUDIO_PARAMS)
        FIELD(iInGain) FIELD(iOutGain) FIELD(iDvi) FIELD(iDvo) FIELD(uiDvMask) FIELD(uiReserved)
        FIELD(uiParamMask) FIELD(bVadFlag)
    END
    RECORD(_AudioCaps)
        FIELD(uiSessionId) FIELD(ucAudioRoute) FIELD(aucReserved) FIELD(stAudioDevice)
        FIELD(stAudioParams) FIELD(usStartPort) FIELD(usEndPort) FIELD(uiReserved)
        FIELD(uiParamMask)
    END
    RECORD(_DeviceInfo)
        FIELD(ucCaptureIndex) FIELD(aucReserved) FIELD(uiOrientation) FIELD(strName)
        FIELD(uiDeviceID)
    END
    RECORD(_AudioCodecInfo)
        FIELD(acCodecName) FIELD(aucReserved1) FIELD(uiPayloadType) FIELD(auiReserved2)
    END
    RECORD(_AudioDeviceInfo)
        FIELD(uiInputNum) FIELD(uiOutputNum) FIELD(pstInput) FIELD(pstOutput)
    END
    RECORD(_AudioCapsInfo)
        FIELD(uiSessionId) FIELD(acVersion) FIELD(stDeviceInfo) FIELD(uiCodecNum)
        FIELD(uiInGain) FIELD(uiOutGain) FIELD(auiReserved1) FIELD(uiMinVolume)
        FIELD(uiMaxVolume) FIELD(iMinPitch) FIELD(iMaxPitch) FIELD(auiReserved2) FIELD(pstCodec)
    END
    RECORD(_VideoDeviceInfo)
        FIELD(uiReserved) FIELD(ucCaptureNum) FIELD(pstCapture)
    END
    RECORD(_VideoCapsInfo)
        FIELD(uiSessionId) FIELD(stDeviceInfo) FIELD(stResolution)
    END
    RECORD(_CallBackParams)
        FIELD(uiType) FIELD(uiSessionId) FIELD(aucPayload) FIELD(pvAlign)
    END
    RECORD(tagMEDIA_NTF_RAW_EVENT)
        FIELD(uiType) FIELD(pHandle) FIELD(uiEventId) FIELD(pUserData) FIELD(pEventData)
        FIELD(uiDataLen)
    END
    RECORD(tagMEDIA_NTF_AUDIO_DEVICES)
        FIELD(uiType) FIELD(ucInputNum) FIELD(ucOutputNum) FIELD(aucReserved) FIELD(pstInput)
        FIELD(pstOutput)
    END
    RECORD(tagMEDIA_NTF_VIDEO_DEVICES)
        FIELD(uiType) FIELD(uiSessionId) FIELD(ucCaptureNum) FIELD(aucReserved)
        FIELD(pstCapture) FIELD(bIsDeviceLost)
    END
    RECORD(tagMEDIA_NTF_DOTDATA)
        FIELD(uiType) FIELD(uiSessionId) FIELD(uiMedium) FIELD(pData) FIELD(uiDataLen)
    END
    RECORD(_AudioConfig)
        FIELD(usStartPort) FIELD(usEndPort) FIELD(usStartPort2) FIELD(usEndPort2)
        FIELD(uiMosTime) FIELD(uiQos) FIELD(uiNetAteLevel) FIELD(uiAudioWord1)
        FIELD(uiAudioWord2) FIELD(uiAudioWord3) FIELD(uiAudioWord4) FIELD(uiAudioWord5)
        FIELD(uiAudioWord6) FIELD(uiParamMask) FIELD(aiNetAteParams)
    END
    RECORD(_VideoConfig)
        FIELD(usStartPort) FIELD(usEndPort) FIELD(uiKeyFrameInterval) FIELD(uiVideoMtu)
        FIELD(uiRotateMode) FIELD(uiParamMask) FIELD(uiShareCamera)
    END
    RECORD(_MediaConfig)
        FIELD(stAudioConfig) FIELD(stVideoConfig) FIELD(uiKeepAliveInterval) FIELD(uiParamMask)
    END
    RECORD(_AppConfig)
        FIELD(usStartPort) FIELD(usEndPort)
    END
    RECORD(_SecondVideoConfig)
        FIELD(uiReserved)
    END
    RECORD(_tagMediaCoderInfo)
        FIELD(uiChannelType) FIELD(uiParam1) FIELD(uiParam2) FIELD(uiParam3) FIELD(uiCoderCode)
        FIELD(uiParam4)
    END
    RECORD(_tagMediaDecSuccInfo)
        FIELD(uiParam0) FIELD(uiParam1) FIELD(uiParam2) FIELD(uiParam3)
    END
    RECORD(tagMEDIA_NTF_VIDEO_OPERATION)
        FIELD(uiType) FIELD(uiSessionId) FIELD(ucOperation) FIELD(aucReserved1) FIELD(hRender)
        FIELD(ucSide) FIELD(aucReserved2)
    END
    RECORD(tagMEDIA_NTF_ZEV_THREAD_INFO)
        FIELD(uiType) FIELD(uiCount) FIELD(pstEntry)
    END
        // clang-format on
        return 0;
}

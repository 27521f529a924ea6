#!/usr/bin/env python3
"""The layout of the records exchanged between libZEV_Media and the service libraries,
computed from their field lists alone: each field's width, natural alignment, and a
pointer-sized width for pointers, handles, callbacks and `unsigned long` words.

    record_layout.py ilp32        the listing of a 32-bit build (armhf)
    record_layout.py lp64         the listing of a 64-bit build
    record_layout.py compare A B  succeeds when the listings A (32-bit) and B (64-bit) differ
                                  only in records that hold a pointer-sized field

The listing has the form of the record_layout program's output: a line "name size" per
record, then "  field offset size" per field.

Where a record's table gives offsets, its fields carry them as a third element and its size
stands in SIZES (32-bit build); a record with pointer-sized fields may give the offsets of
64-bit builds as a fourth element. Computing a listing fails when the field list disagrees. A part
that its table places inside another record keeps that record's offsets and names where it
starts as its own third element.
"""

import re
import sys

# Field types: u8 u16 u32 i32 f32 u64; "word" is a pointer-sized unsigned word (unsigned
# long), "ptr" a pointer, handle or callback; "T[n]" an array; any other name a record. A
# union's members share one offset: union(field, ...).


def union(*members):
    return (None, list(members))


RECORDS = [
    # Audio service: open parameters and their parts.
    ("tagMMADEVICE", [
        ("ulDeviceMask", "word"), ("uiInDeviceId", "u32"), ("szPlayFile", "u8[256]"),
        ("ulInReserved", "word"), ("uiOutDeviceId", "u32"), ("szRecordFile", "u8[256]"),
        ("ulOutReserved", "word"), ("ulClockRate", "word"), ("usReserved1", "u16"),
        ("usReserved2", "u16"), ("uiOption", "u32")]),
    ("tagMMACODEC", [
        ("acCodecName", "u8[32]"), ("uiPayloadType", "u32"), ("bVad", "u32"),
        ("uiSampleRate", "u32"), ("uiBandWidth", "u32"), ("uiPacketTime", "u32"),
        ("ui2833Pt", "u32"), ("uiCodecParam", "u32"), ("enBrMode", "u32"),
        ("bFormatType", "u32"), ("bMuxConfigPresent", "u32"),
        ("aucStreamMuxConfig", "u8[128]"), ("ulStreamMuxConfig", "u32"),
        ("aucConfig2", "u8[128]"), ("ulConfig2", "u32"), ("bIsPositiveSeq", "u32")]),
    ("tagMMATRANS", [
        union(("ulReserved", "word"), ("bSrtp", "word")), ("acLocalIp", "u8[40]"),
        ("ulLocalAddrExt", "word"),
        ("usLocalPort", "u16"), ("acRemoteIp", "u8[40]"), ("ulRemoteAddrExt", "word"),
        ("usRemotePort", "u16"), ("usRemoteRtcpPort", "u16"), ("acExtIp", "u8[40]"),
        ("ulExtAddrExt", "word"), ("usExtPort", "u16"), ("iQos", "i32"),
        ("uiTransParam2", "u32")]),
    ("tagMMAVOLUME", [
        ("ulVolumeMask", "word"), ("uiMicVolume", "u32"), ("uiSpkVolume", "u32"),
        ("uiMicGain", "u32"), ("uiSpkGain", "u32"), ("ulMuteOption", "word")]),
    ("tagMMAOPENPARAMS", [
        ("stDevice", "tagMMADEVICE"), ("stEncoder", "tagMMACODEC"),
        ("stDecoder", "tagMMACODEC"), ("stTrans", "tagMMATRANS"),
        ("stVolume", "tagMMAVOLUME"), ("hPreOpenMma", "ptr"), ("hPreOpenMmaAlt", "ptr"),
        ("uiReserved", "u32"), ("uiCallId", "u32"), ("uiNetAteSwitch", "u32"),
        ("ucRedundancyPT", "u8"), ("uiRedundantLevel", "u32"), ("uiTunnelA", "u32"),
        ("uiTunnelB", "u32"), ("iMaxCodecBitrate", "i32"), ("iMinCodecBitrate", "i32"),
        ("iMaxIPBitrate", "i32"), ("iMaxFramerate", "i32"), ("iMinFramerate", "i32"),
        ("iRedDepth", "i32"), ("iMaxRedDepth", "i32"), ("iEnableThreshold", "i32"),
        ("iLongSolvePercent", "i32"), ("uiRtpTimeStampFormat", "u32"),
        ("uiKeepAlivePeriod", "u32"), ("pfnCallback", "ptr"), ("pUserData", "ptr"),
        ("uiSsrcSendStart", "u32"), ("uiSsrcSendEnd", "u32")]),
    ("tagMMAINITPARAMS", [
        ("pszLogPath", "ptr"), ("pszUserId", "ptr"), ("uiSystemVqe", "u32"),
        ("acVersion", "u8[128]"), ("acDeviceName", "u8[32]")]),
    ("tagMMASTREAMINFO", [("uiStreamNum", "u32"), ("uiSsrc", "u32")]),
    ("tagMMAPREOPENPARAMS", [
        ("acLocalIp", "u8[40]"), ("usPort", "u16"), ("ulAddrExt", "word"),
        ("ulFixed", "word"), ("iRange", "i32"), ("ulCallId", "word"),
        ("ulPreOpenParam", "word")]),
    ("tagMMASRTPPARAMS", [
        ("uiCipherType", "u32"), ("uiKeyLen", "u32"), ("uiAuthType", "u32"),
        ("uiAuthKeyLen", "u32"), ("uiAuthTagLen", "u32"), ("uiSecServices", "u32"),
        ("aucKey", "u8[64]"), ("iMkiLen", "i32"), ("iMkiValue", "i32"),
        ("bIsChanged", "u32")]),
    ("tagMMACODECCAPS", [
        ("ucByte0", "u8"), ("ucByte1", "u8"), ("usWord2", "u16"), ("acMediaType", "u8[16]"),
        ("acCodecName", "u8[16]"), ("acDescription", "u8[128]"), ("uiPayloadType", "u32"),
        ("uiFramesPerPacket", "u32"), ("uiPacketTime", "u32"), ("uiPacketTime2", "u32"),
        ("ulValue", "word"), ("uiLastWord", "u32")]),
    ("tagMMACHANPARAMS", [
        ("ulFieldMask", "word"), ("acCodecName", "u8[32]"), ("uiPayloadType", "u32"),
        ("uiPacketTime", "u32"), ("uiSampleRate", "u32"), ("uiReserved1", "u32"),
        ("iVadFlag", "i32"), ("uiReserved2", "u32"), ("ui2833Pt", "u32")]),
    ("tagMMADEVICECAPS", [
        ("acDeviceName", "u8[128]"), ("auiReserved", "u32[3]"), ("uiDeviceIndex", "u32")]),
    ("tagMMADECCAP", [
        ("uiProtocolType", "u32"), ("acCodecName", "u8[32]"), ("uiPayloadType", "u32"),
        ("uiSampleRate", "u32"), ("uiBandWidth", "u32"), ("uiPacketTime", "u32"),
        ("bUse2833", "u32"), ("bIsPositiveSeq", "u32"), ("ui2833Pt", "u32"),
        ("enBrMode", "u32"), ("uiCodecParam", "u32"), ("bFormatType", "u32"),
        ("bMuxConfigPresent", "u32"), ("aucConfig2", "u8[128]"), ("ulConfig2", "u32"),
        ("aucStreamMuxConfig", "u8[128]"), ("ulStreamMuxConfig", "u32")]),
    ("tagMMARECORDPARAMS", [
        ("acFileName", "u8[256]"), ("uiSwitch", "u32"), ("uiMixing", "u32"),
        ("uiReserved", "u32"), ("uiBandWidth", "u32"), ("acCodecName", "u8[32]"),
        ("uiSampleRate", "u32")]),
    ("_RECORD_PARAMS_EX", [
        ("acCodecName", "u8[32]"), ("uiSampleRate", "u32"), ("auiReserved", "u32[2]"),
        ("uiAction", "u32"), ("ulRecordFunc", "ptr"), ("uiRecordUserWord", "u32")]),
    ("tagMMAPLAYFILE", [
        ("uiReserved1", "u32"), ("uiPlayParam", "u32"), ("iLoop", "i32"),
        ("uiFormat", "u32"), ("uiPlayMode", "u32"), ("fVolume", "f32"),
        ("uiReserved2", "u32"), ("acFileName", "u8[256]"), ("acCodecName", "u8[32]")]),
    # Audio service: event payloads.
    ("tagMMAZEVNOTIFY", [("uiNotifyType", "u32"), ("aucData", "u8[64]")]),
    ("tagMMACODECINFO", [("uiDirection", "u32"), ("acCodecName", "u8[32]")]),
    ("tagMMAERRORTEXT", [("uiReserved", "u32"), ("acErrText", "u8[2048]")]),
    ("tagMMARECORDFAILURE", [("iChannel", "i32"), ("uiFailure", "u32")]),
    ("tagMMANETINFO", [
        ("auiLink", "u32[9]"), ("uiRecvRate", "u32"), ("uiSendRate", "u32"),
        ("uiPacketsLost", "u32"), ("uiRecvPayloadType", "u32"), ("uiRecvBitRate", "u32"),
        ("uiReserved1", "u32"), ("uiReserved2", "u32"), ("acSendCodecName", "u8[32]"),
        ("acRecvCodecName", "u8[32]"), ("uiBytesSent", "u32"), ("uiBytesRecv", "u32"),
        ("uiStat36", "u32")]),
    ("tagMMAQOSREPORT", [
        ("fMos", "f32"), ("uiDelay", "u32"), ("uiLoss", "u32"), ("uiNetLoss", "u32"),
        ("uiJitter", "u32"), ("uiRtpLoss", "u32"), ("auiStat6", "u32[3]"),
        ("uiPeakFigure", "u32"), ("fEndCall", "f32"), ("uiLoss2", "u32"),
        ("auiStat12", "u32[3]"), ("auiEndCall", "u32[15]"), ("bEndCall", "u32"),
        ("auiEndCallBlock", "u32[11]"), ("fMosThreshold", "f32"),
        ("uiLostThreshold", "u32"), ("uiNetLostThreshold", "u32"),
        ("uiJitterThreshold", "u32"), ("uiDelayThreshold", "u32"),
        ("uiAbnormalSamples", "u32"), ("uiReserved", "u32")]),
    ("tagMMADOTDATAREPORT", [
        ("ucStat132", "u8"), ("ucStat144", "u8"), ("ucMicScale", "u8"),
        ("ucReserved3", "u8"), ("aucStat156", "u8[6]"), ("aucReserved10", "u8[6]"),
        ("ullPacketsSent", "u64"), ("ullBytesSent", "u64"), ("ucSendPacketRate", "u8"),
        ("ucSendBitRate", "u8"), ("ucStat394", "u8"), ("ucStat400", "u8"),
        ("aucReserved36", "u8[4]"), ("ullPacketsRecv", "u64"), ("ullBytesRecv", "u64"),
        ("ucRecvPacketRate", "u8"), ("ucRecvBitRate", "u8"), ("ucLossPercent", "u8"),
        ("ucStat46", "u8"), ("uiPacketsLost", "u32"), ("usStat40", "u16"),
        ("usReserved66", "u16"), ("uiStat84", "u32"), ("usStat50", "u16"),
        ("usReserved74", "u16"), ("uiStat56", "u32"), ("uiStat72", "u32"),
        ("usStat10", "u16"), ("usReserved86", "u16"), ("uiMos10", "u32"),
        ("usStat264", "u16"), ("usStat268", "u16"), ("uiStat0", "u32"), ("ucStat48", "u8"),
        ("aucReserved101", "u8[3]"), ("uiStat464", "u32"), ("uiStat468", "u32"),
        ("aucReserved112", "u8[12]"), ("aucReserved124", "u8[3]"),
        ("aucReserved127", "u8[41]"), ("uiStat384", "u32"), ("uiStat388", "u32"),
        ("uiStat392", "u32"), ("aucStat280", "u8[40]"), ("aucStat340", "u8[36]"),
        ("uiStat328", "u32"), ("uiStat332", "u32"), ("uiStat336", "u32"),
        ("aucReserved268", "u8[16]"), ("uiReserved284", "u32")]),
    ("tagMMAMUTICASTNOTIFY", [
        ("acIp", "u8[16]"), ("usPort", "u16"), ("usReserved", "u16"), ("uiAddrKind", "u32")]),
    # Audio service: settings.
    ("_SET_QOS_INFO", [
        ("bNotifyQos", "i32"), ("uiQosTime", "u32"), ("fMosVal", "f32"), ("uiLostVal", "u32"),
        ("uiNetLostVal", "u32"), ("uiDelayVal", "u32"), ("uiJitterVal", "u32")]),
    ("tagMMAQOSINFO", [
        ("bIsNofityQos", "u32"), ("ulQosTime", "u32"), ("fMosVal", "f32"),
        ("ulLostVal", "u32"), ("ulNetLostVal", "u32"), ("ulJitterVal", "u32"),
        ("ulDelayVal", "u32")]),
    ("tagMEDIA_S_JITBUF_PARAMS", [
        ("uiMaxJitterBuf", "u32"), ("uiMinJitterBuf", "u32"), ("uiPeakJitterInter", "u32")]),
    ("tagMMAJITBUFPARAMS", [
        ("uiMinJitterBuf", "u32"), ("uiMaxJitterBuf", "u32"), ("uiPeakJitterInter", "u32")]),
    ("tagMedia_S_AUDIO_PKT_RED_NUM_PXT", [
        ("uiOpusPktRedNum", "u32"), ("uiOtherCodecPktRedNum", "u32")]),
    ("tagMMAMUTICASTINFO", [
        ("acCodecName", "u8[16]"), ("uiPayloadType", "u32"), ("uiPacketTime", "u32"),
        ("uiSampleRate", "u32")]),
    ("tagMMASTATISTIC", [
        ("aucReserved0", "u8[140]"), ("uiStat48", "u32"), ("uiReserved144", "u32"),
        ("uiStat56", "u32"), ("uiStat72", "u32"), ("aucReserved156", "u8[124]"),
        ("fMos", "f32"), ("uiStat0", "u32"), ("uiStat8", "u32"), ("uiRecvRate", "u32"),
        ("uiSendSampleRate", "u32"), ("acCodecName", "u8[32]"), ("acCodecName2", "u8[32]")]),
    ("tagAUDIOEQRATE", [
        ("iValue1", "i32"), ("auiBandWord", "u32[10]"), ("asBandHalf1", "u16[10]"),
        ("asBandHalf2", "u16[10]"), ("iValue2", "i32"), ("iValue3", "i32")]),
    ("tagAUDIOEQCONFIG", [
        ("uiSecondWord", "u32"), ("stRate8k", "tagAUDIOEQRATE"),
        ("stRate16k", "tagAUDIOEQRATE"), ("stRate48k", "tagAUDIOEQRATE")]),
    ("tagMMAAECPARAMS", [
        ("ucCngMode", "u8"), ("ucPureDelay", "u8"), ("usNearAllPassEnergy", "u16"),
        ("ucNearCleanSupEnergy", "u8"), ("ucMode", "u8"), ("ucSampleRate", "u8")]),
    ("tagMMARECYCLESTATUS", [("uiStatus", "u32"), ("usValue1", "u16"), ("usValue2", "u16")]),

    # Video service: open parameters and their parts.
    ("tagMMVRECT", [("uiX", "u32"), ("uiY", "u32"), ("uiWidth", "u32"), ("uiHeight", "u32")]),
    ("tagMMVDEVICE", [
        ("uiFlag", "u32"), ("uiCaptureId", "u32"), ("uiVideoOrient", "u32"),
        ("uiDataParam", "u32"), ("pfnDataCallBack", "ptr"), ("acFileInName", "u8[256]"),
        ("uiUniDeviceId", "u32"), ("szCameraName", "u8[256]"), ("szCameraID", "u8[256]")]),
    ("tagMMVCODECTABLE1", [("auiValue", "u32[4]")]),
    ("tagMMVCODECTABLE2", [("auiValue", "u32[6]")]),
    ("tagMMVCODEC", [
        ("uiReserved", "u32"), ("acCodecName", "u8[32]"), ("uiPayloadType", "u32"),
        ("ausPt", "u16[18]"), ("usPtNum", "u16"), ("ausPtCodecType", "u16[18]"),
        ("ausPtProfile", "u16[18]"), ("auiPtParam1", "u32[18]"), ("auiPtParam2", "u32[18]"),
        ("auiPtParam3", "u32[18]"), ("uiFrameWidth", "u32"), ("uiFrameHeight", "u32"),
        ("uiEncWidth", "u32"), ("uiEncHeight", "u32"), ("uiEncFrameRate", "u32"),
        ("uiBitRate", "u32"), ("uiMinBitRate", "u32"), ("uiMaxBitRate", "u32"),
        ("uiReserved2", "u32"), ("usFrameRate", "u16"), ("uiStreamOption", "u32"),
        ("usKeyInterval", "u16"), ("usProfile", "u16"), ("uiExt1", "u32"), ("uiExt2", "u32"),
        ("uiExt3", "u32"), ("uiLevel", "u32"), ("ucPacketMode", "u8"), ("uiExt4", "u32"),
        ("bHasTable1", "u32"), ("uiTable1Num", "u32"), ("uiExt5", "u32"), ("uiExt6", "u32"),
        ("uiExt7", "u32"), ("astTable1", "tagMMVCODECTABLE1[7]"), ("uiTable2Num", "u32"),
        ("astTable2", "tagMMVCODECTABLE2[4]")]),
    ("tagMMVTRANS", [
        ("uiReserved", "u32"), ("uiIpType", "u32"), ("acLocalIp", "u8[40]"),
        ("acRemoteIp", "u8[40]"), ("usLocalPort", "u16"), ("usRemotePort", "u16"),
        ("usRemoteRtcpPort", "u16"), ("uiLocalAddrExt", "u32"), ("uiRemoteAddrExt", "u32"),
        ("bUseRtcpFir", "u32"), union(("uiReserved2", "u32"), ("bSrtp", "u32")),
        ("uiMtu", "u32"),
        ("bUseRtcpPli", "u32"), ("bSupportNack", "u32")]),
    ("tagMMVRENDER", [
        ("uiFlag", "u32"), ("hRender", "ptr"), ("stShowRect", "tagMMVRECT"),
        ("stSrcRect", "tagMMVRECT"), ("acStartImage", "u8[256]"), ("uiDisplayType", "u32"),
        ("uiMirrorType", "u32"), ("uiRotateType", "u32"), ("uiOrientation", "u32")]),
    ("tagMMVOSDPARAMS", [
        ("bEnable", "u32"), ("auiOsdParam", "u32[5]"), ("acOsdString", "u8[32]"),
        ("uiOsdSet", "u32")]),
    ("tagMMVOPENPARAMS", [
        ("stDevice", "tagMMVDEVICE"), ("stEncoder", "tagMMVCODEC"),
        ("stDecoder", "tagMMVCODEC"), ("stTrans", "tagMMVTRANS"),
        ("stLocalRender", "tagMMVRENDER"), ("stRemoteRender", "tagMMVRENDER"),
        ("uiReserved1", "u32"), ("pfnCallBack", "ptr"), ("pUserData", "ptr"),
        ("pfnSessionCallBack", "ptr"), ("pSessionUserData", "ptr"), ("uiVersion", "u32"),
        ("uiBweSwitch1", "u32"), ("uiBweSwitch2", "u32"), ("bTmmbrEnabled", "u32"),
        ("uiRtpHdrExtId", "u32"), ("aucReserved", "u8[56]"),
        ("stOsdParams", "tagMMVOSDPARAMS"), ("uiReserved3", "u32"),
        ("uiKeepAliveInterval", "u32"), ("uiSsrcSendStart", "u32"),
        ("uiSsrcSendEnd", "u32")]),
    ("tagMMVSNAPPARAMS", [("pszPath", "ptr"), ("uiFormat", "u32"), ("stRect", "tagMMVRECT")]),
    ("tagMMVRECORDPARAMS", [
        ("acPath", "u8[256]"), ("acName", "u8[32]"), ("uiRecordType", "u32"),
        ("uiRecordFlag", "u32"), ("uiRecordFormat", "u32"), ("stRect1", "tagMMVRECT"),
        ("stRect2", "tagMMVRECT"), ("uiReserved", "u32")]),
    ("tagMMVRECORDEXPARAMS", [
        ("acFileName", "u8[256]"), ("uiRecordMode", "u32"), ("uiWithAudio", "u32"),
        ("uiFileSize", "u32"), ("uiAction", "u32"), ("uiStreamRecord", "u32"),
        ("hMmv", "ptr"), ("pulRecordCallBack", "ptr")]),
    # Video service: multi-stream tables.
    ("tagMMVSVCCFGITEM", [
        ("usHeight", "u16"), ("usWidth", "u16"), ("usMinFrameRate", "u16"),
        ("usMaxFrameRate", "u16"), ("usMaxDataRate", "u16"), ("usMinDataRate", "u16")]),
    ("tagMMVSVCSTREAMENTRY", [
        ("enResolutionType", "u32"), ("uiSsrc", "u32"), ("usHeight", "u16"),
        ("usWidth", "u16"), ("usBandWidth", "u16"), ("usFrameRate", "u16"),
        ("uiCfgNum", "u32"), ("astCfg", "tagMMVSVCCFGITEM[16]")]),
    ("tagMMVSVCRESOLUTIONTABLE", [
        ("uiSsrcStart", "u32"), ("uiSsrcEnd", "u32"), ("uiNum", "u32"),
        ("astStream", "tagMMVSVCSTREAMENTRY[16]"), ("bNoKeepAlive", "u32")]),
    ("tagMMVSVCTMMBRPAIR", [("uiSsrc", "u32"), ("uiBitRate", "u32")]),
    ("tagMMVSVCTMMBRTABLE", [("uiNum", "u32"), ("astPair", "tagMMVSVCTMMBRPAIR[24]")]),
    ("tagMMVSVCRENDER", [
        ("hWindow", "ptr"), ("uiSsrc", "u32"), ("uiWidth", "u32"), ("uiHeight", "u32"),
        ("uiRenderAttr", "u32")]),
    # Video service: start-up, capabilities, pre-open, SRTP.
    ("tagMMVINITPARAMS", [("pszLogPath", "ptr"), ("uiLogLevel", "u32"), ("uiLogSize", "u32")]),
    ("tagMMVCODECCAPS", [
        ("acCodecName", "u8[16]"), ("uiPayloadType", "u32"), ("usHdEncoder", "u16"),
        ("usHdDecoder", "u16")]),
    ("tagMMVCAPTURECAPS", [
        ("acDeviceName", "u8[256]"), ("uiDeviceId", "u32"), ("uiOrientation", "u32")]),
    ("_tagMMVCAPS", [("uiWidth", "u32"), ("uiHeight", "u32"), ("uiFrameRate", "u32")]),
    ("tagMMVCAPTUREINFO", [
        ("uiCaptureId", "u32"), ("acCameraName", "u8[256]"), ("acCameraId", "u8[1024]"),
        ("uiCapsNum", "u32")]),
    ("tagMMVPREOPENPARAMS", [
        ("acLocalIp", "u8[40]"), ("usPort", "u16"), ("usReserved", "u16"),
        ("uiAddrExt", "u32"), ("uiFixed", "u32"), ("uiPortRange", "i32"),
        ("uiReserved", "u32"), ("bMainVdieo", "u32"), ("uiReserved2", "u32")]),
    ("tagMMVSRTPPARAMS", [
        ("uiCipherType", "u32"), ("uiKeyLen", "u32"), ("uiAuthType", "u32"),
        ("uiAuthKeyLen", "u32"), ("uiAuthTagLen", "u32"), ("uiSecServices", "u32"),
        ("aucKey", "u8[64]"), ("uiMkiLen", "u32"), ("uiMkiValue", "u32"),
        ("bIsChanged", "u32")]),
    # Video service: event payloads.
    ("tagMMVSVCRTENTRY", [
        ("acSendFramesize", "u8[32]"), ("acSendProfile", "u8[4]"), ("uiSendWidth", "u32"),
        ("uiSendHeight", "u32"), ("uiSendFramerate", "u32"), ("uiSendBitrate", "u32"),
        ("uiSendLost", "u32"), ("uiSendDelay", "u32"), ("uiSendJitter", "u32"),
        ("uiSendReserved", "u32"), ("usSendProfileId", "u16"),
        ("acRecvFramesize", "u8[32]"), ("acRecvProfile", "u8[4]"), ("uiRecvWidth", "u32"),
        ("uiRecvHeight", "u32"), ("uiRecvFramerate", "u32"), ("uiRecvBitrate", "u32"),
        ("uiRecvReserved", "u32"), ("uiRecvLost", "u32"), ("uiRecvDelay", "u32"),
        ("uiRecvJitter", "u32"), ("usRecvProfileId", "u16"), ("auiRecvReserved", "u32[3]"),
        ("uiReserved", "u32"), ("uiSsrc", "u32"), ("aullChr", "u64[3]"),
        ("uiReserved2", "u32")]),
    ("tagMMVSVCRTPARAM", [("astEntry", "tagMMVSVCRTENTRY[24]")]),
    ("tagMMVNETINFO", [
        ("uiRecvLost", "u32"), ("uiRecvDelay", "u32"), ("uiRecvJitter", "u32"),
        ("uiSendLost", "u32"), ("uiSendDelay", "u32"), ("uiSendJitter", "u32")]),
    ("tagMMVDOTUPSTREAM", [
        ("uiSsrc", "u32"), ("uiSendRoc", "u32"), ("auiEncChr", "u32[52]"),
        ("usSendLost", "u16"), ("usReserved218", "u16"), ("uiSendStat2", "u32"),
        ("uiSendStat3", "u32"), ("uiSendJitter", "u32"), ("iSendDelay", "i32"),
        ("usSendStat6", "u16"), ("usReserved238", "u16"), ("uiSendFrameRate", "u32"),
        ("uiEncStat5", "u32"), ("uiEncStat6", "u32"), ("uiEncBitRate", "u32"),
        ("ausEncStat8", "u16[3]"), ("usReserved262", "u16")]),
    ("tagMMVDOTDOWNSTREAM", [
        ("uiSsrc", "u32"), ("uiRecvRoc", "u32"), ("auiDecChr", "u32[62]"),
        ("usRecvFrameRate", "u16"), ("usRecvFrameRate2", "u16"), ("uiRecvBitRate", "u32"),
        ("uiRecvStat7", "u32"), ("usRecvLost", "u16"), ("usRecvStat9", "u16"),
        ("uiRecvStat10", "u32"), ("uiRecvDelay", "u32")]),
    ("tagMMVDOTDATAREPORT", [
        ("auiCaptureChr", "u32[10]"), ("uiUpStreamNum", "u32"), ("uiReserved44", "u32"),
        ("astUpStream", "tagMMVDOTUPSTREAM[4]"), ("uiDownStreamNum", "u32"),
        ("uiReserved1108", "u32"), ("astDownStream", "tagMMVDOTDOWNSTREAM[24]")]),
    ("tagMMVERRORTEXT", [("uiReserved", "u32"), ("acErrText", "u8[2048]")]),
    ("tagMMVCODECINFO", [
        ("uiMediaType", "u32"), ("uiParam1", "u32"), ("uiParam2", "u32"), ("uiParam3", "u32"),
        ("uiParam4", "u32")]),
    ("tagMMVDECODECSUCCINFO", [
        ("uiParam0", "u32"), ("uiParam1", "u32"), ("uiParam2", "u32"), ("uiParam3", "u32")]),
    # Video service: snapshots.
    ("tagMMVPICTUREREQ", [
        ("hMmv", "ptr"), ("uiCaptureId", "u32"), ("uiWidth", "u32"), ("uiHeight", "u32"),
        ("acPath", "u8[256]")]),
    ("tagMMVPICTURECTX", [
        ("uiCaptureId", "u32"), ("uiWidth", "u32"), ("uiHeight", "u32"),
        ("acPath", "u8[256]"), ("acErrInfo", "u8[64]"), ("pstMmv", "ptr"),
        ("hCapture", "ptr"), ("uiCapWidth", "u32"), ("uiCapHeight", "u32"),
        ("uiCapFrameRate", "u32"), ("uiOldWidth", "u32"), ("uiOldHeight", "u32"),
        ("uiOldFrameRate", "u32"), ("uiPicWidth", "u32"), ("uiPicHeight", "u32")]),

    # The strategy's records that the sessions read.
    ("tagSTRATEGY_UP_STREAM_ROW", [
        ("usHeight", "u16"), ("usWidth", "u16"), ("usMinFrameRate", "u16"),
        ("usMaxFrameRate", "u16"), ("usMaxBitRate", "u16"), ("usMinBitRate", "u16")]),
    ("tagSTRATEGY_UP_STREAM_ITEM", [
        ("enResolutionType", "u32"), ("ulSsrc", "u32"), ("usHeight", "u16"),
        ("usWidth", "u16"), ("usBandWidth", "u16"), ("usMaxFrameRate", "u16"),
        ("ulRowNum", "u32"), ("astRow", "tagSTRATEGY_UP_STREAM_ROW[16]")]),
    ("tagSTRATEGY_UP_STREAM_MEDIA_INFO", [
        ("ulSsrcStart", "u32"), ("ulSsrcEnd", "u32"), ("ulNum", "u32"),
        ("astStream", "tagSTRATEGY_UP_STREAM_ITEM[16]")]),
    ("tagSTATEGY_RESOLUTION_DATARATE_ITEM", [("ulSsrc", "u32"), ("ulBandWidth", "u32")]),
    ("tagSTATEGY_RESOLUTION_DATARATE_TBL", [
        ("ulNum", "u32"), ("astItem", "tagSTATEGY_RESOLUTION_DATARATE_ITEM[24]")]),
    ("tagMEDIA_S_SVC_WIN_INFO", [
        ("ulSsrc", "u32"), ("ulRender", "ptr"), ("ulWidth", "u32"), ("ulHeight", "u32"),
        ("bSharpness", "u32"), ("ulReserved", "u32")]),
    # The strategy's parameters, tables, requests, windows, callback message and CPU ladder.
    ("tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL", [
        ("enResolutionType", "u32"), ("usMinNegoBandwidth", "u16"), ("usHeight", "u16"),
        ("usWidth", "u16"), ("usMinFrameRate", "u16"), ("usMaxFrameRate", "u16"),
        ("usSinglePMinBitRate", "u16"), ("usSinglePMaxBitRate", "u16"),
        ("usBigLittlePMinBitRate", "u16"), ("usBigLittlePMaxBitRate", "u16"),
        ("usRefPMinBitRate", "u16"), ("usRefPMaxBitRate", "u16"), ("usReserved", "u16")]),
    ("tagSTRATEGY_RESOLUTION_TABLE_CFG", [
        ("ulType", "u32"), ("ulRowNum", "u32"), ("pstRows", "ptr")]),
    ("tagSTRATEGY_SET_CONFIG_PARAMS", [
        ("ulBandWidth", "u32"), ("enStrategyType", "u32"), ("enPFrameType", "u32"),
        ("aucReserved", "u8[72]"), ("ulSsrcStart", "u32"), ("ulSsrcEnd", "u32"),
        ("enTableType", "u32"), ("ulTableSize", "u32"), ("pstTableRows", "ptr")]),
    ("tagSTRATEGY_GET_CONFIG_ROW", [
        ("usWidth", "u16"), ("usHeight", "u16"), ("ucMaxFrameRate", "u8"),
        ("usMaxBitRate", "u16"), ("ucMinFrameRate", "u8"), ("usMinBitRate", "u16")]),
    ("tagSTRATEGY_GET_CONFIG_PARAMS", [
        ("usNum", "u16"), ("astRow", "tagSTRATEGY_GET_CONFIG_ROW[16]")]),
    ("tagSTRATEGY_RECV_WATCH_RESOLUTION_SET", [
        ("enResolutionType", "u32"), ("ulSsrc", "u32"), ("usHeight", "u16"),
        ("usWidth", "u16"), ("usBandWidth", "u16"), ("usMaxFrameRate", "u16"),
        ("usStatus", "u16"), ("usReserved", "u16")]),
    ("tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE", [
        ("ulNum", "u32"), ("astSet", "tagSTRATEGY_RECV_WATCH_RESOLUTION_SET[16]")]),
    ("tagSTRATEGY_S_UP_STREAM_INFO", [
        ("aucSeqNo", "u8[128]"), ("ulReserved", "u32"),
        ("stTable", "tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE")]),
    ("tagSTRATEGY_DOWN_STREAM_WND", [
        ("ulRender", "ptr"), ("ulSsrc", "u32"), ("ulWidth", "u32"), ("ulHeight", "u32"),
        ("bSharpness", "u32"), ("ulReserved1", "u32"), ("ulReserved2", "u32")]),
    ("tagSTRATEGY_DOWND_STREAM_WND_TBL", [
        ("ulNum", "u32"), ("astWnd", "tagSTRATEGY_DOWN_STREAM_WND[24]")]),
    ("tagSTRATEGY_CB_MSG_INFO", [
        ("ulReserved", "u32"), ("ulParam", "u32"), ("pvData", "ptr")]),
    ("tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO", [
        ("ulSsrc", "u32"), ("usHeight", "u16"), ("usWidth", "u16"), ("usMinBitRate", "u16"),
        ("usMaxBitRate", "u16"), ("usBandWidth", "u16")]),
    ("tagSVCSTRATEGY_GET_RESOLUTION_MAX_MIN_BNADWIDTH", [
        ("ulRowNum", "u32"), ("enPFrameType", "u32"), ("pstRows", "ptr")]),
    ("tagSVCSTRATEGY_CPU_ADAPTER_LEVEL", [
        ("usWidth", "u16"), ("usHeight", "u16"), ("usFrameRate", "u16")]),
    ("tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE", [
        ("usLevelNum", "u16"), ("usMinLevel", "u16"), ("usCurLevel", "u16"),
        ("astLevel", "tagSVCSTRATEGY_CPU_ADAPTER_LEVEL[5]")]),
    ("tagCupAdapterParams", [
        ("bEnable", "u32"), ("usLevelBegin", "u16"), ("usLevel2", "u16"), ("usLevel1", "u16")]),
    ("tagCupAdapterAutoCtrlParams", [
        ("usPerformanceLevel", "u16"), ("usCpuUsage", "u16"), ("usAboveThreshold", "u16"),
        ("usStableThreshold", "u16"), ("usBelowThreshold", "u16")]),

    # The host records of the media API.
    ("_MEDIA_NET_ADDR_S", [
        ("enAddrType", "u32", 0), ("unAddrIP", "u8[40]", 4), ("uiAddrExt", "u32", 44),
        ("usRtpPort", "u16", 48), ("usRtcpPort", "u16", 50)]),
    ("tagMEDIA_AUDIO_CHAN_PARAMS", [
        ("enProtocolType", "u32", 32), ("ulPayloadType", "u32", 36), ("ulPacketTime", "u32", 40),
        ("ulSampleRate", "u32", 44), ("uiCodecParam", "u32", 48), ("acCodecName", "u8[12]", 52),
        ("stRemoteAddr", "_MEDIA_NET_ADDR_S", 64), ("stLocalAddr", "_MEDIA_NET_ADDR_S", 116),
        ("stZOBQClientAddr", "_MEDIA_NET_ADDR_S", 168), ("bUse2833", "u32", 220),
        ("ui2833PTValue", "u32", 224), ("aucReserved1", "u8[16]"),
        ("bIsPositiveSeq", "u32", 244), ("enBrMode", "u32", 248), ("bFormatType", "u8", 252),
        ("aucReserved2", "u8[15]"), ("ulConfig2", "u32", 268), ("aucConfig2", "u8[128]", 272),
        ("aucReserved3", "u8[2]"), ("bMuxConfigPresent", "u8", 402), ("aucReserved4", "u8[5]"),
        ("ulStreamMuxConfig", "u32", 408), ("aucStreamMuxConfig", "u8[128]", 412),
        ("aucReserved5", "u8[152]"), ("uiNetAteSwitch", "u32", 692),
        ("bRedundancy", "u32", 696), ("uiRedundancyPT", "u32", 700),
        ("uiRedundantLevel", "u32", 704), ("uiTunnelA", "u32", 708), ("uiTunnelB", "u32", 712),
        ("usRtpTimeStampFormat", "u16", 716), ("aucReserved6", "u8[306]")], 32),
    ("tagMEDIA_CHAN_PARAMS", [
        ("enMediaType", "u32", 0), ("enMediaDir", "u32", 4), ("uiReserved1", "u32"),
        ("bSecs", "u32", 12), ("bSrtp", "u32", 16), ("bandwidth", "u32", 20),
        ("auiReserved2", "u32[2]"), ("stAudio", "tagMEDIA_AUDIO_CHAN_PARAMS", 32)]),
    ("tagMEDIA_AUDIO_STREAM_PARAMS", [
        ("enProtocolType", "u32", 16), ("ulPayloadType", "u32", 20), ("ulPacketTime", "u32", 24),
        ("ulSampleRate", "u32", 28), ("uiCodecParam", "u32", 32),
        ("uiSsrcSendStart", "u32", 36), ("uiSsrcSendEnd", "u32", 40),
        ("stRemoteAddr", "_MEDIA_NET_ADDR_S", 44), ("aucReserved1", "u8[52]"),
        ("bRedundancy", "u32", 148), ("uiRedundancyPT", "u32", 152),
        ("uiRedundantLevel", "u32", 156), ("enBrMode", "u32", 160), ("bFormatType", "u8", 164),
        ("aucReserved2", "u8[15]"), ("ulConfig2", "u32", 180), ("aucConfig2", "u8[128]", 184),
        ("aucReserved3", "u8[2]"), ("bMuxConfigPresent", "u8", 314), ("aucReserved4", "u8[5]"),
        ("ulStreamMuxConfig", "u32", 320), ("aucStreamMuxConfig", "u8[128]", 324),
        ("aucReserved5", "u8[236]")], 16),
    ("tagMEDIA_VIDEO_DEC_PT", [
        ("uiCodecType", "u32", 0), ("usPayloadType", "u16", 4), ("usProfile", "u16", 6),
        ("uiReserved", "u32", 8), ("uiParam1", "u32", 12), ("uiParam2", "u32", 16),
        ("uiParam3", "u32", 20)]),
    ("tagMEDIA_VIDEO_STREAM_PARAMS", [
        ("enProtocolType", "u32", 16), ("ulPayloadType", "u32", 20), ("ucProfile", "u8", 24),
        ("aucReserved1", "u8[3]"), ("uiWidth", "u32", 28), ("uiHeight", "u32", 32),
        ("uiMinBitRate", "u32", 36), ("uiMaxBitRate", "u32", 40), ("uiFrameRate", "u32", 44),
        ("uiFrameRateMode", "u32", 48), ("ucPacketMode", "u32", 52),
        ("uiCaptureRotation", "u32", 56), ("stRemoteAddr", "_MEDIA_NET_ADDR_S", 60),
        ("aucReserved2", "u8[52]"), ("astDecPt", "tagMEDIA_VIDEO_DEC_PT[18]", 164),
        ("usDecPtNum", "u16", 596), ("usReserved3", "u16"), ("uiSvcSwitch", "u32", 600),
        ("uiEncParam", "u32", 604), ("bTmmbrEnabled", "u32", 608),
        ("uiRtpHdrExtId", "u32", 612), ("aucReserved4", "u8[64]"),
        ("uiSsrcSendStart", "u32", 680), ("uiSsrcSendEnd", "u32", 684)], 16),
    ("tagMEDIA_STREAM_PARAMS", [
        ("enMediaType", "u32", 0), ("bSrtp", "u32", 4), ("bPreview", "u32", 8),
        ("bandwidth", "u32", 12),
        union(("stAudio", "tagMEDIA_AUDIO_STREAM_PARAMS", 16),
              ("stVideo", "tagMEDIA_VIDEO_STREAM_PARAMS", 16))]),
    ("tagMEDIA_S_UP_AUDIO_STREAM_INFO", [("uiStreamNum", "u32", 0), ("uiSsrc", "u32", 4)]),
    ("tagMEDIA_S_UP_STREAM_ROW", [
        ("ulSsrc", "u32", 0), ("usHeight", "u16", 4), ("usWidth", "u16", 6),
        ("usBandWidth", "u16", 8), ("usStatus", "u16", 10)]),
    ("tagMEDIA_S_UP_STREAM_INFO", [
        ("acSeqNo", "u8[132]", 0), ("ulNum", "u32", 132),
        ("astRow", "tagMEDIA_S_UP_STREAM_ROW[16]", 136)]),
    ("tagMEDIA_S_DOWN_STREAM_INFO", "tagSTRATEGY_DOWND_STREAM_WND_TBL"),
    ("tagVideoResolutionRow", [
        ("usWidth", "u16", 0), ("usHeight", "u16", 2), ("ucMaxFrameRate", "u8", 4),
        ("usMaxBandwidth", "u16", 6), ("ucMinFrameRate", "u8", 8), ("usMinBandwidth", "u16", 10)]),
    ("tagVideoResolutionTbl", [
        ("usNum", "u16", 0), ("astRow", "tagVideoResolutionRow[16]", 2)]),
    ("tagMEDIA_S_SVC_STREAM", [
        ("enDir", "u32", 0), ("enMediaType", "u32", 4), ("pStreamInfo", "ptr", 8)]),
    ("_MEDIA_CRYPTO_PARAMS", [
        ("enCryptoType", "u32", 0), ("uiCryptoSuite", "u32", 4), ("aucKey", "u8[64]", 8),
        ("uiKeyLen", "u32", 72), ("uiMkiLen", "u32", 76), ("uiMkiValue", "u32", 80)]),
    ("tagMEDIA_VIDEO_CHAN_INFO", [
        ("enMediaType", "u32", 0), ("enMediaDir", "u32", 4), ("auiReserved1", "u32[2]"),
        ("bSrtp", "u32", 16), ("bandwidth", "u32", 20), ("uiSrtpBitRate", "u32", 24),
        ("auiReserved2", "u32[2]"), ("enProtocolType", "u32", 36),
        ("ulPayloadType", "u32", 40), ("uiReserved3", "u32"), ("ucProfile", "u8", 48),
        ("ucReserved4", "u8"), ("usLevel", "u16", 50), ("uiWidth", "u32", 52),
        ("uiHeight", "u32", 56), ("uiMinBitRate", "u32", 60), ("uiMaxBitRate", "u32", 64),
        ("uiFrameRate", "u32", 68), ("uiFrameRateMode", "u32", 72),
        ("bUseRtcpFir", "u32", 76), ("bUseRtcpPli", "u32", 80), ("bSupportNack", "u32", 84),
        ("auiReserved5", "u32[2]"), ("stRemoteAddr", "_MEDIA_NET_ADDR_S", 96),
        ("stLocalAddr", "_MEDIA_NET_ADDR_S", 148),
        ("astDecPt", "tagMEDIA_VIDEO_DEC_PT[18]", 200), ("usDecPtNum", "u16", 632),
        ("usReserved6", "u16"), ("uiTable2Num", "u32", 636), ("aucTable2", "u8[128]", 640),
        ("uiPacketMode", "u32", 768), ("aucReserved7", "u8[40]"),
        ("uiH263Format", "u32", 812), ("aucReserved8", "u8[12]"), ("uiReserved9", "u32", 828),
        ("auiReserved10", "u32[2]"), ("uiSvcSwitch", "u32", 840), ("uiTable1Num", "u32", 844),
        ("auiTable1", "u32[4][7]", 848), ("uiBweSwitch1", "u32", 960),
        ("uiBweSwitch2", "u32", 964), ("aucReserved11", "u8[20]"),
        ("bTmmbrEnabled", "u32", 988), ("aucReserved12", "u8[32]")]),
    ("tagMEDIA_CHAN_INFO", [
        ("stAudioSend", "tagMEDIA_CHAN_PARAMS", 0), ("stAudioRecv", "tagMEDIA_CHAN_PARAMS", 1024),
        ("stVideoSend", "tagMEDIA_VIDEO_CHAN_INFO", 2048),
        ("stVideoRecv", "tagMEDIA_VIDEO_CHAN_INFO", 3072), ("aucReserved", "u8[2048]", 4096)]),
    ("tagMEDIA_REALTIME_AUDIO", [
        ("auiReserved1", "u32[3]"), ("auiStat", "u32[6]", 12), ("fMos", "f32", 36),
        ("aucReserved2", "u8[932]")]),
    ("tagMEDIA_REALTIME_STREAM", [
        ("acFrameSize", "u8[32]", 12), ("acProfile", "u8[4]", 44), ("uiWidth", "u32", 48),
        ("uiHeight", "u32", 52), ("uiFrameRate", "u32", 56), ("uiBitRate", "u32", 60),
        ("uiLossRate", "u32", 64), ("uiDelay", "u32", 68), ("uiJitter", "u32", 72),
        ("uiReserved1", "u32", 76), ("uiReserved2", "u32", 80)], 12),
    ("tagMEDIA_REALTIME_SLOT", [
        ("uiSsrc", "u32", 0), ("uiWidth", "u32", 4), ("uiHeight", "u32", 8),
        ("uiFrameRate", "u32", 12), ("uiBitRate", "u32", 16), ("uiLossRate", "u32", 20),
        ("uiDelay", "u32", 24), ("uiJitter", "u32", 28), ("uiReserved1", "u32", 32),
        ("uiReserved2", "u32", 36)]),
    ("tagMEDIA_REALTIME_VIDEO", [
        ("auiReserved", "u32[3]"),
        union(("stStream", "tagMEDIA_REALTIME_STREAM", 12),
              ("astSlot", "tagMEDIA_REALTIME_SLOT[24]", 12))]),
    ("tagMEDIA_REALTIME_INFO", [
        ("stAudioSend", "tagMEDIA_REALTIME_AUDIO", 0),
        ("stAudioRecv", "tagMEDIA_REALTIME_AUDIO", 972),
        ("stVideoSend", "tagMEDIA_REALTIME_VIDEO", 1944),
        ("stVideoRecv", "tagMEDIA_REALTIME_VIDEO", 2916), ("aucReserved", "u8[1944]", 3888)]),
    ("_SessVideoStatisticEntry", [
        ("acEncCodecName", "u8[31]", 0), ("acDecCodecName", "u8[31]", 31),
        ("acSendFrameSize", "u8[16]", 62), ("acRecvFrameSize", "u8[16]", 78),
        ("aucReserved", "u8[2]"), ("uiSendFrameRate", "u32", 96),
        ("uiRecvFrameRate", "u32", 100), ("uiSendBitRate", "u32", 104),
        ("uiRecvBitRate", "u32", 108), ("acSendProfile", "u8[8]", 112),
        ("acRecvProfile", "u8[8]", 120), ("uiSendLossRate", "u32", 128),
        ("uiSendDelay", "u32", 132), ("uiSendJitter", "u32", 136),
        ("uiRecvLossRate", "u32", 140), ("uiRecvDelay", "u32", 144),
        ("uiRecvJitter", "u32", 148), ("bEncrypted", "u32", 152), ("uiSsrc", "u32", 156),
        ("uiSendHeight", "u32", 160), ("uiSendWidth", "u32", 164),
        ("uiRecvHeight", "u32", 168), ("uiRecvWidth", "u32", 172),
        ("aullChr", "u64[3]", 176)]),
    ("_SessVideoStatistic", [
        ("stMain", "_SessVideoStatisticEntry", 0), ("stData", "_SessVideoStatisticEntry", 200),
        ("astSvc", "_SessVideoStatisticEntry[24]", 400), ("acRemoteIp", "u8[40]", 5200),
        ("acDataRemoteIp", "u8[40]", 5240)]),
    # Audio settings and the audio capability report (field lists only: natural alignment
    # places them).
    ("tagMEDIA_S_AUDIO_DEVICE", [
        ("iCapturerIndex", "i32"), ("strInfileName", "u8[256]"), ("iPlaybackIndex", "i32"),
        ("uiReserved", "u32"), ("iOptionAnc", "i32"), ("iOptionAec", "i32"),
        ("iOptionAgc", "i32"), ("iOptionAlt", "i32"), ("uiParamMask", "u32")]),
    ("tagMEDIA_S_AUDIO_PARAMS", [
        ("iInGain", "i32"), ("iOutGain", "i32"), ("iDvi", "i32"), ("iDvo", "i32"),
        ("uiDvMask", "u32"), ("uiReserved", "u32"), ("uiParamMask", "u32"),
        ("bVadFlag", "u32")]),
    ("_AudioCaps", [
        ("uiSessionId", "u32"), ("ucAudioRoute", "u8"), ("aucReserved", "u8[3]"),
        ("stAudioDevice", "tagMEDIA_S_AUDIO_DEVICE"),
        ("stAudioParams", "tagMEDIA_S_AUDIO_PARAMS"), ("usStartPort", "u16"),
        ("usEndPort", "u16"), ("uiReserved", "u32"), ("uiParamMask", "u32")]),
    ("_DeviceInfo", [
        ("ucCaptureIndex", "u8"), ("aucReserved", "u8[3]"), ("uiOrientation", "u32"),
        ("strName", "u8[256]"), ("uiDeviceID", "u32")]),
    ("_AudioCodecInfo", [
        ("acCodecName", "u8[30]"), ("aucReserved1", "u8[2]"), ("uiPayloadType", "u32"),
        ("auiReserved2", "u32[2]")]),
    ("_AudioDeviceInfo", [
        ("uiInputNum", "u8"), ("uiOutputNum", "u8"), ("pstInput", "ptr"),
        ("pstOutput", "ptr")]),
    ("_AudioCapsInfo", [
        ("uiSessionId", "u32"), ("acVersion", "u8[128]"),
        ("stDeviceInfo", "_AudioDeviceInfo"), ("uiCodecNum", "u8"), ("uiInGain", "u32"),
        ("uiOutGain", "u32"), ("auiReserved1", "u32[3]"), ("uiMinVolume", "u8"),
        ("uiMaxVolume", "u8"), ("iMinPitch", "u8"), ("iMaxPitch", "u8"),
        ("auiReserved2", "u32[2]"), ("pstCodec", "ptr")]),
    ("_VideoDeviceInfo", [
        ("uiReserved", "u32"), ("ucCaptureNum", "u8"), ("pstCapture", "ptr")]),
    ("_VideoCapsInfo", [
        ("uiSessionId", "u32"), ("stDeviceInfo", "_VideoDeviceInfo"),
        ("stResolution", "tagVideoResolutionTbl")]),
    # Host notifications: the record, and the flat records of the types that hold a pointer,
    # laid over it from byte 0 (offsets of the armhf build, then of 64-bit builds).
    ("_CallBackParams", [
        ("uiType", "u32", 0), ("uiSessionId", "u32", 4),
        union(("aucPayload", "u8[2056]", 8), ("pvAlign", "ptr", 8))]),
    ("tagMEDIA_NTF_RAW_EVENT", [
        ("uiType", "u32", 0, 0), ("pHandle", "ptr", 4, 8), ("uiEventId", "u32", 8, 16),
        ("pUserData", "ptr", 12, 24), ("pEventData", "ptr", 16, 32),
        ("uiDataLen", "u32", 20, 40)]),
    ("tagMEDIA_NTF_AUDIO_DEVICES", [
        ("uiType", "u32", 0, 0), ("ucInputNum", "u8", 4, 4), ("ucOutputNum", "u8", 5, 5),
        ("aucReserved", "u8[2]", 6, 6), ("pstInput", "ptr", 8, 8),
        ("pstOutput", "ptr", 12, 16)]),
    ("tagMEDIA_NTF_VIDEO_DEVICES", [
        ("uiType", "u32", 0, 0), ("uiSessionId", "u32", 4, 4), ("ucCaptureNum", "u8", 8, 8),
        ("aucReserved", "u8[3]", 9, 9), ("pstCapture", "ptr", 12, 16),
        ("bIsDeviceLost", "u32", 16, 24)]),
    ("tagMEDIA_NTF_DOTDATA", [
        ("uiType", "u32", 0, 0), ("uiSessionId", "u32", 4, 4), ("uiMedium", "u32", 8, 8),
        ("pData", "ptr", 12, 16), ("uiDataLen", "u32", 16, 24)]),
    # The service configuration (field lists only).
    ("_AudioConfig", [
        ("usStartPort", "u16"), ("usEndPort", "u16"), ("usStartPort2", "u16"),
        ("usEndPort2", "u16"), ("uiMosTime", "u32"), ("uiQos", "u32"),
        ("uiNetAteLevel", "u32"), ("uiAudioWord1", "u32"), ("uiAudioWord2", "u32"),
        ("uiAudioWord3", "u32"), ("uiAudioWord4", "u32"), ("uiAudioWord5", "u32"),
        ("uiAudioWord6", "u32"), ("uiParamMask", "u32"), ("aiNetAteParams", "i32[9]")]),
    ("_VideoConfig", [
        ("usStartPort", "u16"), ("usEndPort", "u16"), ("uiKeyFrameInterval", "u32"),
        ("uiVideoMtu", "u32"), ("uiRotateMode", "u32"), ("uiParamMask", "u32"),
        ("uiShareCamera", "u32")]),
    ("_MediaConfig", [
        ("stAudioConfig", "_AudioConfig"), ("stVideoConfig", "_VideoConfig"),
        ("uiKeepAliveInterval", "u32"), ("uiParamMask", "u32")]),
    ("_AppConfig", [("usStartPort", "u16"), ("usEndPort", "u16")]),
    ("_SecondVideoConfig", [("uiReserved", "u32")]),
    # The direct host callbacks' records, and the notifications whose payload holds a pointer
    # (field lists only: the header checks their offsets on both builds).
    ("_tagMediaCoderInfo", [
        ("uiChannelType", "u32"), ("uiParam1", "u32"), ("uiParam2", "u32"), ("uiParam3", "u32"),
        ("uiCoderCode", "u32"), ("uiParam4", "u32")]),
    ("_tagMediaDecSuccInfo", [
        ("uiParam0", "u32"), ("uiParam1", "u32"), ("uiParam2", "u32"), ("uiParam3", "u32")]),
    ("tagMEDIA_NTF_VIDEO_OPERATION", [
        ("uiType", "u32"), ("uiSessionId", "u32"), ("ucOperation", "u8"),
        ("aucReserved1", "u8[3]"), ("hRender", "ptr"), ("ucSide", "u8"),
        ("aucReserved2", "u8[3]")]),
    ("tagMEDIA_NTF_ZEV_THREAD_INFO", [
        ("uiType", "u32"), ("uiCount", "u32"), ("pstEntry", "ptr")]),
]

# Sizes of the 32-bit build that the records' tables give.
SIZES = {
    "_MEDIA_NET_ADDR_S": 52, "tagMEDIA_CHAN_PARAMS": 1024, "tagMEDIA_STREAM_PARAMS": 688,
    "tagMEDIA_VIDEO_DEC_PT": 24, "tagMEDIA_S_UP_AUDIO_STREAM_INFO": 8,
    "tagMEDIA_S_UP_STREAM_ROW": 12, "tagMEDIA_S_UP_STREAM_INFO": 328,
    "tagMEDIA_S_DOWN_STREAM_INFO": 676, "tagVideoResolutionTbl": 194,
    "tagMEDIA_S_SVC_STREAM": 12, "_MEDIA_CRYPTO_PARAMS": 84, "tagMEDIA_VIDEO_CHAN_INFO": 1024,
    "tagMEDIA_CHAN_INFO": 6144, "tagMEDIA_REALTIME_AUDIO": 972, "tagMEDIA_REALTIME_SLOT": 40,
    "tagMEDIA_REALTIME_VIDEO": 972, "tagMEDIA_REALTIME_INFO": 5832,
    "_SessVideoStatisticEntry": 200, "_SessVideoStatistic": 5280, "_AudioConfig": 84,
    "_VideoConfig": 24, "_MediaConfig": 116, "_AppConfig": 4, "_SecondVideoConfig": 4,
    "_CallBackParams": 2064, "tagMEDIA_NTF_RAW_EVENT": 24, "tagMEDIA_NTF_AUDIO_DEVICES": 16,
    "tagMEDIA_NTF_VIDEO_DEVICES": 20, "tagMEDIA_NTF_DOTDATA": 20,
}

# Records that only serve as element types; the listing names them through their users.
ELEMENT_ONLY = {"tagMMVCODECTABLE1", "tagMMVCODECTABLE2", "tagMMVSVCTMMBRPAIR",
                "tagSTATEGY_RESOLUTION_DATARATE_ITEM", "tagSVCSTRATEGY_CPU_ADAPTER_LEVEL"}

SCALARS = {"u8": 1, "u16": 2, "u32": 4, "i32": 4, "f32": 4, "u64": 8}
# A record given as the name of another is that record under a second name.
BY_NAME = {}
BASES = {}
for _entry in RECORDS:
    _name, _fields = _entry[0], _entry[1]
    BY_NAME[_name] = BY_NAME[_fields] if isinstance(_fields, str) else _fields
    BASES[_name] = _entry[2] if len(_entry) > 2 else 0


def scalar(kind, pointer):
    if kind in ("word", "ptr"):
        return pointer, pointer
    return SCALARS[kind], SCALARS[kind]


def groups(name):
    """The fields of a record, in groups that share one offset (a union's members)."""
    for entry in BY_NAME[name]:
        yield entry[1] if entry[0] is None else [entry]


def layout(name, pointer, cache):
    """(size, alignment, [(field, offset, size, kind)]) of a record."""
    if name in cache:
        return cache[name]
    offset, align, fields = 0, 1, []
    for group in groups(name):
        sized = [(entry,) + type_size(entry[1], pointer, cache) for entry in group]
        galign = max(falign for _, _, falign in sized)
        offset = (offset + galign - 1) // galign * galign
        end = offset
        for entry, size, _ in sized:
            want = entry[2] if len(entry) > 2 else None
            if pointer == 8 and len(entry) > 3:
                want = entry[3]
            if want is not None and offset != want - BASES[name]:
                sys.exit(f"{name}.{entry[0]}: laid out at {offset + BASES[name]}, "
                         f"its table says {want}")
            fields.append((entry[0], offset, size, entry[1]))
            end = max(end, offset + size)
        offset = end
        align = max(align, galign)
    size = (offset + align - 1) // align * align
    if pointer == 4 and SIZES.get(name, size) != size:
        sys.exit(f"{name}: {size} bytes, its table says {SIZES[name]}")
    cache[name] = (size, align, fields)
    return cache[name]


def type_size(kind, pointer, cache):
    m = re.fullmatch(r"(.+)\[(\d+)\]", kind)
    if m:
        size, align = type_size(m.group(1), pointer, cache)
        return size * int(m.group(2)), align
    if kind in BY_NAME:
        size, align, _ = layout(kind, pointer, cache)
        return size, align
    return scalar(kind, pointer)


def listing(pointer):
    cache, lines = {}, []
    for name in BY_NAME:
        if name in ELEMENT_ONLY:
            continue
        size, _, fields = layout(name, pointer, cache)
        lines.append(f"{name} {size}")
        lines.extend(f"  {field} {offset} {fsize}" for field, offset, fsize, _ in fields)
    return "\n".join(lines) + "\n"


def has_pointer_field(name):
    for kind in (entry[1] for group in groups(name) for entry in group):
        base = re.sub(r"(\[\d+\])+$", "", kind)
        if base in ("word", "ptr") or (base in BY_NAME and has_pointer_field(base)):
            return True
    return False


def parse(text):
    records, current = {}, None
    for line in text.splitlines():
        if not line.startswith(" "):
            current = line.split()[0]
            records[current] = [line]
        else:
            records[current].append(line)
    return records


def compare(path32, path64):
    with open(path32) as f32, open(path64) as f64:
        r32, r64 = parse(f32.read()), parse(f64.read())
    bad = []
    if list(r32) != list(r64):
        bad.append("the listings name different records")
    for name in r32:
        if name in BY_NAME and not has_pointer_field(name) and r32[name] != r64.get(name):
            bad.append(f"{name} has no pointer-sized field but differs")
    for line in bad:
        print(line, file=sys.stderr)
    return 1 if bad else 0


def main(argv):
    if len(argv) == 2 and argv[1] in ("ilp32", "lp64"):
        sys.stdout.write(listing(4 if argv[1] == "ilp32" else 8))
        return 0
    if len(argv) == 4 and argv[1] == "compare":
        return compare(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

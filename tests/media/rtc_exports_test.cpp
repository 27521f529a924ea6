// The RTC media layer's classes are exported with every member (the plain names of the library
// are checked in exports/).
#include <gtest/gtest.h>

#include <string>

#include "nuv_test_files.h"

namespace {

TEST(RtcMediaExports, ClassMembersAreExported)
{
    const std::string lib = std::string(NUV_BINARY_DIR) + "/lib/libZEV_Media.so";
    int status = -1;
    const std::string symbols = nuvtest::RunCommand("nm -DC --defined-only '" + lib + "'", &status);
    ASSERT_EQ(status, 0) << lib;
    const char *const members[] = {
        "CMedia::SetMediaLogParams(_tagMediaFullLogInfo*)",
        "CMediaGlobal::CMediaGlobal()",
        "CMediaGlobal::GetMediaGlobalVar()",
        "CMediaGlobal::~CMediaGlobal()",
        "CRTCAudio::AudioSendAsynMsg(unsigned int, unsigned int, unsigned int, unsigned char "
        "const*, unsigned int, unsigned int)",
        "CRTCAudio::CRTCAudio()",
        "CRTCAudio::ProcessOSAKMsg(tagMSG_S_Block*)",
        "CRTCAudio::RTCAudioCloseStream()",
        "CRTCAudio::RTCAudioGetAudioCaps(_AudioCapsInfo*)",
        "CRTCAudio::RTCAudioGetCodecsCaps(_AudioCapsInfo*)",
        "CRTCAudio::RTCAudioGetDeviceCapsByType(unsigned int, _AudioCapsInfo*)",
        "CRTCAudio::RTCAudioGetDeviceName(unsigned int, unsigned int, char*, unsigned int)",
        "CRTCAudio::RTCAudioGetNumCodecs(unsigned int*)",
        "CRTCAudio::RTCAudioGetNumOfDevices(unsigned long, unsigned int*)",
        "CRTCAudio::RTCAudioInit(tagRTC_AUDIO_INITPARAMS const*)",
        "CRTCAudio::RTCAudioModifyDevice(_AudioCaps const*)",
        "CRTCAudio::RTCAudioModifyDeviceName(char*, char*)",
        "CRTCAudio::RTCAudioModifyDeviceOption(_AudioCaps const*)",
        "CRTCAudio::RTCAudioOpenStream(tagMEDIA_STREAM_PARAMS const*)",
        "CRTCAudio::RTCAudioSetAudioCaps(_AudioCaps const*)",
        "CRTCAudio::RTCAudioSetAudioRoute(int)",
        "CRTCAudio::RTCAudioSetGlobalAudioCaps(_AudioCaps const*)",
        "CRTCAudio::RTCAudioSetGlobalVolumeInfo(_AudioCaps const*)",
        "CRTCAudio::RTCAudioSetLocalVolumeInfo(_AudioCaps const*)",
        "CRTCAudio::RTCAudioSetZEVLog(unsigned int, unsigned int)",
        "CRTCAudio::RTCAudioSetZEVTrace(int)",
        "CRTCAudio::RTCAudioUpdateStream(tagMEDIA_S_SVC_STREAM*)",
        "CRTCAudio::RTCLoadAudio(tagRTC_AUDIO_INITPARAMS const*)",
        "CRTCAudio::s_CallBack",
        "CRTCAudio::s_bRTCAudioInited",
        "CRTCAudio::s_fCurrentMicScale",
        "CRTCAudio::s_fCurrentSpkScale",
        "CRTCAudio::s_iCodecCount",
        "CRTCAudio::~CRTCAudio()",
        "CRTCAudioCoder::CRTCAudioCoder(tagMEDIA_STREAM_PARAMS const*)",
        "CRTCAudioCoder::GetAudioCodecName(unsigned int, char*, unsigned int) const",
        "CRTCAudioCoder::GetCodecPacketSize(int, unsigned int, unsigned int, "
        "_ZEV_CODEC_PARAMS_STRU*)",
        "CRTCAudioCoder::InitParam(tagMEDIA_STREAM_PARAMS const*)",
        "CRTCAudioCoder::~CRTCAudioCoder()",
        "CRTCAudioCommon::CRTCAudioCommon()",
        "CRTCAudioCommon::ZEVApiCallError(int, char const*)",
        "CRTCAudioCommon::s_bNotifyWhenCallZEVApiErr",
        "CRTCAudioCommon::s_ucZEVApiErrInfo",
        "CRTCAudioCommon::s_uiZEVApiErrIndex",
        "CRTCAudioCommon::~CRTCAudioCommon()",
        "CRTCAudioDownStream::AudioDecoderSendProc(void*, int, void const*, int, "
        "_ZEV_PACK_TYPE_ENUM)",
        "CRTCAudioDownStream::CRTCAudioDownStream()",
        "CRTCAudioDownStream::CloseStream()",
        "CRTCAudioDownStream::CreateCannel()",
        "CRTCAudioDownStream::EnableRTCP()",
        "CRTCAudioDownStream::GetChannelId()",
        "CRTCAudioDownStream::SetDecoderCodec()",
        "CRTCAudioDownStream::SetSendTransport()",
        "CRTCAudioDownStream::StartRecv()",
        "CRTCAudioDownStream::UpdateStream()",
        "CRTCAudioDownStream::~CRTCAudioDownStream()",
        "CRTCAudioStream::CRTCAudioStream()",
        "CRTCAudioStream::GetCurrentCoder()",
        "CRTCAudioStream::OpenStream(tagMEDIA_STREAM_PARAMS const*)",
        "CRTCAudioStream::m_pRtcAudioCoder",
        "CRTCAudioStream::~CRTCAudioStream()",
        "CRTCAudioStreamMgr::CRTCAudioStreamMgr()",
        "CRTCAudioStreamMgr::RTCAudioCloseStream()",
        "CRTCAudioStreamMgr::RTCAudioOpenStream(tagMEDIA_STREAM_PARAMS const*)",
        "CRTCAudioStreamMgr::RTCAudioSaveAudioCaps(_AudioCaps const*)",
        "CRTCAudioStreamMgr::RTCAudioSetAudioCaps(_AudioCaps const*)",
        "CRTCAudioStreamMgr::RTCAudioSetAudioCaps(unsigned int)",
        "CRTCAudioStreamMgr::RTCAudioSetAudioCapsEx(_AudioCaps const*, int)",
        "CRTCAudioStreamMgr::RTCAudioUpdateStream(tagMEDIA_S_SVC_STREAM*)",
        "CRTCAudioStreamMgr::~CRTCAudioStreamMgr()",
        "CRTCAudioUpStream::AudioEncoderSendProc(void*, int, void const*, int, "
        "_ZEV_PACK_TYPE_ENUM)",
        "CRTCAudioUpStream::CRTCAudioUpStream()",
        "CRTCAudioUpStream::CloseStream()",
        "CRTCAudioUpStream::CreateCannel()",
        "CRTCAudioUpStream::EnableRTCP()",
        "CRTCAudioUpStream::GetChannelId()",
        "CRTCAudioUpStream::SetEncoderCodec()",
        "CRTCAudioUpStream::SetRedundantInfo()",
        "CRTCAudioUpStream::SetSendTransport()",
        "CRTCAudioUpStream::StartSend()",
        "CRTCAudioUpStream::UpdateStream()",
        "CRTCAudioUpStream::~CRTCAudioUpStream()",
        "CRTCMediaCallback::GetMediaCallBackInstance()",
        "CRTCMediaCallback::OnAudioCallBack(unsigned int, void*, void*, unsigned int)",
        "CRTCMediaCallback::OnVideoCallBack(unsigned int, void*, void*, unsigned int)",
        "CRTCMediaCallback::SetMediaCallback(void (*)(void*, _RtcCallBackParams*), void*)",
        "CRTCMediaCallback::s_pUserData",
        "CRTCMediaCallback::s_pfnMediaCallback",
        "GetDefaultDeCodecInfo(char const*, _ZEV_CODEC_PARAMS_STRU*, _ZEV_ENCODE_MODE_STRU*)",
        "GetDefaultEnCodecInfo(char const*, _ZEV_CODEC_PARAMS_STRU*, _ZEV_ENCODE_MODE_STRU*)",
        "RTCAudioGetCodecCapsInfo(unsigned int, _ZEV_CODEC_PARAMS_STRU*)",
        "RTCAudioNotifyFromZev(_ZEV_NOTIFY_CALLBACK_STRU const*)",
        "RTCAudioZEVParamsInit(_ZEV_INITPARAMS_STRU*, tagRTC_AUDIO_INITPARAMS const*)",
    };
    for (const char *member : members) {
        EXPECT_NE(symbols.find(std::string(" ") + member + "\n"), std::string::npos) << member;
    }
}

}  // namespace

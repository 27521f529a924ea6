#ifndef MEDIA_REQUEST_VIDEO_H_
#define MEDIA_REQUEST_VIDEO_H_

/* Request objects of the media API's video, second-video, tunnel and statistics calls (see
 * MediaRequestAudio.h for what all requests share). The merges (SetParams) take a pointer to
 * the target CMediaVideoParams pointer; a null target merges nothing. They log on the
 * service's sink. */

#include <stdint.h>

#include <string>

#include "MediaRequest.h"
#include "MediaVideoDefine.h"
#include "MediaVideoParams.h"

class CGetVideoCaps {
public:
    MEDIA_REQUEST_BASICS(CGetVideoCaps);

    int32_t m_iResult;
    uint32_t m_uiSessionId;
    CMediaVideoDeviceCapsList m_DeviceCapsList;
    CMediaVideoCodecCapsList m_CodecCapsList;
    uint32_t m_uiReserved1; /* not read */
    uint32_t m_uiReserved2; /* not read */
};

class CSetVideoCaps {
public:
    MEDIA_REQUEST_BASICS(CSetVideoCaps);
    /* bConfigDeviceOnly 0: the device, both renders, the SSRC renders and the on-screen text
     * into the target; not 0: the camera choice only (nothing for a data source). */
    virtual void SetParams(CMediaVideoParams **ppParams, unsigned int bConfigDeviceOnly);

    int32_t m_iResult;
    uint32_t m_uiSessionId;
    int32_t m_iCaptureIndex;
    uint32_t m_uiCaptureRotation; /* taken when the device's mask has 0x20 */
    uint32_t m_uiUniDeviceID;
    std::string m_strPicFile;
    CMediaVideoParams m_Params; /* device, local render and orientation from the host */
    std::string m_strCameraName;
    std::string m_strCameraId;
};

class CStartVideoPreview {
public:
    MEDIA_REQUEST_BASICS(CStartVideoPreview);
    /* The device and the local render into the target. Nothing calls it. */
    virtual void SetParams(CMediaVideoParams **ppParams);

    int32_t m_iResult;
    uint32_t m_uiPreviewId; /* output */
    int32_t m_iCaptureIndex;
    uint32_t m_uiRotation;
    std::string m_strPicFile;
    CMediaVideoParams m_Params;
};

class CStopVideoPreview {
public:
    MEDIA_REQUEST_BASICS(CStopVideoPreview);

    int32_t m_iResult;
    uint32_t m_uiPreviewId;
};

class CVideoControl {
public:
    MEDIA_REQUEST_BASICS(CVideoControl);

    uint32_t m_uiSessionId;
    uint32_t m_uiOption;
    uint32_t m_uiModule;
    uint32_t m_bSync;
    int32_t m_iReserved; /* not read */
};

class CGetDataOperation {
public:
    MEDIA_REQUEST_BASICS(CGetDataOperation);

    int32_t m_iResult;
    uint32_t m_uiSessionId;
    uint32_t m_uiDirection;
    uint32_t m_uiSwitch;
};

class CSetPxtTunnel {
public:
    MEDIA_REQUEST_BASICS(CSetPxtTunnel);

    int32_t m_iResult;
    uint32_t m_uiAudioMode;
    uint32_t m_uiVideoMode;
};

/* The video statistics of a session. Its table holds the two destructors only. */
class CSessVideoStatistic {
public:
    CSessVideoStatistic();
    virtual ~CSessVideoStatistic();

    uint32_t m_uiSessionId;
    std::string m_strEncCodecName;
    std::string m_strDecCodecName;
    std::string m_strSendFrameSize;
    std::string m_strRecvFrameSize;
    uint32_t m_uiSendFrameRate;
    uint32_t m_uiRecvFrameRate;
    uint32_t m_uiSendBitRate;
    uint32_t m_uiRecvBitRate;
    std::string m_strSendProfile;
    std::string m_strRecvProfile;
    uint32_t m_uiSendLossRate;
    uint32_t m_uiSendDelay;
    uint32_t m_uiSendJitter;
    uint64_t m_ullChr1;
    uint32_t m_uiRecvLossRate;
    uint32_t m_uiRecvDelay;
    uint32_t m_uiRecvJitter;
    uint64_t m_ullChr2;
    uint64_t m_ullChr3;
    uint32_t m_bEncrypted;
    std::string m_strRemoteIp;
};

/* The second video's codecs. Made by no operation. */
class CGetDataCaps {
public:
    MEDIA_REQUEST_BASICS(CGetDataCaps);

    int32_t m_iResult; /* output */
    uint32_t m_uiSessionId;
    CMediaVideoCodecCapsList m_CodecCapsList; /* output */
};

/* The second video's device and renders, merged as CSetVideoCaps merges in full. Made by no
 * operation. */
class CSetDataCaps {
public:
    MEDIA_REQUEST_BASICS(CSetDataCaps);
    virtual void SetParams(CMediaVideoParams **ppParams);

    int32_t m_iResult;
    uint32_t m_uiSessionId;
    int32_t m_iCaptureIndex;
    uint32_t m_uiCaptureRotation;
    uint32_t m_uiUniDeviceID;
    std::string m_strPicFile;
    CMediaVideoParams m_Params;
    std::string m_strCameraName;
    std::string m_strCameraId;
};

#endif

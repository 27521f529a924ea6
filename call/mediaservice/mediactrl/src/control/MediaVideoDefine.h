#ifndef MEDIA_VIDEO_DEFINE_H_
#define MEDIA_VIDEO_DEFINE_H_

/* What the video service reports of the device, as video control collects it for the media
 * API's capability report: the cameras, the codecs, and each camera's capture sizes and frame
 * rates. Each entry converts itself from one service record; each list owns its entries. The
 * counts of the two lists are set by the code that fills them, not by the lists. */

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mmv_records.h"

/* One camera. */
class CMediaVideoCaptureCaps {
public:
    CMediaVideoCaptureCaps();

    /* Name, device id and orientation; the fourth word is left as it is. */
    void Convert(const tagMMVCAPTURECAPS &rCaps);

    std::string m_strDeviceName;
    uint32_t m_uiDeviceId;
    uint32_t m_uiOrientation;
    uint32_t m_uiReserved; /* not filled */
};

class CMediaVideoDeviceCapsList {
public:
    CMediaVideoDeviceCapsList();
    virtual ~CMediaVideoDeviceCapsList();

    /* A new entry at the end; the count is unchanged. */
    CMediaVideoCaptureCaps *AddDeviceCaps(const tagMMVCAPTURECAPS &rCaps);
    /* Empties the list; the count stays. */
    void Clear();

    uint32_t m_uiCaptureNum; /* cameras added by the last query */
    std::vector<std::unique_ptr<CMediaVideoCaptureCaps>> m_vecCapture;
};

/* One codec. */
class CMediaVideoCodecCaps {
public:
    CMediaVideoCodecCaps();

    void Convert(const tagMMVCODECCAPS &rCaps);

    std::string m_strCodecName;
    uint32_t m_uiPayloadType;
    uint16_t m_usHdEncoder;
    uint16_t m_usHdDecoder;
};

class CMediaVideoCodecCapsList {
public:
    CMediaVideoCodecCapsList();

    /* A new entry at the end; the count is unchanged. */
    CMediaVideoCodecCaps *AddCodecCaps(const tagMMVCODECCAPS &rCaps);
    /* Empties the list; the count stays. */
    void Clear();

    uint16_t m_usCodecNum; /* codecs the service reported */
    std::vector<std::unique_ptr<CMediaVideoCodecCaps>> m_vecCodec;
};

class CImageResolution {
public:
    virtual ~CImageResolution();
};

/* One capture capability: pixels, pixels, frames per second. */
class CMediaVideoCaps : public CImageResolution {
public:
    CMediaVideoCaps();

    void Convert(const _tagMMVCAPS &rCaps);

    uint32_t m_uiWidth;
    uint32_t m_uiHeight;
    uint32_t m_uiFrameRate;
};

/* The capabilities of one camera, in the order the service enumerated them. */
class CMediaVideoCapsSet {
public:
    CMediaVideoCapsSet();
    virtual ~CMediaVideoCapsSet();

    void pushBack(const _tagMMVCAPS &rCaps);
    void clear();

    std::string m_strCameraName;
    std::vector<std::unique_ptr<CMediaVideoCaps>> m_vecCaps;
};

/* Every camera's capabilities by camera index, ascending. */
class CMediaVideoCaptureInfo {
public:
    CMediaVideoCaptureInfo();
    virtual ~CMediaVideoCaptureInfo();

    /* Takes the set; the set an index held before is destroyed, unless it is this one. A
     * null set is logged and nothing changes. */
    void insert(unsigned int uiIndex, CMediaVideoCapsSet *pVideoCapsSet);
    /* Destroys the sets in ascending index order and empties the map. */
    void clear();

    std::map<uint32_t, std::unique_ptr<CMediaVideoCapsSet>> m_mapCapsSet;
};

#endif

// The cameras, codecs and capture capabilities taken from the video service's records.
#include "MediaVideoDefine.h"

#include "MediaCapsQuery.h"
#include "MediaServiceLog.h"

CMediaVideoCaptureCaps::CMediaVideoCaptureCaps()
    : m_uiDeviceId(0), m_uiOrientation(0), m_uiReserved(0)
{
}

void CMediaVideoCaptureCaps::Convert(const tagMMVCAPTURECAPS &rCaps)
{
    m_strDeviceName = MediaFieldText(rCaps.acDeviceName);
    m_uiDeviceId = rCaps.uiDeviceId;
    m_uiOrientation = rCaps.uiOrientation;
}

CMediaVideoDeviceCapsList::CMediaVideoDeviceCapsList() : m_uiCaptureNum(0) {}

CMediaVideoDeviceCapsList::~CMediaVideoDeviceCapsList() = default;

CMediaVideoCaptureCaps *CMediaVideoDeviceCapsList::AddDeviceCaps(const tagMMVCAPTURECAPS &rCaps)
{
    m_vecCapture.push_back(std::make_unique<CMediaVideoCaptureCaps>());
    m_vecCapture.back()->Convert(rCaps);
    return m_vecCapture.back().get();
}

void CMediaVideoDeviceCapsList::Clear()
{
    m_vecCapture.clear();
}

CMediaVideoCodecCaps::CMediaVideoCodecCaps()
    : m_uiPayloadType(0), m_usHdEncoder(0), m_usHdDecoder(0)
{
}

void CMediaVideoCodecCaps::Convert(const tagMMVCODECCAPS &rCaps)
{
    m_strCodecName = MediaFieldText(rCaps.acCodecName);
    m_uiPayloadType = rCaps.uiPayloadType;
    m_usHdEncoder = rCaps.usHdEncoder;
    m_usHdDecoder = rCaps.usHdDecoder;
}

CMediaVideoCodecCapsList::CMediaVideoCodecCapsList() : m_usCodecNum(0) {}

CMediaVideoCodecCaps *CMediaVideoCodecCapsList::AddCodecCaps(const tagMMVCODECCAPS &rCaps)
{
    m_vecCodec.push_back(std::make_unique<CMediaVideoCodecCaps>());
    m_vecCodec.back()->Convert(rCaps);
    return m_vecCodec.back().get();
}

void CMediaVideoCodecCapsList::Clear()
{
    m_vecCodec.clear();
}

CImageResolution::~CImageResolution() = default;

CMediaVideoCaps::CMediaVideoCaps() : m_uiWidth(0), m_uiHeight(0), m_uiFrameRate(0) {}

void CMediaVideoCaps::Convert(const _tagMMVCAPS &rCaps)
{
    m_uiWidth = rCaps.uiWidth;
    m_uiHeight = rCaps.uiHeight;
    m_uiFrameRate = rCaps.uiFrameRate;
}

CMediaVideoCapsSet::CMediaVideoCapsSet() = default;

CMediaVideoCapsSet::~CMediaVideoCapsSet() = default;

void CMediaVideoCapsSet::pushBack(const _tagMMVCAPS &rCaps)
{
    m_vecCaps.push_back(std::make_unique<CMediaVideoCaps>());
    m_vecCaps.back()->Convert(rCaps);
}

void CMediaVideoCapsSet::clear()
{
    m_vecCaps.clear();
}

CMediaVideoCaptureInfo::CMediaVideoCaptureInfo() = default;

CMediaVideoCaptureInfo::~CMediaVideoCaptureInfo()
{
    clear();
}

void CMediaVideoCaptureInfo::insert(unsigned int uiIndex, CMediaVideoCapsSet *pVideoCapsSet)
{
    if (pVideoCapsSet == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideoCapsSet is NULL");
        return;
    }
    std::unique_ptr<CMediaVideoCapsSet> &rSlot = m_mapCapsSet[uiIndex];
    // The set an index held is owned by nobody else: it goes, unless it comes in again.
    if (rSlot.get() != pVideoCapsSet) {
        rSlot.reset(pVideoCapsSet);
    }
}

void CMediaVideoCaptureInfo::clear()
{
    for (auto &rEntry : m_mapCapsSet) {
        rEntry.second.reset();
    }
    m_mapCapsSet.clear();
}

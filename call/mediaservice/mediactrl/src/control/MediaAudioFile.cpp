// Audio control: playing files to the speaker and recording the microphone, on the caller's
// thread.
#include <string.h>

#include <string>

#include "MediaAudio.h"
#include "MediaAudioCall.h"
#include "MediaSharedParams.h"

namespace {

/* A text that fits its record field with the terminator, and is not empty. */
template <size_t N>
bool CopyName(char (&acField)[N], const std::string &strName)
{
    if (strName.empty() || strName.size() >= N) {
        return false;
    }
    memcpy(acField, strName.c_str(), strName.size() + 1);
    return true;
}

}  // namespace

int CAudio::StartPlayFile(CMediaPlayFileParams &rParams) const
{
    tagMMAPLAYFILE stPlay;
    memset(&stPlay, 0, sizeof(stPlay));
    rParams.Convert(&stPlay);
    if (!CopyName(stPlay.acFileName, rParams.m_strFileName)) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "file name:%s", rParams.m_strFileName.c_str());
    }
    if (rParams.m_uiFileType == 0) {
        return static_cast<int>(MMA_CALL(0, MMAPlayFile, &rParams.m_uiPlayHandle, &stPlay));
    }
    if (!CopyName(stPlay.acCodecName, rParams.m_strCodecName)) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "Codec Name:%s", rParams.m_strCodecName.c_str());
    }
    return static_cast<int>(MMA_CALL(0, MMAPlayFileEx, &rParams.m_uiPlayHandle, &stPlay));
}

int CAudio::StopPlayFile(CMediaPlayFileParams &rParams) const
{
    // A null record stops the playing whose handle the word holds.
    tagMMAPLAYFILE *pstStop = nullptr;
    if (rParams.m_uiFileType == 0) {
        return static_cast<int>(MMA_CALL(1, MMAPlayFile, &rParams.m_uiPlayHandle, pstStop));
    }
    return static_cast<int>(MMA_CALL(1, MMAPlayFileEx, &rParams.m_uiPlayHandle, pstStop));
}

int CAudio::PlayFileConf(const CMediaPlayFileParams &rParams) const
{
    MEDIASERVICE_TRACE("PlayFileConf");
    tagMMAPLAYFILE stPlay;
    memset(&stPlay, 0, sizeof(stPlay));
    rParams.Convert(&stPlay);
    return static_cast<int>(MMA_CALL(0, MMAPlayFileConf, &stPlay));
}

int CAudio::StartRecord(uint16_t usId, const char *pszFileName, const char *pszCodecName,
                        uint32_t uiSampleFreq, int32_t iRate) const
{
    // A null file name would stop the recording instead.
    if (pszFileName == nullptr || pszCodecName == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.",
                         pszFileName == nullptr ? "pszFileName" : "pszCodecName");
        return -1;
    }
    // The service gets copies of its own.
    std::string strFile(pszFileName);
    std::string strCodec(pszCodecName);
    uint32_t ulResult = MMA_CALL(0, MMARecordFileEx, usId, strFile.c_str(), strCodec.c_str(),
                                 uiSampleFreq, iRate, nullptr, nullptr);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MMARecordFileEx error ");
    }
    return static_cast<int>(ulResult);
}

int CAudio::StopRecord(uint16_t usId) const
{
    const char *pszNone = nullptr;
    return static_cast<int>(
        MMA_CALL(0, MMARecordFileEx, usId, pszNone, pszNone, 0u, 0, nullptr, nullptr));
}

// The audio statistic and the audio recycle status.
#include "MediaAudioStatus.h"

#include <string.h>

CMediaAudioStatistic::CMediaAudioStatistic()
{
    memset(m_auiStatistic, 0, sizeof(m_auiStatistic));
}

CMediaAudioRecycleStatus::CMediaAudioRecycleStatus() : m_uiStatus(0), m_usValue1(0), m_usValue2(0)
{
}

void CMediaAudioRecycleStatus::Transfer(tagMMARECYCLESTATUS *pstStatus) const
{
    if (pstStatus == nullptr) {
        return;
    }
    pstStatus->uiStatus = m_uiStatus;
    pstStatus->usValue1 = m_usValue1;
    pstStatus->usValue2 = m_usValue2;
}

void CMediaAudioRecycleStatus::SetParams(const tagMMARECYCLESTATUS *pstStatus)
{
    if (pstStatus == nullptr) {
        return;
    }
    m_uiStatus = pstStatus->uiStatus;
    m_usValue1 = pstStatus->usValue1;
    m_usValue2 = pstStatus->usValue2;
}

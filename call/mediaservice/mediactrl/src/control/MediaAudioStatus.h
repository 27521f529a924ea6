#ifndef MEDIA_AUDIO_STATUS_H_
#define MEDIA_AUDIO_STATUS_H_

/* An audio statistic and the audio recycle status: declared with their conversions; nothing in
 * the media layer fills either. */

#include <stdint.h>

#include <string>

#include "mma_records.h"

class CMediaAudioStatistic {
public:
    CMediaAudioStatistic();
    virtual ~CMediaAudioStatistic() = default;

    uint32_t m_auiStatistic[11];
    std::string m_strText1;
    std::string m_strText2;
};

class CMediaAudioRecycleStatus {
public:
    CMediaAudioRecycleStatus();

    /* Object to record; a null record is ignored. */
    void Transfer(tagMMARECYCLESTATUS *pstStatus) const;
    /* Record to object; a null record changes nothing. */
    void SetParams(const tagMMARECYCLESTATUS *pstStatus);

    uint32_t m_uiStatus;
    uint16_t m_usValue1;
    uint16_t m_usValue2;
};

#endif

#ifndef MEDIA_AUDIO_EQ_CONFIG_H_
#define MEDIA_AUDIO_EQ_CONFIG_H_

/* One equaliser setting: the up (sending) or down (receiving) equaliser of three sampling
 * rates, band by band. The audio service's record keeps each field as an array over the bands
 * and carries no direction: the direction chooses the service function. */

#include <stdint.h>

#include "mma_records.h"

class CMediaEqConfig {
public:
    struct Band {
        uint32_t uiBandWord;
        int16_t sBandHalf1;
        int16_t sBandHalf2;
    };
    struct Rate {
        int32_t iValue1;
        int32_t iValue2;
        int32_t iValue3;
        Band astBand[10];
    };

    CMediaEqConfig();
    virtual ~CMediaEqConfig() = default;

    /* Record to configuration, the direction left alone; a null record changes nothing. */
    void copyConfig(const tagAUDIOEQCONFIG *pstConfig);
    /* Configuration to record; a null record is ignored. */
    void convertConfig(tagAUDIOEQCONFIG *pstConfig) const;

    uint32_t m_uiDirection; /* 1 up, 2 down */
    uint32_t m_uiSecondWord;
    Rate m_astRate[3]; /* 8 kHz, 16 kHz, 48 kHz */
};

#endif

#ifndef MEDIA_AEC_PARAMS_H_
#define MEDIA_AEC_PARAMS_H_

/* The echo-cancellation request of the media API: the host record's six fields in its order,
 * which audio control hands to the audio service. Made on the calling function's stack. */

#include <stdint.h>

class CMeidaAecParams {
public:
    CMeidaAecParams()
        : m_ucCngMode(0),
          m_ucPureDelay(0),
          m_usNearAllPassEnergy(0),
          m_ucNearCleanSupEnergy(0),
          m_ucMode(0),
          m_ucSampleRate(0)
    {
    }
    virtual ~CMeidaAecParams() = default;

    uint8_t m_ucCngMode;
    uint8_t m_ucPureDelay;
    uint16_t m_usNearAllPassEnergy;
    uint8_t m_ucNearCleanSupEnergy;
    uint8_t m_ucMode;
    uint8_t m_ucSampleRate;
};

#endif

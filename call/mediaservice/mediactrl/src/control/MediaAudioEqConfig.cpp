// The equaliser setting, to and from the audio service's equaliser record.
#include "MediaAudioEqConfig.h"

#include <string.h>

namespace {

/* The record's three rate groups in the configuration's order. */
constexpr tagAUDIOEQRATE tagAUDIOEQCONFIG::*kRates[3] = {
    &tagAUDIOEQCONFIG::stRate8k, &tagAUDIOEQCONFIG::stRate16k, &tagAUDIOEQCONFIG::stRate48k};

constexpr size_t kBands = 10;

}  // namespace

CMediaEqConfig::CMediaEqConfig() : m_uiDirection(0), m_uiSecondWord(0)
{
    memset(m_astRate, 0, sizeof(m_astRate));
}

void CMediaEqConfig::copyConfig(const tagAUDIOEQCONFIG *pstConfig)
{
    if (pstConfig == nullptr) {
        return;
    }
    m_uiSecondWord = pstConfig->uiSecondWord;
    for (size_t g = 0; g < 3; ++g) {
        const tagAUDIOEQRATE &rIn = pstConfig->*kRates[g];
        Rate &rOut = m_astRate[g];
        rOut.iValue1 = rIn.iValue1;
        rOut.iValue2 = rIn.iValue2;
        rOut.iValue3 = rIn.iValue3;
        for (size_t i = 0; i < kBands; ++i) {
            rOut.astBand[i].uiBandWord = rIn.auiBandWord[i];
            rOut.astBand[i].sBandHalf1 = rIn.asBandHalf1[i];
            rOut.astBand[i].sBandHalf2 = rIn.asBandHalf2[i];
        }
    }
}

void CMediaEqConfig::convertConfig(tagAUDIOEQCONFIG *pstConfig) const
{
    if (pstConfig == nullptr) {
        return;
    }
    pstConfig->uiSecondWord = m_uiSecondWord;
    for (size_t g = 0; g < 3; ++g) {
        const Rate &rIn = m_astRate[g];
        tagAUDIOEQRATE &rOut = pstConfig->*kRates[g];
        rOut.iValue1 = rIn.iValue1;
        rOut.iValue2 = rIn.iValue2;
        rOut.iValue3 = rIn.iValue3;
        for (size_t i = 0; i < kBands; ++i) {
            rOut.auiBandWord[i] = rIn.astBand[i].uiBandWord;
            rOut.asBandHalf1[i] = rIn.astBand[i].sBandHalf1;
            rOut.asBandHalf2[i] = rIn.astBand[i].sBandHalf2;
        }
    }
}

// The session's QoS history: the audio service's QoS samples (one every 5 s) in six series,
// the counters of abnormal samples, the end of an abnormal period, the whole-call averages and
// the end-of-call figures.
#include <string.h>

#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"

namespace {

// Word positions in a QoS sample.
constexpr size_t kSampleWords = 49;
constexpr size_t kWordMos = 0;
constexpr size_t kWordDelay = 1;
constexpr size_t kWordLost = 2;
constexpr size_t kWordNetLost = 3;
constexpr size_t kWordJitter = 4;
constexpr size_t kWordRtpLostLog = 5;
constexpr size_t kWordPeak = 9;
constexpr size_t kWordEndCallFloat = 10;
constexpr size_t kWordRtpLost = 11;
constexpr size_t kWordEndCallFirst = 15; /* 15 to 23, then 24 to 29 */
constexpr size_t kWordEndCallFlag = 30;
constexpr size_t kWordEndCallBlock = 31; /* 31 to 41 */
constexpr size_t kWordThresholdMos = 42;
constexpr size_t kWordThresholdLost = 43;
constexpr size_t kWordThresholdNetLost = 44;
constexpr size_t kWordThresholdJitter = 45;
constexpr size_t kWordThresholdDelay = 46;
constexpr size_t kWordAbnormalTime = 47;

constexpr uint32_t kSecondsPerSample = 5;
constexpr uint32_t kRing = MEDIA_QOS_HISTORY_NUM;

float WordFloat(uint32_t uiWord)
{
    float f;
    memcpy(&f, &uiWord, sizeof(f));
    return f;
}

// The seven figures of an answer, all 0.
void ClearFigures(float &fMos, uint32_t &uiLost, uint32_t &uiNetLost, uint32_t &uiJitter,
                  uint32_t &uiDelay, uint32_t &uiRtpLost, uint32_t &uiTime)
{
    fMos = 0.0f;
    uiLost = uiNetLost = uiJitter = uiDelay = uiRtpLost = uiTime = 0;
}

}  // namespace

void CMediaSession::SessionSaveQosInfoParam(const void *pvParam)
{
    if (pvParam == nullptr) {
        return;
    }
    uint32_t auiSample[kSampleWords];
    memcpy(auiSample, pvParam, sizeof(auiSample));
    float fMos;
    uint32_t uiNum;
    uint32_t uiLost;
    uint32_t uiNetLost;
    uint32_t uiJitter;
    uint32_t uiDelay;
    uint32_t uiRtpLost;
    {
        MediaLocker lock(m_Mutex);
        const uint32_t n = m_ulQosNum;
        m_fQosMos = WordFloat(auiSample[kWordThresholdMos]);
        m_iQosLost = auiSample[kWordThresholdLost];
        m_iQosNetLost = auiSample[kWordThresholdNetLost];
        m_iQosJitter = auiSample[kWordThresholdJitter];
        m_iQosDelay = auiSample[kWordThresholdDelay];
        m_ulListabnormityTime = auiSample[kWordAbnormalTime];

        // The newest kRing samples stay: a long call goes on round the ring.
        const uint32_t i = n % kRing;
        fMos = WordFloat(auiSample[kWordMos]);
        uiLost = auiSample[kWordLost];
        uiNetLost = auiSample[kWordNetLost];
        uiJitter = auiSample[kWordJitter];
        uiDelay = auiSample[kWordDelay];
        uiRtpLost = auiSample[kWordRtpLost];
        m_fMosHistory[i] = fMos;
        m_uiLostHistory[i] = uiLost;
        m_uiNetLostHistory[i] = uiNetLost;
        m_uiJitterHistory[i] = uiJitter;
        m_uiDelayHistory[i] = uiDelay;
        m_uiRtpLostHistory[i] = uiRtpLost;

        if (auiSample[kWordPeak] > m_uiQosPeak) {
            m_uiQosPeak = auiSample[kWordPeak];
        }
        if (auiSample[kWordEndCallFlag] != 0) {
            memcpy(m_stEndCallQos.auiSample, &auiSample[kWordEndCallFirst],
                   sizeof(m_stEndCallQos.auiSample));
            m_stEndCallQos.fMos = WordFloat(auiSample[kWordEndCallFloat]);
            memcpy(m_stEndCallQos.auiFigures, &auiSample[kWordEndCallFirst + 9],
                   sizeof(m_stEndCallQos.auiFigures));
            m_stEndCallQos.uiPresent = auiSample[kWordEndCallFlag];
            memcpy(m_stEndCallQos.auiBlock, &auiSample[kWordEndCallBlock],
                   sizeof(m_stEndCallQos.auiBlock));
        }

        m_uiMosAbnormalCount += fMos < m_fQosMos ? 1 : 0;
        m_uiLostAbnormalCount += uiLost > m_iQosLost ? 1 : 0;
        m_uiNetLostAbnormalCount += uiNetLost > m_iQosNetLost ? 1 : 0;
        m_uiJitterAbnormalCount += uiJitter > m_iQosJitter ? 1 : 0;
        m_uiDelayAbnormalCount += uiDelay > m_iQosDelay ? 1 : 0;
        m_uiRtpLostAbnormalCount += uiRtpLost > m_iQosLost ? 1 : 0;
        uiNum = n + 1;
        m_ulQosNum = uiNum;
    }
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "m_ulQosNum:%u, fMos:%f, uiLost:%u, uiNetLost:%u, uiJitter:%u, uiDelay:%u, "
                     "uiRtpLost:%u",
                     uiNum, static_cast<double>(fMos), uiLost, uiNetLost, uiJitter, uiDelay,
                     auiSample[kWordRtpLostLog]);
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "m_fQosMos:%f, m_iQosLost:%u, m_iQosJitter:%u, m_iQosDelay:%u, "
                     "m_ulListabnormityTime:%u",
                     static_cast<double>(WordFloat(auiSample[kWordThresholdMos])),
                     auiSample[kWordThresholdLost], auiSample[kWordThresholdJitter],
                     auiSample[kWordThresholdDelay], auiSample[kWordAbnormalTime]);
}

void CMediaSession::SessionCountQosParam(uint32_t uiNum, uint32_t uiEnd, float &fMos,
                                         uint32_t &uiLost, uint32_t &uiNetLost, uint32_t &uiJitter,
                                         uint32_t &uiDelay, uint32_t &uiRtpLost, uint32_t &uiTime)
{
    ClearFigures(fMos, uiLost, uiNetLost, uiJitter, uiDelay, uiRtpLost, uiTime);
    MediaLocker lock(m_Mutex);
    if (m_ulListabnormityTime == 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "there is no qos info param m_ulListabnormityTime = (%u)",
                         m_ulListabnormityTime);
        return;
    }
    if (m_ulQosNum == 0 || uiEnd < uiNum) {
        MEDIASERVICE_LOG(E_LOG_INFO, "there is no qos info param   m_ulQosNum = (%u)", m_ulQosNum);
        return;
    }
    // Only the samples the ring still holds are averaged.
    const uint32_t uiOldest = m_ulQosNum > kRing ? m_ulQosNum - kRing : 0;
    if (uiEnd > m_ulQosNum || uiEnd <= uiOldest || uiNum == 0) {
        return;
    }
    if (uiEnd - uiNum < uiOldest) {
        uiNum = uiEnd - uiOldest;
    }
    double dMos = 0.0;
    uint64_t aullSum[5] = {0, 0, 0, 0, 0};
    for (uint32_t k = uiEnd - uiNum; k < uiEnd; ++k) {
        const uint32_t i = k % kRing;
        dMos += static_cast<double>(m_fMosHistory[i]);
        aullSum[0] += m_uiLostHistory[i];
        aullSum[1] += m_uiNetLostHistory[i];
        aullSum[2] += m_uiJitterHistory[i];
        aullSum[3] += m_uiDelayHistory[i];
        aullSum[4] += m_uiRtpLostHistory[i];
    }
    fMos = static_cast<float>(dMos / uiNum);
    uiLost = static_cast<uint32_t>(aullSum[0] / uiNum);
    uiNetLost = static_cast<uint32_t>(aullSum[1] / uiNum);
    uiJitter = static_cast<uint32_t>(aullSum[2] / uiNum);
    uiDelay = static_cast<uint32_t>(aullSum[3] / uiNum);
    uiRtpLost = static_cast<uint32_t>(aullSum[4] / uiNum);
    uiTime = kSecondsPerSample * uiNum;
}

void CMediaSession::SessionGetQosParam(float &fMos, uint32_t &uiLost, uint32_t &uiNetLost,
                                       uint32_t &uiJitter, uint32_t &uiDelay, uint32_t &uiRtpLost,
                                       uint32_t &uiTime)
{
    MediaLocker lock(m_Mutex);
    SessionCountQosParam(m_ulQosNum, m_ulQosNum, fMos, uiLost, uiNetLost, uiJitter, uiDelay,
                         uiRtpLost, uiTime);
}

int CMediaSession::SessionGetQosInfoParam(uint32_t *puiNotify, float &fMos, uint32_t &uiLost,
                                          uint32_t &uiNetLost, uint32_t &uiJitter,
                                          uint32_t &uiDelay, uint32_t &uiRtpLost, uint32_t &uiTime)
{
    if (puiNotify != nullptr) {
        *puiNotify = 0;
    }
    ClearFigures(fMos, uiLost, uiNetLost, uiJitter, uiDelay, uiRtpLost, uiTime);
    MediaLocker lock(m_Mutex);
    const uint32_t uiT = m_ulListabnormityTime;
    const uint32_t n = m_ulQosNum;
    if (uiT == 0 || uiT > n) {
        MEDIASERVICE_LOG(E_LOG_INFO,
                         "there is no qos info param   m_ulQosNum = (%u) m_ulListabnormityTime = "
                         "(%u)",
                         n, uiT);
        return -1;
    }
    const uint32_t uiNewest = (n - 1) % kRing;
    struct Series {
        uint32_t uiResult;
        bool bAbnormal; /* the newest sample */
        uint32_t *puiCount;
    };
    Series astSeries[] = {
        {5, m_uiRtpLostHistory[uiNewest] > m_iQosLost, &m_uiRtpLostAbnormalCount},
        {4, m_uiDelayHistory[uiNewest] > m_iQosDelay, &m_uiDelayAbnormalCount},
        {3, m_uiJitterHistory[uiNewest] > m_iQosJitter, &m_uiJitterAbnormalCount},
        {2, m_uiLostHistory[uiNewest] > m_iQosLost, &m_uiLostAbnormalCount},
    };
    uint32_t uiResult = 0;
    uint32_t uiCount = 0;
    for (Series &s : astSeries) {
        if (s.bAbnormal) {
            continue;
        }
        if (*s.puiCount >= uiT && *s.puiCount + 1 <= n) {
            uiResult = s.uiResult;
            uiCount = *s.puiCount;
            break;
        }
        *s.puiCount = 0;
    }
    if (uiResult == 0 && !(m_fMosHistory[uiNewest] < m_fQosMos)) {
        if (m_uiMosAbnormalCount >= uiT && m_uiMosAbnormalCount <= n - 1) {
            uiResult = 1;
            uiCount = m_uiMosAbnormalCount;
        } else {
            m_uiMosAbnormalCount = 0;
        }
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "SessionGetQosInfoParam uiDoQosNotify = (%u)", uiResult);
    if (uiResult == 0) {
        return 0;
    }
    SessionCountQosParam(uiCount, n - 1, fMos, uiLost, uiNetLost, uiJitter, uiDelay, uiRtpLost,
                         uiTime);
    if (puiNotify != nullptr) {
        *puiNotify = 1;
    }
    m_uiMosAbnormalCount = 0;
    m_uiLostAbnormalCount = 0;
    m_uiJitterAbnormalCount = 0;
    m_uiDelayAbnormalCount = 0;
    m_uiRtpLostAbnormalCount = 0;
    return 0;
}

void CMediaSession::SessionCheckQosNotifyByEndcall(float &fMos, uint32_t &uiLost,
                                                   uint32_t &uiNetLost, uint32_t &uiJitter,
                                                   uint32_t &uiDelay, uint32_t &uiRtpLost,
                                                   uint32_t &uiTime, uint32_t *puiNeedNotify)
{
    if (puiNeedNotify != nullptr) {
        *puiNeedNotify = 0;
    }
    ClearFigures(fMos, uiLost, uiNetLost, uiJitter, uiDelay, uiRtpLost, uiTime);
    MediaLocker lock(m_Mutex);
    const uint32_t n = m_ulQosNum;
    const uint32_t uiT = m_ulListabnormityTime;
    if (n == 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "there is not need to notify  m_ulQosNum= (%u)", n);
        return;
    }
    if (uiT == 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "there is not need to notify  m_ulListabnormityTime= (%u)",
                         uiT);
        return;
    }
    const uint32_t i = (n - 1) % kRing;
    const struct {
        bool bAbnormal;
        uint32_t uiCount;
    } astSeries[] = {
        {m_fMosHistory[i] < m_fQosMos, m_uiMosAbnormalCount},
        {m_uiLostHistory[i] > m_iQosLost, m_uiLostAbnormalCount},
        {m_uiNetLostHistory[i] > m_iQosNetLost, m_uiNetLostAbnormalCount},
        {m_uiJitterHistory[i] > m_iQosJitter, m_uiJitterAbnormalCount},
        {m_uiDelayHistory[i] > m_iQosDelay, m_uiDelayAbnormalCount},
        {m_uiRtpLostHistory[i] > m_iQosLost, m_uiRtpLostAbnormalCount},
    };
    for (const auto &s : astSeries) {
        if (s.bAbnormal && s.uiCount >= uiT && s.uiCount < n) {
            if (puiNeedNotify != nullptr) {
                *puiNeedNotify = 1;
            }
            SessionCountQosParam(s.uiCount, n, fMos, uiLost, uiNetLost, uiJitter, uiDelay,
                                 uiRtpLost, uiTime);
            return;
        }
    }
}

void CMediaSession::SessionGetQosParamByEndcall(float &p1, uint32_t &p2, uint32_t &p3, uint32_t &p4,
                                                uint32_t &p5, uint32_t &p6, uint32_t &p7,
                                                uint32_t &p8, uint32_t &p9, uint32_t &p10,
                                                float &p11, uint32_t &p12, uint32_t &p13,
                                                uint32_t &p14, uint32_t &p15, uint32_t &p16,
                                                uint32_t &p17, void *p18, uint32_t &p19)
{
    MediaLocker lock(m_Mutex);
    SessionGetQosParam(p1, p2, p3, p4, p5, p12, p6);
    const tagMEDIA_END_CALL_QOS &s = m_stEndCallQos;
    if (s.uiPresent == 0) {
        return;
    }
    p7 = s.auiSample[0];
    p2 = s.auiSample[1];
    p3 = s.auiSample[2];
    p4 = s.auiSample[3];
    p5 = s.auiSample[4];
    p8 = s.auiSample[5];
    p9 = s.auiSample[6];
    p10 = s.auiSample[7];
    p11 = s.fMos;
    p12 = s.auiFigures[0];
    p13 = s.auiFigures[1];
    p14 = s.auiFigures[2];
    p15 = s.auiFigures[3];
    p16 = s.auiFigures[4];
    p19 = m_uiQosPeak;
    p17 = s.uiPresent;
    if (p18 != nullptr) {
        memcpy(p18, s.auiBlock, sizeof(s.auiBlock));
    }
}

#ifndef MEDIA_SHARED_PARAMS_H_
#define MEDIA_SHARED_PARAMS_H_

/* Small parameter classes shared by the audio and video parameters, the sessions and the
 * media API: a transport address, an address value, the SRTP keys and second security keys
 * of a transport, the parameters of playing a file, and the switch words of channel
 * directions and recording sides. */

#include <stdint.h>

#include <string>

#include "mma_records.h"

/* One transport address. */
class CMediaTransAddr {
public:
    CMediaTransAddr();

    std::string m_strIp;
    uint32_t m_uiIpType; /* 2 IPv4, 23 IPv6 */
    uint32_t m_uiReserved;
    uint32_t m_uiAddrExt; /* extra word, copied into the records' extra-word fields */
    uint16_t m_usRtpPort;
    uint16_t m_usRtcpPort;
    uint16_t m_usPortRangeStart; /* the range in which the pre-open binds a local address */
    uint16_t m_usPortRangeEnd;
};

/* An address value handed to audio and video control (a remote address, a multicast
 * source). */
class CIpAddr {
public:
    CIpAddr();
    virtual ~CIpAddr();

    uint32_t m_uiAddrType; /* address family word; the sessions write 2 */
    std::string m_strIpAddr;
    uint16_t m_usRtpPort;
    uint16_t m_usRtcpPort;
};

/* SRTP suite and keys of one transport. */
class CMediaSrtpInfo {
public:
    CMediaSrtpInfo();
    virtual ~CMediaSrtpInfo();

    uint32_t m_uiSuite; /* 0 plain RTP; 1 or 2 one of the session's two suite settings */
    uint8_t m_aucSendKey[64];
    uint32_t m_uiSendKeyLen;
    uint32_t m_auiSendParam[3];
    uint8_t m_aucRecvKey[64];
    uint32_t m_uiRecvKeyLen;
    uint32_t m_auiRecvParam[3];
};

/* Keys of the second security scheme of the audio transport. Carried, never filled. */
class CMediaSecsInfo {
public:
    CMediaSecsInfo();
    virtual ~CMediaSecsInfo();

    uint8_t m_ucSendType;
    uint32_t m_uiSendParam1;
    uint32_t m_uiSendParam2;
    uint8_t m_aucSendKey1[64];
    uint32_t m_auiSendParam[3];
    uint8_t m_aucSendKey2[64];
    uint32_t m_uiSendKeyLen;
    uint8_t m_ucRecvType;
    uint8_t m_ucRecvFlag;
    uint32_t m_uiRecvParam1;
    uint32_t m_uiRecvParam2;
    uint8_t m_aucRecvKey1[64];
    uint32_t m_auiRecvParam[3];
    uint8_t m_aucRecvKey2[64];
    uint32_t m_uiRecvKeyLen;
};

/* Parameters of playing a file; the names go into the record by the caller. */
class CMediaPlayFileParams {
public:
    CMediaPlayFileParams();

    /* Writes the seven number fields of the record; leaves both names alone. A null record
     * is ignored. */
    void Convert(tagMMAPLAYFILE *pstPlayFile) const;

    uint32_t m_uiFileType; /* 0 plays through MMAPlayFile, any other through MMAPlayFileEx */
    std::string m_strFileName;
    uint32_t m_uiReserved1;
    int32_t m_iLoop;
    uint32_t m_uiPlayHandle; /* written by the service when playing starts */
    uint32_t m_uiFormat;
    uint32_t m_uiPlayMode;
    float m_fVolume;
    std::string m_strCodecName;
    uint32_t m_uiPlayParam;
    uint32_t m_uiReserved2;
};

/* The direction switch words of audio and video channels. */
class CMediaTransOption {
public:
    CMediaTransOption();

    uint32_t Inactive() const { return m_uiInactive; }
    uint32_t SendOnly() const { return m_uiSendOnly; }
    uint32_t RecvOnly() const { return m_uiRecvOnly; }
    uint32_t SendRecv() const { return m_uiSendRecv; }

    uint32_t m_uiInactive; /* 0 */
    uint32_t m_uiSendOnly; /* 0x30000 */
    uint32_t m_uiRecvOnly; /* 0x3 */
    uint32_t m_uiSendRecv; /* 0x30003 */
};

/* The sides of a recording as the media API names them; the host may pass any value. */
enum ENUM_MEDIA_RECORD_TYPE : int {
    MEDIA_RECORD_TYPE_NONE = 0,
    MEDIA_RECORD_TYPE_LOCAL = 1,
    MEDIA_RECORD_TYPE_REMOTE = 2,
    MEDIA_RECORD_TYPE_BOTH = 3
};

/* The record-type words that go into the device option word of a recording request. */
class CMediaRecordOption {
public:
    CMediaRecordOption();

    uint32_t Local() const { return m_uiLocal; }
    uint32_t TelLocal() const { return m_uiTelLocal; }
    uint32_t TelRemote() const { return m_uiTelRemote; }
    uint32_t TelBoth() const { return m_uiTelBoth; }

    /* 0x40000 local side, 0x80000 remote side, 0xC0000 both, 0 for any other type. */
    uint32_t GetOption(ENUM_MEDIA_RECORD_TYPE enType) const;

    uint32_t m_uiLocal;     /* 0 */
    uint32_t m_uiTelLocal;  /* 0x40000 */
    uint32_t m_uiTelRemote; /* 0x80000 */
    uint32_t m_uiTelBoth;   /* 0xC0000 */
};

#endif

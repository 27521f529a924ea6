// The small classes shared by the audio and video parameters.

#include <gtest/gtest.h>

#include <cstring>

#include "MediaSharedParams.h"
#include "record_test_util.h"

namespace {

using recordtest::DirtyConstructed;
using recordtest::FieldText;

TEST(SharedParams, DefaultPlayFileConvertsItsNumberWordsOnly)
{
    DirtyConstructed<CMediaPlayFileParams> params;
    params->m_strFileName = "ring.wav";
    params->m_strCodecName = "opus";
    tagMMAPLAYFILE record;
    memset(&record, 0x5A, sizeof(record));
    strcpy(record.acFileName, "prepared");
    strcpy(record.acCodecName, "codec");
    params->Convert(&record);

    EXPECT_EQ(record.uiReserved1, 0u);
    EXPECT_EQ(record.uiPlayParam, 0u);
    EXPECT_EQ(record.iLoop, 0);
    EXPECT_EQ(record.uiFormat, 1u);
    EXPECT_EQ(record.uiPlayMode, 0u);
    EXPECT_EQ(record.fVolume, 1.0f);
    EXPECT_EQ(record.uiReserved2, 0u);
    // The caller fills the names.
    EXPECT_EQ(FieldText(record.acFileName, sizeof(record.acFileName)), "prepared");
    EXPECT_EQ(FieldText(record.acCodecName, sizeof(record.acCodecName)), "codec");
    EXPECT_EQ(params->m_uiFileType, 0u);
    EXPECT_EQ(params->m_uiPlayHandle, 0u);

    params->Convert(nullptr);  // ignored
}

TEST(SharedParams, PlayFileWordsGoToTheirFields)
{
    CMediaPlayFileParams params;
    params.m_uiReserved1 = 1;
    params.m_uiPlayParam = 16000;
    params.m_iLoop = -1;
    params.m_uiFormat = 2;
    params.m_uiPlayMode = 1;
    params.m_fVolume = 0.5f;
    params.m_uiReserved2 = 7;
    tagMMAPLAYFILE record;
    memset(&record, 0, sizeof(record));
    params.Convert(&record);
    EXPECT_EQ(record.uiReserved1, 1u);
    EXPECT_EQ(record.uiPlayParam, 16000u);
    EXPECT_EQ(record.iLoop, -1);
    EXPECT_EQ(record.uiFormat, 2u);
    EXPECT_EQ(record.uiPlayMode, 1u);
    EXPECT_EQ(record.fVolume, 0.5f);
    EXPECT_EQ(record.uiReserved2, 7u);
}

TEST(SharedParams, RecordOptionWords)
{
    const struct {
        int type;
        uint32_t option;
    } cases[] = {{0, 0}, {1, 0x40000}, {2, 0x80000}, {3, 0xC0000}, {4, 0}, {-1, 0}};
    CMediaRecordOption option;
    for (const auto &c : cases) {
        EXPECT_EQ(option.GetOption(static_cast<ENUM_MEDIA_RECORD_TYPE>(c.type)), c.option)
            << c.type;
    }
    EXPECT_EQ(option.Local(), 0u);
    EXPECT_EQ(option.TelLocal(), 0x40000u);
    EXPECT_EQ(option.TelRemote(), 0x80000u);
    EXPECT_EQ(option.TelBoth(), 0xC0000u);
}

TEST(SharedParams, TransOptionWords)
{
    CMediaTransOption option;
    EXPECT_EQ(option.Inactive(), 0u);
    EXPECT_EQ(option.SendOnly(), 0x30000u);
    EXPECT_EQ(option.RecvOnly(), 0x3u);
    EXPECT_EQ(option.SendRecv(), 0x30003u);
}

TEST(SharedParams, DefaultAddressAndKeys)
{
    DirtyConstructed<CMediaTransAddr> addr;
    EXPECT_EQ(addr->m_strIp, "");
    EXPECT_EQ(addr->m_uiIpType, 2u);
    EXPECT_EQ(addr->m_uiReserved + addr->m_uiAddrExt, 0u);
    EXPECT_EQ(addr->m_usRtpPort + addr->m_usRtcpPort, 0);
    EXPECT_EQ(addr->m_usPortRangeStart + addr->m_usPortRangeEnd, 0);

    DirtyConstructed<CMediaSrtpInfo> srtp;
    const unsigned char zeros[64] = {};
    EXPECT_EQ(srtp->m_uiSuite + srtp->m_uiSendKeyLen + srtp->m_uiRecvKeyLen, 0u);
    EXPECT_EQ(memcmp(srtp->m_aucSendKey, zeros, sizeof(zeros)), 0);
    EXPECT_EQ(memcmp(srtp->m_aucRecvKey, zeros, sizeof(zeros)), 0);
    EXPECT_EQ(srtp->m_auiSendParam[2] + srtp->m_auiRecvParam[2], 0u);

    DirtyConstructed<CMediaSecsInfo> secs;
    EXPECT_EQ(secs->m_ucSendType + secs->m_ucRecvType + secs->m_ucRecvFlag, 0);
    EXPECT_EQ(secs->m_uiSendKeyLen + secs->m_uiRecvKeyLen + secs->m_uiRecvParam2, 0u);
    EXPECT_EQ(memcmp(secs->m_aucRecvKey2, zeros, sizeof(zeros)), 0);
}

}  // namespace

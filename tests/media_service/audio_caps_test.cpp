// The audio capability lists, the equaliser setting and the recycle status, with the records of
// the audio service they come from and go to.
#include <string.h>

#include <string>

#include "MediaAudioCaps.h"
#include "MediaAudioEqConfig.h"
#include "MediaAudioStatus.h"
#include "audio_ctl_fixture.h"

namespace {

using audioctl::Pattern;

tagMMADEVICECAPS Device(const char *name)
{
    tagMMADEVICECAPS d;
    memset(&d, 0, sizeof(d));
    strcpy(d.acDeviceName, name);
    d.uiDeviceIndex = 3;
    return d;
}

TEST(AudioCaps, DevicesGoToTheirTypesList)
{
    CMediaAudioDeviceCapsList list;
    EXPECT_EQ(list.m_uiInputNum, 0u);
    CMediaAudioDeviceCaps *mic = list.AddDeviceCaps(1, Device("microphone"));
    CMediaAudioDeviceCaps *spk = list.AddDeviceCaps(0x1000, Device("speaker"));
    EXPECT_EQ(list.AddDeviceCaps(2, Device("other")), nullptr);
    EXPECT_EQ(list.AddDeviceCaps(0x1001, Device("other")), nullptr);
    ASSERT_EQ(list.m_vecInput.size(), 1u);
    ASSERT_EQ(list.m_vecOutput.size(), 1u);
    EXPECT_EQ(list.m_vecInput[0].get(), mic);
    EXPECT_EQ(list.m_vecOutput[0].get(), spk);
    EXPECT_EQ(mic->m_strDeviceName, "microphone");
    EXPECT_EQ(mic->m_uiDeviceIndex, 3u);
    EXPECT_EQ(spk->m_strDeviceName, "speaker");
    EXPECT_EQ(list.m_uiInputNum, 0u);  // the counts are the caller's
    EXPECT_EQ(list.m_uiOutputNum, 0u);

    list.m_uiInputNum = 1;
    list.m_uiOutputNum = 1;
    list.Clear();
    EXPECT_EQ(list.m_uiInputNum, 0u);
    EXPECT_EQ(list.m_uiOutputNum, 0u);
    EXPECT_TRUE(list.m_vecInput.empty());
    EXPECT_TRUE(list.m_vecOutput.empty());

    // A name filling its 128 bytes without a terminator is read to the field's end.
    tagMMADEVICECAPS full = Device("");
    memset(full.acDeviceName, 'n', sizeof(full.acDeviceName));
    EXPECT_EQ(list.AddDeviceCaps(1, full)->m_strDeviceName, std::string(128, 'n'));
}

TEST(AudioCaps, CodecRecordsConvertFieldByField)
{
    CMediaAudioCodecCaps fresh;
    EXPECT_EQ(fresh.m_uiPacketTime2, 20u);
    EXPECT_EQ(fresh.m_uiPayloadType, 0u);
    EXPECT_TRUE(fresh.m_strByte0.empty());

    tagMMACODECCAPS rec = Pattern<tagMMACODECCAPS>(3);
    rec.ucByte1 = 0;
    // Texts that fill their fields without a terminator.
    memset(rec.acMediaType, 'm', sizeof(rec.acMediaType));
    memset(rec.acCodecName, 'c', sizeof(rec.acCodecName));
    memset(rec.acDescription, 'd', sizeof(rec.acDescription));
    CMediaAudioCodecCapsList list;
    CMediaAudioCodecCaps *c = list.AddCodecCaps(rec);
    ASSERT_EQ(list.m_vecCodec.size(), 1u);
    EXPECT_EQ(list.m_vecCodec[0].get(), c);
    EXPECT_EQ(c->m_strByte0, std::string(1, '\x03'));
    EXPECT_EQ(c->m_strByte1, std::string(1, '\0'));
    EXPECT_EQ(c->m_usWord2, rec.usWord2);
    EXPECT_EQ(c->m_strMedia, std::string(16, 'm'));
    EXPECT_EQ(c->m_strCodecName, std::string(16, 'c'));
    EXPECT_EQ(c->m_strText, std::string(128, 'd'));
    EXPECT_EQ(c->m_uiPayloadType, rec.uiPayloadType);
    EXPECT_EQ(c->m_uiFramesPerPacket, rec.uiFramesPerPacket);
    EXPECT_EQ(c->m_uiPacketTime, rec.uiPacketTime);
    EXPECT_EQ(c->m_uiPacketTime2, rec.uiPacketTime2);
    EXPECT_EQ(c->m_uiLastWord, rec.uiLastWord);

    // Terminated texts end at their terminators.
    strcpy(rec.acCodecName, "opus");
    strcpy(rec.acMediaType, "audio");
    rec.acDescription[0] = '\0';
    c->Convert(rec);
    EXPECT_EQ(c->m_strCodecName, "opus");
    EXPECT_EQ(c->m_strMedia, "audio");
    EXPECT_EQ(c->m_strText, "");

    list.m_uiCodecNum = 5;
    list.Clear();
    EXPECT_EQ(list.m_uiCodecNum, 5u);
    EXPECT_TRUE(list.m_vecCodec.empty());
}

TEST(AudioCaps, EqualiserRecordRoundTrips)
{
    const tagAUDIOEQCONFIG rec = Pattern<tagAUDIOEQCONFIG>(5);
    CMediaEqConfig conf;
    conf.copyConfig(&rec);
    EXPECT_EQ(conf.m_uiDirection, 0u);
    EXPECT_EQ(conf.m_uiSecondWord, rec.uiSecondWord);
    EXPECT_EQ(conf.m_astRate[1].iValue2, rec.stRate16k.iValue2);
    EXPECT_EQ(conf.m_astRate[2].astBand[7].uiBandWord, rec.stRate48k.auiBandWord[7]);
    EXPECT_EQ(conf.m_astRate[0].astBand[9].sBandHalf2, rec.stRate8k.asBandHalf2[9]);

    tagAUDIOEQCONFIG back;
    memset(&back, 0, sizeof(back));
    conf.convertConfig(&back);
    EXPECT_EQ(memcmp(&back, &rec, sizeof(rec)), 0);
    CMediaEqConfig again;
    again.m_uiDirection = 2;
    again.copyConfig(&back);
    EXPECT_EQ(again.m_uiDirection, 2u);
    EXPECT_EQ(memcmp(again.m_astRate, conf.m_astRate, sizeof(conf.m_astRate)), 0);

    // A null record changes nothing either way.
    again.copyConfig(nullptr);
    again.convertConfig(nullptr);
    EXPECT_EQ(memcmp(again.m_astRate, conf.m_astRate, sizeof(conf.m_astRate)), 0);
}

TEST(AudioCaps, RecycleStatusRoundTrips)
{
    CMediaAudioRecycleStatus status;
    EXPECT_EQ(status.m_uiStatus, 0u);
    tagMMARECYCLESTATUS rec = {0x01020304, 0x0506, 0x0708};
    status.SetParams(&rec);
    status.SetParams(nullptr);
    tagMMARECYCLESTATUS back = {};
    status.Transfer(&back);
    status.Transfer(nullptr);
    EXPECT_EQ(memcmp(&back, &rec, sizeof(rec)), 0);

    CMediaAudioStatistic statistic;
    for (uint32_t word : statistic.m_auiStatistic) {
        EXPECT_EQ(word, 0u);
    }
}

}  // namespace

// The named values of the host's headers (nuv_media_api.h, media_service_types.h) against what
// the layer does with them: each name written where a host writes it takes the road its comment
// names, and each name a host reads is the word the notification builders write. Over the probe
// services, events raised through the callbacks the start gave them.
#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "MediaCallBack.h"
#include "MediaServiceConfig.h"
#include "MediaSessionImpl.h"
#include "MediaVideoParams.h"
#include "logrid.h"
#include "mma_records.h"
#include "mmv_records.h"
#include "notify_fixture.h"
#include "nuv_media_api.h"

namespace {

using notifytest::kNtfAudioHandle;
using notifytest::kNtfVideoHandle;
using notifytest::NtfBytes;

// Names whose value the code holds in a type or an enumeration of its own.
static_assert(MEDIA_NTF_MEDIUM_AUDIO == kMediaNtfAudio, "the builders' audio medium");
static_assert(MEDIA_NTF_MEDIUM_VIDEO == kMediaNtfVideo, "the builders' video medium");
static_assert(MEDIA_VIDEO_PROTOCOL_H264 == VIDEO_PROTOCOL_H264, "H.264");
static_assert(MEDIA_VIDEO_PROTOCOL_H263 == VIDEO_PROTOCOL_H263, "H.263");
static_assert(MEDIA_VIDEO_PROTOCOL_H265 == VIDEO_PROTOCOL_H265, "H.265");
static_assert(MEDIA_LOG_LEVEL_ERROR == E_LOG_ERROR, "error lines");
static_assert(MEDIA_LOG_LEVEL_WARNING == E_LOG_WARNING, "warning lines");
static_assert(MEDIA_LOG_LEVEL_INFO == E_LOG_INFO, "info lines");
static_assert(MEDIA_LOG_LEVEL_DEBUG == E_LOG_DEBUG, "debug lines");

class HostConstantsTest : public notifytest::NotifyTest {
protected:
    void SetUp() override
    {
        NotifyTest::SetUp();
        session_ = AddSession(&ssd_);
        ASSERT_NO_FATAL_FAILURE(StartAndTakeCallbacks());
    }
    // The processed notification of one raised event, or a record of type 0 for none.
    _CallBackParams Notified(uint32_t medium, void *handle, uint32_t event,
                             std::vector<uint8_t> data)
    {
        host_.Clear();
        Raise(medium, handle, event, std::move(data));
        for (const notifytest::Received &r : host_.Got()) {
            if (r.record.uiType != MEDIA_NTF_AUDIO_EVENT &&
                r.record.uiType != MEDIA_NTF_VIDEO_EVENT) {
                return r.record;
            }
        }
        _CallBackParams none;
        memset(&none, 0, sizeof(none));
        return none;
    }

    CMediaSession *session_ = nullptr;
    uint32_t ssd_ = 0;
};

uint32_t ValueAt(const _CallBackParams &record, size_t offset, size_t width)
{
    uint32_t value = 0;
    memcpy(&value, reinterpret_cast<const uint8_t *>(&record) + offset, width);
    return value;
}

// The words a host reads: each name is what its notification carries where the header says.
TEST_F(HostConstantsTest, NotificationWordsAreTheOnesTheBuildersWrite)
{
    const tagMMACODECINFO send = {1, "G722"};
    const tagMMACODECINFO recv = {2, "G722"};
    const std::vector<uint8_t> errorText(sizeof(tagMMAERRORTEXT), 0);
    const size_t medium = offsetof(tagMEDIA_NTF_DOTDATA, uiMedium);
    struct Row {
        const char *name;
        uint32_t medium;
        void *handle;
        uint32_t event;
        std::vector<uint8_t> data;
        uint32_t type;
        size_t offset;
        size_t width;
        uint32_t value;
    } const rows[] = {
        {"audio codec", 1, kNtfAudioHandle, MMA_CODEC_INFO, NtfBytes(send), 19, 8, 1,
         MEDIA_NTF_MEDIUM_AUDIO},
        {"video codec", 2, kNtfVideoHandle, MMV_CODEC_INFO, NtfBytes(send), 19, 8, 1,
         MEDIA_NTF_MEDIUM_VIDEO},
        {"codec, sending", 1, kNtfAudioHandle, MMA_CODEC_INFO, NtfBytes(send), 19, 9, 1,
         MEDIA_NTF_SIDE_SEND},
        {"codec, receiving", 1, kNtfAudioHandle, MMA_CODEC_INFO, NtfBytes(recv), 19, 9, 1,
         MEDIA_NTF_SIDE_RECV},
        {"send start failed",
         1,
         kNtfAudioHandle,
         MMA_ERROR_START_SEND_ERROR,
         {},
         18,
         9,
         1,
         MEDIA_NTF_SIDE_SEND},
        {"receive start failed",
         2,
         kNtfVideoHandle,
         MMV_ERROR_START_RECV_ERROR,
         {},
         18,
         9,
         1,
         MEDIA_NTF_SIDE_RECV},
        {"video start failed",
         2,
         kNtfVideoHandle,
         MMV_ERROR_START_RECV_ERROR,
         {},
         18,
         8,
         1,
         MEDIA_NTF_MEDIUM_VIDEO},
        {"media trace error",
         1,
         nullptr,
         MMA_AUDIO_MEDIA_TRACE_ERROR,
         {},
         18,
         9,
         1,
         MEDIA_NTF_SIDE_TRACE},
        {"audio engine call failed",
         1,
         nullptr,
         MMA_CALL_HAS_ZEV_INTERFACE_ERR,
         {},
         115,
         8,
         4,
         MEDIA_NTF_ENGINE_AUDIO},
        {"video engine call failed",
         2,
         nullptr,
         MMV_CALL_HAS_ZEV_INTERFACE_ERR,
         {},
         115,
         8,
         4,
         MEDIA_NTF_ENGINE_VIDEO},
        {"audio engine error text", 1, kNtfAudioHandle, MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY,
         errorText, 114, 8, 4, MEDIA_NTF_ENGINE_AUDIO},
        {"video engine error text", 2, kNtfVideoHandle, MMV_CALL_ZEV_INTERFACE_ERR_NOTIFY,
         errorText, 114, 8, 4, MEDIA_NTF_ENGINE_VIDEO},
        {"audio dot data", 1, kNtfAudioHandle, MMA_DOTDATA_REPORT,
         std::vector<uint8_t>(sizeof(tagMMADOTDATAREPORT)), 112, medium, 4, MEDIA_NTF_ENGINE_AUDIO},
        {"video dot data", 2, kNtfVideoHandle, MMV_VIDEO_DOTDATA_PROCESS,
         std::vector<uint8_t>(sizeof(tagMMVDOTDATAREPORT)), 112, medium, 4, MEDIA_NTF_ENGINE_VIDEO},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const _CallBackParams record = Notified(row.medium, row.handle, row.event, row.data);
        ASSERT_EQ(record.uiType, row.type);
        EXPECT_EQ(ValueAt(record, row.offset, row.width), row.value);
    }
}

// The values a host writes into a record: each takes the road its name says.
TEST_F(HostConstantsTest, AddressCryptoAndCodecNamesTakeTheirRoad)
{
    struct AddrRow {
        uint32_t type;
        const char *text;
        uint32_t usable;  // CheckIpAddrParam: the type's text is read
    } const addrs[] = {
        {MEDIA_ADDR_IPV4, "10.1.2.3", 1},
        {MEDIA_ADDR_IPV6, "fe80::1:2:3:4:5", 1},
        {10, "fe80::1:2:3:4:5", 0},  // Linux's AF_INET6 is no address type here
    };
    for (const AddrRow &row : addrs) {
        SCOPED_TRACE(row.text);
        _MEDIA_NET_ADDR_S addr;
        memset(&addr, 0, sizeof(addr));
        addr.enAddrType = row.type;
        strcpy(row.type == MEDIA_ADDR_IPV4 ? addr.unAddrIP.addrIpV4 : addr.unAddrIP.addrIpV6,
               row.text);
        EXPECT_EQ(session_->CheckIpAddrParam(&addr), row.usable);
        CMediaTransAddr taken;
        session_->ConverNetAddrToCMediaTransAddr(&addr, taken);
        EXPECT_EQ(taken.m_strIp, row.usable ? row.text : "");
    }

    struct CryptoRow {
        uint32_t type, suite;
        uint32_t result;  // of the session's store
        uint32_t tagLen;  // authentication tag bytes of the suite applied
    } const cryptos[] = {
        {MEDIA_CRYPTO_TYPE_SRTP, MEDIA_CRYPTO_SUITE_AES_CM_128_HMAC_SHA1_80, 0, 10},
        {MEDIA_CRYPTO_TYPE_SRTP, MEDIA_CRYPTO_SUITE_AES_CM_128_HMAC_SHA1_32, 0, 4},
        {MEDIA_CRYPTO_TYPE_SRTP + 1, MEDIA_CRYPTO_SUITE_AES_CM_128_HMAC_SHA1_80, 1, 0},
    };
    for (const CryptoRow &row : cryptos) {
        SCOPED_TRACE("crypto type " + std::to_string(row.type) + ", suite " +
                     std::to_string(row.suite));
        _MEDIA_CRYPTO_PARAMS key;
        memset(&key, 0, sizeof(key));
        key.enCryptoType = row.type;
        key.uiCryptoSuite = row.suite;
        key.uiKeyLen = 30;
        EXPECT_EQ(session_->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH, 0, &key),
                  row.result);
        if (row.result == 0) {
            tagMMASRTPPARAMS applied;
            memset(&applied, 0, sizeof(applied));
            session_->getAudioSrtpParamsSuite(&applied);
            EXPECT_EQ(applied.uiAuthTagLen, row.tagLen);
        }
    }

    const std::pair<uint32_t, const char *> videoCodecs[] = {
        {MEDIA_VIDEO_PROTOCOL_H264, "H264"},
        {MEDIA_VIDEO_PROTOCOL_H263, "H263"},
        {MEDIA_VIDEO_PROTOCOL_H265, "H265"},
    };
    for (const auto &codec : videoCodecs) {
        std::string name;
        uint32_t pt = 0;
        session_->GetVideoCodecNameAndPt(codec.first, &pt, 2429, name);
        EXPECT_EQ(name, codec.second);
    }

    // The log switch's host mode is the one that needs the host's function.
    tagMEDIA_LOG_SET log;
    memset(&log, 0, sizeof(log));
    log.uiSwitch = 1;
    log.cMode = MEDIA_LOG_MODE_HOST;
    EXPECT_EQ(MEDIA_SetLog(&log), MEDIA_RET_NULL_PARAM);
}

// The configuration's masks: each group's name stores that group, and only with its part's.
TEST(HostConstants, ConfigurationMasksStoreTheirGroups)
{
    struct Row {
        const char *name;
        uint32_t part, group;
        uint32_t (*read)(const CMediaServiceConfig &);
    } const rows[] = {
        {"audio ports", MEDIA_CONFIG_AUDIO, MEDIA_AUDIO_CONFIG_PORTS,
         [](const CMediaServiceConfig &c) -> uint32_t { return c.m_usAudioStartPort; }},
        {"MOS time", MEDIA_CONFIG_AUDIO, MEDIA_AUDIO_CONFIG_MOS_TIME,
         [](const CMediaServiceConfig &c) { return c.m_uiMosTime; }},
        {"QoS", MEDIA_CONFIG_AUDIO, MEDIA_AUDIO_CONFIG_QOS,
         [](const CMediaServiceConfig &c) { return c.m_uiQos; }},
        {"adaptation level", MEDIA_CONFIG_AUDIO, MEDIA_AUDIO_CONFIG_NETATE_LEVEL,
         [](const CMediaServiceConfig &c) { return c.m_uiNetAteLevel; }},
        {"QoS notification", MEDIA_CONFIG_AUDIO, MEDIA_AUDIO_CONFIG_QOS_NOTIFY,
         [](const CMediaServiceConfig &c) { return c.m_uiAudioWord1; }},
        {"second audio ports", MEDIA_CONFIG_AUDIO, MEDIA_AUDIO_CONFIG_PORTS2,
         [](const CMediaServiceConfig &c) -> uint32_t { return c.m_usAudioStartPort2; }},
        {"adaptation", MEDIA_CONFIG_AUDIO, MEDIA_AUDIO_CONFIG_NETATE_PARAMS,
         [](const CMediaServiceConfig &c) { return static_cast<uint32_t>(c.m_aiNetAteParams[0]); }},
        {"video ports", MEDIA_CONFIG_VIDEO, MEDIA_VIDEO_CONFIG_PORTS,
         [](const CMediaServiceConfig &c) -> uint32_t { return c.m_usVideoStartPort; }},
        {"key frames", MEDIA_CONFIG_VIDEO, MEDIA_VIDEO_CONFIG_KEYFRAME,
         [](const CMediaServiceConfig &c) { return c.m_uiVideoKeyInterval; }},
        {"MTU", MEDIA_CONFIG_VIDEO, MEDIA_VIDEO_CONFIG_MTU,
         [](const CMediaServiceConfig &c) { return c.m_uiVideoMtu; }},
        {"rotation", MEDIA_CONFIG_VIDEO, MEDIA_VIDEO_CONFIG_ROTATE_MODE,
         [](const CMediaServiceConfig &c) { return c.m_uiVideoRotateMode; }},
        {"camera sharing", MEDIA_CONFIG_VIDEO, MEDIA_VIDEO_CONFIG_SHARE_CAMERA,
         [](const CMediaServiceConfig &c) { return c.m_bShareCameraChoice; }},
        {"keep-alive", MEDIA_CONFIG_KEEPALIVE, 0,
         [](const CMediaServiceConfig &c) { return c.m_uiKeepAliveInterval; }},
    };
    constexpr uint32_t kGiven = 4321;
    _MediaConfig record;
    memset(&record, 0, sizeof(record));
    record.stAudioConfig = {kGiven, kGiven, kGiven, kGiven, kGiven, kGiven, kGiven,  kGiven,
                            kGiven, kGiven, kGiven, kGiven, kGiven, 0,      {kGiven}};
    record.stVideoConfig = {kGiven, kGiven, kGiven, kGiven, kGiven, 0, kGiven};
    record.uiKeepAliveInterval = kGiven;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const uint32_t others = MEDIA_CONFIG_AUDIO | MEDIA_CONFIG_VIDEO | MEDIA_CONFIG_KEEPALIVE;
        for (const uint32_t parts : {row.part, others & ~row.part}) {
            record.stAudioConfig.uiParamMask = row.group;
            record.stVideoConfig.uiParamMask = row.group;
            record.uiParamMask = parts;
            CMediaServiceConfig config;
            const uint32_t before = row.read(config);
            ASSERT_EQ(config.SetConfig(&record), 0);
            EXPECT_EQ(row.read(config), parts == row.part ? kGiven : before) << parts;
        }
    }
}

}  // namespace

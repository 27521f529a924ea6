// The service configuration: its defaults, and _MediaConfig records packed by Python's struct
// from the records' field lists (layout/pack_records.py) as a host would write them, applied
// with SetConfig: which members each mask bit reaches.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MediaServiceConfig.h"
#include "nuv_test_files.h"

namespace {

using Members = std::map<std::string, std::string>;

Members MembersOf(const CMediaServiceConfig &c)
{
    Members m;
#define C(member) m[#member] = std::to_string(c.member)
    C(m_uiReserved);
    C(m_uiAudioEnable);
    C(m_uiVideoEnable);
    C(m_uiExtSwitch1);
    C(m_uiExtSwitch2);
    C(m_usAudioStartPort);
    C(m_usAudioEndPort);
    C(m_usAudioStartPort2);
    C(m_usAudioEndPort2);
    C(m_usVideoStartPort);
    C(m_usVideoEndPort);
    C(m_usAuxStartPort);
    C(m_usAuxEndPort);
    C(m_usRdcStartPort);
    C(m_usRdcEndPort);
    C(m_uiQos);
    C(m_uiMosTime);
    C(m_uiNetAteLevel);
    C(m_uiAudioWord1);
    C(m_uiAudioWord2);
    C(m_uiAudioWord4);
    C(m_uiAudioWord5);
    C(m_uiAudioWord6);
    C(m_uiVideoRotateMode);
    C(m_uiVideoKeyInterval);
    C(m_uiVideoMtu);
    C(m_bShareCameraChoice);
    C(m_uiAuxWord0);
    C(m_uiAuxKeyInterval);
    C(m_uiAuxWord1);
    C(m_uiAuxWord2);
    C(m_uiAuxMtu);
    C(m_uiAuxWord4);
    C(m_uiAuxWord5);
    C(m_bSystemVqe);
    C(m_uiKeepAliveInterval);
#undef C
    uint32_t bits;
    memcpy(&bits, &c.m_fAudioWord3, sizeof(bits));
    m["m_fAudioWord3 bits"] = std::to_string(bits);
    std::string ate;
    for (int32_t v : c.m_aiNetAteParams) {
        ate += std::to_string(v) + ",";
    }
    m["m_aiNetAteParams"] = ate;
    return m;
}

std::string Text(const Members &m)
{
    std::string text;
    for (const auto &kv : m) {
        text += kv.first + "=" + kv.second + "\n";
    }
    return text;
}

// A fresh configuration: audio and video on, MOS interval 1, key intervals 10, keep-alive 1,
// MTUs 1400 and 1500, every port range and word 0.
const Members kDefaults = {
    {"m_uiReserved", "0"},
    {"m_uiAudioEnable", "1"},
    {"m_uiVideoEnable", "1"},
    {"m_uiExtSwitch1", "0"},
    {"m_uiExtSwitch2", "0"},
    {"m_usAudioStartPort", "0"},
    {"m_usAudioEndPort", "0"},
    {"m_usAudioStartPort2", "0"},
    {"m_usAudioEndPort2", "0"},
    {"m_usVideoStartPort", "0"},
    {"m_usVideoEndPort", "0"},
    {"m_usAuxStartPort", "0"},
    {"m_usAuxEndPort", "0"},
    {"m_usRdcStartPort", "0"},
    {"m_usRdcEndPort", "0"},
    {"m_uiQos", "0"},
    {"m_uiMosTime", "1"},
    {"m_uiNetAteLevel", "0"},
    {"m_uiAudioWord1", "0"},
    {"m_uiAudioWord2", "0"},
    {"m_fAudioWord3 bits", "0"},
    {"m_uiAudioWord4", "0"},
    {"m_uiAudioWord5", "0"},
    {"m_uiAudioWord6", "0"},
    {"m_aiNetAteParams", "0,0,0,0,0,0,0,0,0,"},
    {"m_uiVideoRotateMode", "0"},
    {"m_uiVideoKeyInterval", "10"},
    {"m_uiVideoMtu", "1400"},
    {"m_bShareCameraChoice", "0"},
    {"m_uiAuxWord0", "0"},
    {"m_uiAuxKeyInterval", "10"},
    {"m_uiAuxWord1", "0"},
    {"m_uiAuxWord2", "0"},
    {"m_uiAuxMtu", "1500"},
    {"m_uiAuxWord4", "0"},
    {"m_uiAuxWord5", "0"},
    {"m_bSystemVqe", "0"},
    {"m_uiKeepAliveInterval", "1"},
};

TEST(ServiceConfig, Defaults)
{
    EXPECT_EQ(Text(MembersOf(CMediaServiceConfig())), Text(kDefaults));
}

// One or more records, applied in turn to a fresh configuration, and the members that then
// differ from the defaults.
struct ConfigRow {
    const char *name;
    std::vector<const char *> records;  // pack_records.py assignments
    Members changed;
};

#define A "stAudioConfig."
#define V "stVideoConfig."

const ConfigRow kConfigRows[] = {
    {"mask 0 changes nothing",
     {"uiParamMask=0 " A "uiParamMask=0x7f " A "usStartPort=5000 " A "uiQos=7 " V
      "uiParamMask=0x1f " V "uiVideoMtu=900 uiKeepAliveInterval=9"},
     {}},
    {"parts not selected are not read",
     {"uiParamMask=0x4 " A "uiParamMask=0x7f " A "uiQos=7 " V "uiParamMask=0x1f " V
      "uiVideoMtu=900 uiKeepAliveInterval=7"},
     {{"m_uiKeepAliveInterval", "7"}}},
    {"audio port ranges, a reversed one stored as given",
     {"uiParamMask=1 " A "uiParamMask=0x21 " A "usStartPort=5000 " A "usEndPort=5100 " A
      "usStartPort2=7000 " A "usEndPort2=6000"},
     {{"m_usAudioStartPort", "5000"},
      {"m_usAudioEndPort", "5100"},
      {"m_usAudioStartPort2", "7000"},
      {"m_usAudioEndPort2", "6000"}}},
    {"MOS interval, QoS, adaptation level",
     {"uiParamMask=1 " A "uiParamMask=0x0e " A "uiMosTime=30 " A "uiQos=46 " A "uiNetAteLevel=3 " A
      "usStartPort=5000"},
     {{"m_uiMosTime", "30"}, {"m_uiQos", "46"}, {"m_uiNetAteLevel", "3"}}},
    {"MOS interval 0 stored as 1",
     {"uiParamMask=1 " A "uiParamMask=0x02 " A "uiMosTime=30",
      "uiParamMask=1 " A "uiParamMask=0x02 " A "uiMosTime=0"},
     {}},
    {"audio words: 11, 12, 14, 15, 16 land as 11, 12, 14, 16, 15; the third as float bits",
     {"uiParamMask=1 " A "uiParamMask=0x10 " A "uiAudioWord1=11 " A "uiAudioWord2=12 " A
      "uiAudioWord3=0x40490fdb " A "uiAudioWord4=14 " A "uiAudioWord5=15 " A "uiAudioWord6=16"},
     {{"m_uiAudioWord1", "11"},
      {"m_uiAudioWord2", "12"},
      {"m_fAudioWord3 bits", "1078530011"},
      {"m_uiAudioWord4", "14"},
      {"m_uiAudioWord5", "16"},
      {"m_uiAudioWord6", "15"}}},
    {"network adaptation values",
     {"uiParamMask=1 " A "uiParamMask=0x40 " A "aiNetAteParams[0]=-1 " A "aiNetAteParams[1]=2 " A
      "aiNetAteParams[4]=5 " A "aiNetAteParams[8]=9"},
     {{"m_aiNetAteParams", "-1,2,0,0,5,0,0,0,9,"}}},
    {"video: ports, key interval 0, MTU, rotation mode, camera sharing",
     {"uiParamMask=2 " V "uiParamMask=0x1f " V "usStartPort=6000 " V "usEndPort=6010 " V
      "uiKeyFrameInterval=0 " V "uiVideoMtu=1200 " V "uiRotateMode=1 " V "uiShareCamera=1"},
     {{"m_usVideoStartPort", "6000"},
      {"m_usVideoEndPort", "6010"},
      {"m_uiVideoKeyInterval", "0"},
      {"m_uiVideoMtu", "1200"},
      {"m_uiVideoRotateMode", "1"},
      {"m_bShareCameraChoice", "1"}}},
    {"video rotation mode bit alone",
     {"uiParamMask=2 " V "uiParamMask=0x08 " V "uiRotateMode=2 " V "uiShareCamera=1 " V
      "uiVideoMtu=1200"},
     {{"m_uiVideoRotateMode", "2"}}},
    {"video camera-sharing bit alone",
     {"uiParamMask=2 " V "uiParamMask=0x10 " V "uiRotateMode=2 " V "uiShareCamera=1"},
     {{"m_bShareCameraChoice", "1"}}},
    {"keep-alive interval 0",
     {"uiParamMask=4 uiKeepAliveInterval=0"},
     {{"m_uiKeepAliveInterval", "0"}}},
    {"all three parts",
     {"uiParamMask=7 " A "uiParamMask=0x04 " A "uiQos=8 " V "uiParamMask=0x04 " V
      "uiVideoMtu=576 uiKeepAliveInterval=5"},
     {{"m_uiQos", "8"}, {"m_uiVideoMtu", "576"}, {"m_uiKeepAliveInterval", "5"}}},
};

#undef A
#undef V

// The records of every row, packed in one run of the script.
std::vector<_MediaConfig> PackAll()
{
    std::string command = std::string(NUV_PYTHON3) + " " + RECORD_LAYOUT_DIR + "/pack_records.py " +
                          std::to_string(sizeof(void *)) + " _MediaConfig";
    for (const ConfigRow &row : kConfigRows) {
        for (const char *record : row.records) {
            command += std::string(" '") + record + "'";
        }
    }
    int status = 0;
    std::istringstream lines(nuvtest::RunCommand(command, &status));
    EXPECT_EQ(status, 0) << command;
    std::vector<_MediaConfig> records;
    std::string hex;
    while (std::getline(lines, hex)) {
        EXPECT_EQ(hex.size(), 2 * sizeof(_MediaConfig));
        _MediaConfig record;
        memset(&record, 0, sizeof(record));
        unsigned char *bytes = reinterpret_cast<unsigned char *>(&record);
        for (size_t i = 0; i < sizeof(record) && 2 * i + 1 < hex.size(); ++i) {
            bytes[i] = static_cast<unsigned char>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
        }
        records.push_back(record);
    }
    return records;
}

TEST(ServiceConfig, SetConfigTakesWhatTheMasksSelect)
{
    std::vector<_MediaConfig> records = PackAll();
    size_t next = 0;
    for (const ConfigRow &row : kConfigRows) {
        CMediaServiceConfig config;
        for (size_t i = 0; i < row.records.size() && next < records.size(); ++i) {
            EXPECT_EQ(config.SetConfig(&records[next++]), 0) << row.name;
        }
        Members expected = kDefaults;
        for (const auto &kv : row.changed) {
            expected[kv.first] = kv.second;
        }
        EXPECT_EQ(Text(MembersOf(config)), Text(expected)) << row.name;
    }
    EXPECT_EQ(next, records.size());
}

TEST(ServiceConfig, RemoteDesktopSecondVideoAndNullRecords)
{
    CMediaServiceConfig config;
    const _AppConfig rdc = {4000, 3000};
    EXPECT_EQ(config.SetRDCConfig(&rdc), 0);
    const _SecondVideoConfig second = {0xFFFFFFFF};
    EXPECT_EQ(config.SetSecondVideoConfig(&second), 0);
    EXPECT_EQ(config.SetSecondVideoConfig(nullptr), 0);

    EXPECT_EQ(config.SetConfig(nullptr), -1);
    EXPECT_EQ(config.SetAudioConfig(nullptr), -1);
    EXPECT_EQ(config.SetVideoConfig(nullptr), -1);
    EXPECT_EQ(config.SetRDCConfig(nullptr), -1);

    Members expected = kDefaults;
    expected["m_usRdcStartPort"] = "4000";
    expected["m_usRdcEndPort"] = "3000";
    EXPECT_EQ(Text(MembersOf(config)), Text(expected));
}

}  // namespace

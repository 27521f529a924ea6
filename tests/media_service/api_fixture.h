#ifndef API_FIXTURE_H_
#define API_FIXTURE_H_

// The media API over the service fixture: each test starts with the layer stopped, no host
// callbacks and an empty play-file list, and stops the layer at its end. The host of the
// notification callbacks is notify_host.h's, which hands raw events back through the API.

#include <stdio.h>
#include <string.h>

#include <string>

#include "MediaCallBack.h"
#include "notify_host.h"
#include "nuv_media_api.h"
#include "nuv_test_files.h"
#include "service_fixture.h"

namespace apitest {

class ApiTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        Media_setNotifyCallback(nullptr, 0, nullptr);
        Media_setNotifyCallback(nullptr, 1, nullptr);
        MediaPlayFileListClear();
    }
    void TearDown() override
    {
        EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
        Media_setNotifyCallback(nullptr, 0, nullptr);
        Media_setNotifyCallback(nullptr, 1, nullptr);
        ServiceTest::TearDown();
    }
};

// The event id of a raw notification the host received.
inline uint32_t RawEvent(const notifytest::Received &r)
{
    return MediaNtfRead<tagMEDIA_NTF_RAW_EVENT>(r.record).uiEventId;
}

// A record's bytes in hex.
inline std::string Hex(const void *data, size_t size)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        snprintf(two, sizeof(two), "%02x", static_cast<const uint8_t *>(data)[i]);
        out += two;
    }
    return out;
}

// The fields api_records.py reads from a record's bytes, "field=value" each.
template <class Record>
std::string PyFields(const char *name, const Record &record)
{
    int status = -1;
    const std::string out =
        nuvtest::RunCommand("python3 " API_RECORDS_PY " read " + std::string(name) + " --ptr " +
                                std::to_string(sizeof(void *)) + " " + Hex(&record, sizeof(record)),
                            &status);
    EXPECT_EQ(status, 0) << out;
    return "\n" + out;
}

// The host's record of a WAV file played once, at full scale.
inline tagMEDIA_S_PLAY_FILE WavPlay(const std::string &file)
{
    tagMEDIA_S_PLAY_FILE play;
    memset(&play, 0, sizeof(play));
    snprintf(play.fileName, sizeof(play.fileName), "%s", file.c_str());
    play.iFileFormat = 1;
    play.loops = 1;
    play.fVolumeScale = 1.0f;
    return play;
}

inline bool Has(const std::string &fields, const std::string &field)
{
    return fields.find("\n" + field + "\n") != std::string::npos;
}

}  // namespace apitest

#endif

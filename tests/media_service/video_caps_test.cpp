// The video capability classes: entries converted from the video service's records, lists that
// own their entries and leave their counts to the code that fills them, and the capture
// information keyed by camera index.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "MediaVideoDefine.h"
#include "media_log_capture.h"

namespace {

tagMMVCAPTURECAPS Camera(const char *name, uint32_t id, uint32_t orientation)
{
    tagMMVCAPTURECAPS c;
    memset(&c, 0, sizeof(c));
    strcpy(c.acDeviceName, name);
    c.uiDeviceId = id;
    c.uiOrientation = orientation;
    return c;
}

// A set that tells when it is destroyed, and in which order.
class NotedSet : public CMediaVideoCapsSet {
public:
    NotedSet(std::vector<int> *gone, int id) : gone_(gone), id_(id) {}
    ~NotedSet() override { gone_->push_back(id_); }

private:
    std::vector<int> *gone_;
    int id_;
};

TEST(VideoCaps, EntriesConvertAndListsKeepTheirCounts)
{
    CMediaVideoDeviceCapsList cameras;
    const char *names[] = {"front", "back", "usb"};
    for (uint32_t i = 0; i < 3; ++i) {
        CMediaVideoCaptureCaps *c = cameras.AddDeviceCaps(Camera(names[i], 100 + i, 90 * i));
        EXPECT_EQ(cameras.m_vecCapture.back().get(), c);
    }
    EXPECT_EQ(cameras.m_uiCaptureNum, 0u);
    ASSERT_EQ(cameras.m_vecCapture.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cameras.m_vecCapture[i]->m_strDeviceName, names[i]);
        EXPECT_EQ(cameras.m_vecCapture[i]->m_uiDeviceId, 100 + i);
    }
    // Orientation 270 is kept; the fourth word is left alone.
    CMediaVideoCaptureCaps &back = *cameras.m_vecCapture[1];
    back.m_uiReserved = 0;
    back.Convert(Camera("side", 7, 270));
    EXPECT_EQ(back.m_uiOrientation, 270u);
    EXPECT_EQ(back.m_uiReserved, 0u);
    // A name filling its 256 bytes without a terminator is read to the field's end.
    tagMMVCAPTURECAPS full = Camera("", 1, 0);
    memset(full.acDeviceName, 'n', sizeof(full.acDeviceName));
    EXPECT_EQ(cameras.AddDeviceCaps(full)->m_strDeviceName, std::string(256, 'n'));
    cameras.m_uiCaptureNum = 4;
    cameras.Clear();
    EXPECT_TRUE(cameras.m_vecCapture.empty());
    EXPECT_EQ(cameras.m_uiCaptureNum, 4u);

    CMediaVideoCodecCapsList codecs;
    tagMMVCODECCAPS rec;
    memset(&rec, 0, sizeof(rec));
    memset(rec.acCodecName, 'c', sizeof(rec.acCodecName));
    rec.uiPayloadType = 106;
    rec.usHdEncoder = 1;
    rec.usHdDecoder = 0x8001;
    CMediaVideoCodecCaps *c = codecs.AddCodecCaps(rec);
    EXPECT_EQ(c->m_strCodecName, std::string(16, 'c'));
    EXPECT_EQ(c->m_uiPayloadType, 106u);
    EXPECT_EQ(c->m_usHdEncoder, 1u);
    EXPECT_EQ(c->m_usHdDecoder, 0x8001u);
    codecs.AddCodecCaps(rec);
    codecs.m_usCodecNum = 2;
    codecs.Clear();
    EXPECT_TRUE(codecs.m_vecCodec.empty());
    EXPECT_EQ(codecs.m_usCodecNum, 2u);

    CMediaVideoCapsSet set;
    set.pushBack({1280, 720, 30});
    set.pushBack({640, 360, 15});
    ASSERT_EQ(set.m_vecCaps.size(), 2u);
    EXPECT_EQ(set.m_vecCaps[1]->m_uiWidth, 640u);
    EXPECT_EQ(set.m_vecCaps[1]->m_uiHeight, 360u);
    EXPECT_EQ(set.m_vecCaps[1]->m_uiFrameRate, 15u);
    set.clear();
    EXPECT_TRUE(set.m_vecCaps.empty());
}

// Sets are destroyed in index order; a null set changes nothing and is logged; a set replaced
// at its index is destroyed (LeakSanitizer would see it otherwise), the same set inserted again
// is kept (AddressSanitizer would see it used after being freed).
TEST(VideoCaps, CaptureInfoOwnsItsSets)
{
    std::vector<int> gone;
    {
        CMediaVideoCaptureInfo info;
        info.insert(1, new NotedSet(&gone, 1));
        info.insert(0, new NotedSet(&gone, 0));
        mediatest::LogCapture log;
        info.insert(2, nullptr);
        EXPECT_TRUE(log.Once("pVideoCapsSet is NULL", mediatest::kErr));
        EXPECT_EQ(log.Get().at(0).tag, "MediaService");
        EXPECT_EQ(info.m_mapCapsSet.size(), 2u);

        auto *again = new NotedSet(&gone, 3);
        again->m_strCameraName = "kept";
        info.insert(3, again);
        info.insert(3, again);
        EXPECT_TRUE(gone.empty());
        EXPECT_EQ(info.m_mapCapsSet.at(3)->m_strCameraName, "kept");
        info.insert(1, new NotedSet(&gone, 10));
        EXPECT_EQ(gone, std::vector<int>({1}));
        gone.clear();
        info.clear();
        EXPECT_EQ(gone, std::vector<int>({0, 10, 3}));
        EXPECT_TRUE(info.m_mapCapsSet.empty());
        gone.clear();
        info.insert(5, new NotedSet(&gone, 5));
    }
    EXPECT_EQ(gone, std::vector<int>({5}));
}

}  // namespace

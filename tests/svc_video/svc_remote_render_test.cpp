// SVC down streams and their remote renders over the engine stand-in: the records a new stream
// hands the engine, the entry search, creation failures at each engine call, and the host's
// render sets moving streams between stand-in windows.

#include <array>

#include "mmv_downstream.h"
#include "mmv_upstream.h"
#include "sv_test.h"

namespace {

using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::VideoLogCapture;

class SvcDownStreamTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        base_ = svtest::EngineObjects();
        inst_->usDecPtNum = 1;
        inst_->ausDecPt[0] = 96;
        inst_->ausDecPtType[0] = 0;
        for (void *&w : windows_) {
            w = ZevVideoSim_CreateWindow(64, 48);
        }
    }
    void TearDown() override
    {
        MmvReleaseAllDownStreams(inst_.Get());
        EXPECT_EQ(svtest::EngineObjects(), base_);
        for (void *w : windows_) {
            ZevVideoSim_DestroyWindow(w);
        }
        MMVSetSVCFrameCallBack(nullptr);
        ServiceTest::TearDown();
    }
    static tagMMVSVCRENDER Render(void *window, uint32_t ssrc, uint32_t attr = 0)
    {
        return tagMMVSVCRENDER{window, ssrc, 320, 180, attr};
    }
    const tagMMVDOWNSTREAM &Down(uint32_t i) const { return inst_->astSvcDownStream[i]; }
    const tagMMVDOWNSTREAM *BySsrc(uint32_t ssrc) const
    {
        for (const tagMMVDOWNSTREAM &d : inst_->astSvcDownStream) {
            if (d.uiSsrc == ssrc) {
                return &d;
            }
        }
        return nullptr;
    }
    // The SSRC whose decoder the window's started render shows; 0 when none.
    uint32_t Shows(void *window) const
    {
        ZEV_VIDEO_SIM_WINDOW w = svtest::Window(window);
        if (w.hRender == nullptr || w.bStarted == 0) {
            return 0;
        }
        ZEV_VIDEO_SIM_RENDER r{};
        EXPECT_EQ(ZevVideoSim_GetRender(w.hRender, &r), ZEV_V_OK);
        for (const tagMMVDOWNSTREAM &d : inst_->astSvcDownStream) {
            if (d.uiSsrc != 0 && d.hDecChannel == r.hStream) {
                EXPECT_EQ(d.hRmtRender, w.hRender);
                EXPECT_EQ(d.hWindow, window);
                return d.uiSsrc;
            }
        }
        ADD_FAILURE() << "the window shows no down stream's decoder";
        return 0;
    }
    uint32_t Renders() const
    {
        uint32_t n = 0;
        for (const tagMMVDOWNSTREAM &d : inst_->astSvcDownStream) {
            n += d.hRmtRender != nullptr ? 1 : 0;
        }
        return n;
    }

    ListedInstance inst_;
    std::array<void *, 3> windows_{};
    uint32_t base_ = 0;
};

void SvcFrame(void *, uint32_t, uint32_t, char *, uint32_t) {}

TEST_F(SvcDownStreamTest, NewStreamHandsTheEngineItsRecords)
{
    struct Case {
        const char *what;
        uint32_t pxt;
        uint16_t protocol;
        std::vector<std::array<uint32_t, 3>> ups;  // SSRC, width, height
        uint32_t sender;
    };
    const Case cases[] = {
        {"plain, no up stream", 0, 0, {}, 0},
        {"PXT, H.265, equal sizes: the later", 1, 2, {{0xA1, 640, 360}, {0xA2, 640, 360}}, 0xA2},
        {"largest up stream", 0, 0, {{0xB1, 1280, 720}, {0xB2, 320, 180}}, 0xB1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        inst_->uiArsSwitch2 = c.pxt;
        inst_->ausDecPtType[0] = c.protocol;
        inst_->enCaptureType = MMV_CAPTURE_CAMERA;
        inst_->bTmmbrEnabled = 1;
        for (uint32_t i = 0; i < c.ups.size(); i++) {
            MmvUpSsrcSet(&inst_->astSvcUpStream[i], c.ups[i][0]);
            inst_->astSvcUpStream[i].uiWidth = c.ups[i][1];
            inst_->astSvcUpStream[i].uiHeight = c.ups[i][2];
        }
        tagMMVSVCRENDER r = Render(windows_[0], 0xD1, 77);
        ASSERT_EQ(SVCCreateDownStream(inst_.Get(), &r), 0u);
        const tagMMVDOWNSTREAM &d = Down(0);
        EXPECT_EQ(d.uiWidth, 320u);
        EXPECT_EQ(d.uiRenderAttr, 77u);
        EXPECT_EQ(d.uiFrameRate, 0u);
        EXPECT_EQ(d.bDecStart, 1u);
        EXPECT_EQ(d.bEncStart, 1u);
        EXPECT_EQ(d.bConnected, 1u);
        EXPECT_EQ(d.hRmtRender, nullptr);

        ZEV_VIDEO_SIM_DECODER dec{};
        ASSERT_EQ(ZevVideoSim_GetDecoder(d.hDecChannel, &dec), ZEV_V_OK);
        EXPECT_EQ(dec.uiRole, static_cast<uint32_t>(ZEV_V_ROLE_MEDIA));
        EXPECT_EQ(dec.stParams.uiMode, 2u);
        EXPECT_EQ(dec.stParams.uiCodecType, c.protocol == 0 ? 2000u : 2030u);
        EXPECT_EQ(dec.stParams.uiPayloadType, 96u);
        EXPECT_EQ(dec.stParams.uiWidth, 320u);
        EXPECT_EQ(dec.stParams.uiHeight, 180u);
        EXPECT_EQ(dec.stParams.uiWord10, 1u);
        EXPECT_EQ(dec.stParams.uiWord11, 1u);
        EXPECT_EQ(dec.stParams.eAntiPktLoss, 30u);
        EXPECT_EQ(dec.bPxtEnable, c.pxt);
        EXPECT_EQ(dec.stPxt.uiFrameBuildDelay, c.pxt != 0 ? 1500u : 0u);
        EXPECT_EQ(dec.stJb.uiMaxJbDepth, c.pxt != 0 ? 6000u : 2500u);
        EXPECT_EQ(dec.stChr.auiWord[0], 33u);
        EXPECT_EQ(dec.stChr.auiWord[2], 25u);
        EXPECT_EQ(dec.uiFirMethod, 1u);
        EXPECT_EQ(dec.hEncoder, d.hEncChannel);
        EXPECT_EQ(dec.bStarted, 1u);

        ZEV_VIDEO_SIM_ENCODER enc{};
        ASSERT_EQ(ZevVideoSim_GetEncoder(d.hEncChannel, &enc), ZEV_V_OK);
        EXPECT_EQ(enc.uiRole, static_cast<uint32_t>(ZEV_V_ROLE_RTCP));
        EXPECT_EQ(enc.stRtcp.uiRtcpMode, 1u);
        EXPECT_EQ(enc.stRtcp.bEnableTmmbr, 1u);
        EXPECT_EQ(enc.stSsrc.uiMediaSsrc, 0xD1u);
        EXPECT_EQ(enc.stSsrc.uiSenderSsrc, c.sender);
        EXPECT_EQ(enc.bPacketCallback, 1u);
        EXPECT_EQ(enc.bStarted, 1u);
        EXPECT_EQ(g_enChannelMode.load(), 2u);
        EXPECT_NE(inst_->ulChannelOpened & 0x8u, 0u);

        EXPECT_EQ(SVCReleaseDownStreamCoder(inst_.Get(), 0xD1), 0u);
        EXPECT_EQ(SVCReleaseDownStreamCoder(inst_.Get(), 0xD1), 1u);
        for (tagMMVUPSTREAM &up : inst_->astSvcUpStream) {
            MmvUpSsrcSet(&up, 0);
        }
        EXPECT_EQ(svtest::EngineObjects(), base_);
    }
}

TEST_F(SvcDownStreamTest, AnSsrcIsFoundPastAFreeEntryAndTheTwentyFifthFails)
{
    for (uint32_t i = 0; i < 3; i++) {
        tagMMVSVCRENDER r = Render(nullptr, 0x100 + i);
        ASSERT_EQ(SVCCreateDownStream(inst_.Get(), &r), i);
    }
    ASSERT_EQ(SVCReleaseDownStreamCoder(inst_.Get(), 0x100), 0u);
    tagMMVSVCRENDER again = Render(nullptr, 0x102);
    EXPECT_EQ(SVCCreateDownStream(inst_.Get(), &again), 2u);
    EXPECT_EQ(Down(0).uiSsrc, 0u);

    for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
        tagMMVSVCRENDER r = Render(nullptr, 0x200 + i);
        if (i < 22) {
            EXPECT_LT(SVCCreateDownStream(inst_.Get(), &r), MMV_SVC_DOWN_STREAM_NUM);
        }
    }
    VideoLogCapture log;
    tagMMVSVCRENDER extra = Render(nullptr, 0x300);
    EXPECT_EQ(SVCCreateDownStream(inst_.Get(), &extra), MMV_DOWN_STREAM_NONE);
    EXPECT_EQ(log.Count("create downstream(768) fail, no free stream!"), 1u);
    // Through the host's call: the 25th render is refused, the 24 stay.
    EXPECT_EQ(MMVAddSvcRemoteRender(inst_.Get(), &extra), 1u);
    uint32_t used = 0;
    for (const tagMMVDOWNSTREAM &d : inst_->astSvcDownStream) {
        used += d.uiSsrc != 0 ? 1 : 0;
    }
    EXPECT_EQ(used, 24u);

    const tagMMVSVCRENDER bad[] = {
        Render(nullptr, 0), {nullptr, 5, 0, 180, 0}, {nullptr, 5, 320, 0, 0}};
    for (const tagMMVSVCRENDER &b : bad) {
        EXPECT_EQ(SVCCreateDownStream(inst_.Get(), &b), MMV_DOWN_STREAM_NONE);
    }
    EXPECT_EQ(SVCCreateDownStream(nullptr, &extra), MMV_DOWN_STREAM_NONE);
}

TEST_F(SvcDownStreamTest, AFailedEngineCallLeavesTheEntryFreeAndNoObject)
{
    inst_->enCaptureType = MMV_CAPTURE_CAMERA;
    MMVSetSVCFrameCallBack(SvcFrame);
    const char *calls[] = {
        "ZEV_V_Encoder_Create",       "ZEV_V_Encoder_SetPktCallBack", "ZEV_V_Engine_SetMsgCallback",
        "ZEV_V_Decoder_Create",       "ZEV_V_DFX_SetHookCallback",    "ZEV_V_Encoder_Connect",
        "ZEV_V_Decoder_SetFirParams", "ZEV_V_Decoder_SetParams",      "ZEV_V_Encoder_SetLocalSSRC"};
    for (const char *call : calls) {
        SCOPED_TRACE(call);
        ASSERT_EQ(ZevVideoSim_FailNext(call, ZEV_V_ERR_STATE), ZEV_V_OK);
        tagMMVSVCRENDER r = Render(windows_[0], 0xE1);
        EXPECT_EQ(MMVAddSvcRemoteRender(inst_.Get(), &r), 1u);
        ZevVideoSim_FailNext(call, 0);
        for (const tagMMVDOWNSTREAM &d : inst_->astSvcDownStream) {
            EXPECT_EQ(d.uiSsrc, 0u);
            EXPECT_EQ(d.hDecChannel, nullptr);
        }
        EXPECT_EQ(svtest::EngineObjects(), base_);
    }
    // A decode protocol the engine has no codec type for.
    inst_->ausDecPtType[0] = 1;
    tagMMVSVCRENDER r = Render(windows_[0], 0xE2);
    EXPECT_EQ(SVCCreateDownStream(inst_.Get(), &r), MMV_DOWN_STREAM_NONE);
    EXPECT_EQ(Down(0).uiSsrc, 0u);
    EXPECT_EQ(svtest::EngineObjects(), base_);
    // A failed start still marks the coders started, so the release stops them.
    inst_->ausDecPtType[0] = 0;
    ASSERT_EQ(ZevVideoSim_FailNext("ZEV_V_Decoder_Start", ZEV_V_ERR_STATE), ZEV_V_OK);
    EXPECT_EQ(SVCCreateDownStream(inst_.Get(), &r), 0u);
    EXPECT_EQ(Down(0).bDecStart, 1u);
}

TEST_F(SvcDownStreamTest, RenderSetsMoveStreamsBetweenWindows)
{
    void *w1 = windows_[0];
    void *w2 = windows_[1];
    const uint32_t a = 0xA0;
    const uint32_t b = 0xB0;
    for (bool bFirst : {false, true}) {
        SCOPED_TRACE(bFirst ? "order B, A" : "order A, B");
        tagMMVSVCRENDER start[] = {Render(w1, a)};
        ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), start, 1), 0u);
        EXPECT_EQ(Shows(w1), a);
        tagMMVSVCRENDER swapped[] = {Render(w2, a), Render(w1, b)};
        if (bFirst) {
            std::swap(swapped[0], swapped[1]);
        }
        ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), swapped, 2), 0u);
        EXPECT_EQ(Shows(w1), b);
        EXPECT_EQ(Shows(w2), a);
        EXPECT_EQ(Renders(), 2u);
        EXPECT_EQ(inst_->uiDownStreamNum, 2u);
        // And back again.
        tagMMVSVCRENDER back[] = {Render(w1, a), Render(w2, b)};
        ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), back, 2), 0u);
        EXPECT_EQ(Shows(w1), a);
        EXPECT_EQ(Shows(w2), b);
        EXPECT_EQ(Renders(), 2u);
        tagMMVSVCRENDER none[1] = {};
        ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), none, 0), 0u);
        EXPECT_EQ(inst_->uiDownStreamNum, 0u);
        EXPECT_EQ(BySsrc(a), nullptr);
        EXPECT_EQ(BySsrc(b), nullptr);
        EXPECT_EQ(svtest::EngineObjects(), base_);
    }
}

TEST_F(SvcDownStreamTest, SingleRenderEdges)
{
    void *w1 = windows_[0];
    void *w2 = windows_[1];
    tagMMVSVCRENDER a = Render(w1, 0xA0);
    ASSERT_EQ(MMVAddSvcRemoteRender(inst_.Get(), &a), 0u);
    {
        VideoLogCapture log;
        EXPECT_EQ(MMVUpdateSvcRemoteRender(inst_.Get(), &a), 0u);
        EXPECT_EQ(log.Count("not change, nothing to do for ssrc(160)"), 1u);
        EXPECT_EQ(MMVAddSvcRemoteRender(inst_.Get(), &a), 0u);
        EXPECT_EQ(log.Count("render is not changed, do nothing for downstream(160)"), 1u);
    }
    // An add that names another window moves the stream there.
    tagMMVSVCRENDER moved = Render(w2, 0xA0);
    EXPECT_EQ(MMVAddSvcRemoteRender(inst_.Get(), &moved), 0u);
    EXPECT_EQ(Shows(w1), 0u);
    EXPECT_EQ(Shows(w2), 0xA0u);
    // An update to window 0 ends the render that showed the old window.
    tagMMVSVCRENDER hidden = Render(nullptr, 0xA0, 5);
    EXPECT_EQ(MMVUpdateSvcRemoteRender(inst_.Get(), &hidden), 0u);
    EXPECT_EQ(Shows(w2), 0u);
    EXPECT_EQ(Renders(), 0u);
    EXPECT_EQ(BySsrc(0xA0)->uiRenderAttr, 5u);
    // A stream whose decoder stopped goes through the add path, which starts it.
    tagMMVDOWNSTREAM &d = inst_->astSvcDownStream[0];
    ASSERT_EQ(ZEV_V_Decoder_Stop(d.hDecChannel), ZEV_V_OK);
    d.bDecStart = 0;
    tagMMVSVCRENDER shown[] = {Render(w1, 0xA0, 5)};
    EXPECT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), shown, 1), 0u);
    EXPECT_EQ(d.bDecStart, 1u);
    EXPECT_EQ(Shows(w1), 0xA0u);

    EXPECT_EQ(MMVRemoveSvcRemoteRender(inst_.Get(), 0xBAD), 1u);
    EXPECT_EQ(MMVUpdateSvcRemoteRender(inst_.Get(), &moved), 0u);
    EXPECT_EQ(MMVRemoveSvcRemoteRender(inst_.Get(), 0xA0), 0u);
    EXPECT_EQ(Shows(w2), 0u);
    tagMMVSVCRENDER unknown = Render(w1, 0xBAD);
    EXPECT_EQ(MMVUpdateSvcRemoteRender(inst_.Get(), &unknown), 1u);
    EXPECT_EQ(MMVRemoveSvcRemoteRender(nullptr, 0xA0), 1u);
    EXPECT_EQ(MMVAddSvcRemoteRender(nullptr, &a), 1u);
    EXPECT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), nullptr, 0), 1u);
    EXPECT_EQ(MMVSvcModifyOritation(inst_.Get()), 0u);
    EXPECT_EQ(MMVSvcModifyOritation(nullptr), 0u);
    EXPECT_EQ(GetRemoteRenderIndex(inst_.Get(), nullptr), -1);
    EXPECT_EQ(MMVDisableSvcRemoteRender(inst_.Get(), 3), 1u);
}

std::vector<std::array<uint32_t, 3>> g_frames;
void FrameSink(uint32_t w, uint32_t h, char *, uint32_t len)
{
    g_frames.push_back({w, h, len});
}

TEST_F(SvcDownStreamTest, FrameHooksForwardAndDataFramesLogEveryTwentieth)
{
    uint8_t pixels[6] = {};
    ZEV_V_HOOK_FRAME f{};
    f.uiWidth = 2;
    f.uiHeight = 2;
    f.pucData = pixels;
    f.uiLength = sizeof(pixels);
    g_frames.clear();
    CallbackRemoteFrame(0, 7, &f);
    EXPECT_TRUE(g_frames.empty());
    MMVSetExRenderCallBack(nullptr, FrameSink, FrameSink);
    CallbackRemoteFrame(0, 7, &f);
    CallbackRemoteFrame(0, 7, nullptr);
    g_stCBFrameCount[1].store(0);
    VideoLogCapture log;
    for (int i = 0; i < 41; i++) {
        CallbackDataFrame(0, 7, &f);
    }
    MMVSetExRenderCallBack(nullptr, nullptr, nullptr);
    EXPECT_EQ(g_frames.size(), 42u);
    EXPECT_EQ(g_frames[0], (std::array<uint32_t, 3>{2, 2, 6}));
    EXPECT_EQ(log.Count("CallbackDataFrame 2*2 "), 3u);
}

}  // namespace

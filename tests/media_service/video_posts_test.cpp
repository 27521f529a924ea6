// Video control's posted operations against the probe services: what each posts, the function
// it reaches on the video thread with which arguments and record bytes (or that it reaches
// none), what is refused before posting, and the failures the handlers log.
#include <functional>
#include <map>

#include "MediaSharedParams.h"
#include "MediaVideoParams.h"
#include "video_ctl_fixture.h"

namespace {

using ctltest::A;
using ctltest::Arg;
using ctltest::Bytes;
using ctltest::Cat;
using ctltest::kAny;
using ctltest::Pattern;
using ctltest::Posted;
using mediatest::kErr;
using svcprobe::CallRecord;
using videoctl::kHandle;
using videoctl::PostLog;
using videoctl::VideoCtlTest;

std::vector<uint8_t> H(const void *handle = kHandle)
{
    return Bytes(handle);
}

tagMMVRECT Rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    return tagMMVRECT{x, y, w, h};
}

// The capture-source record, field by field as ModifyDevice is to fill it.
tagMMVDEVICE Device(uint32_t flag, uint32_t id, uint32_t orient, const char *file, uint32_t uni)
{
    tagMMVDEVICE d;
    memset(&d, 0, sizeof(d));
    d.uiFlag = flag;
    d.uiCaptureId = id;
    d.uiVideoOrient = orient;
    strcpy(d.acFileInName, file);
    d.uiUniDeviceId = uni;
    return d;
}

// The settings the table posts, and the records they must become.
struct Inputs {
    Inputs()
    {
        params.m_Encoder.m_strCodecName = "H264";
        params.m_Decoder.m_strCodecName = "H264";
        params.m_Trans.m_LocalAddr.m_strIp = "192.0.2.1";
        params.m_Trans.m_RemoteAddr.m_strIp = "192.0.2.5";
        params.m_Trans.m_RemoteAddr.m_usRtpPort = 7000;
        params.m_LocalRender.m_hRender = reinterpret_cast<void *>(uintptr_t{0x77});
        params.m_uiKeepAliveInterval = 5;
        // The open record: everything zero but the defaults, then the parameters' Copy.
        memset(&openRec, 0, sizeof(openRec));
        for (tagMMVCODEC *c : {&openRec.stEncoder, &openRec.stDecoder}) {
            for (uint16_t &t : c->ausPtCodecType) {
                t = 2;
            }
        }
        openRec.stTrans.uiIpType = 2;
        openRec.stTrans.uiMtu = 1500;
        openRec.stTrans.bSupportNack = 1;
        for (tagMMVRENDER *r : {&openRec.stLocalRender, &openRec.stRemoteRender}) {
            r->stShowRect = Rect(0, 0, 352, 288);
            r->stSrcRect = Rect(0, 0, 352, 288);
        }
        openRec.uiVersion = 1;
        openRec.stOsdParams.auiOsdParam[3] = 2;
        params.Copy(&openRec, &params);

        record.m_strPath = "/tmp/rec";
        record.m_strName = "call.mp4";
        memset(&recordRec, 0, sizeof(recordRec));
        record.Copy(&recordRec, &record);

        // Every setting in the render's own mask; the operation's flags replace it.
        render.m_uiParamMask = 0x3F;
        render.m_hRender = reinterpret_cast<void *>(static_cast<uintptr_t>(0xABCDEF012345ULL));
        render.m_ShowRect = CMediaVideoRect(1, 2, 3, 4);
        render.m_strStartImage = "/tmp/start.bmp";
        render.m_uiDisplayType = 2;
        memset(&renderRec, 0, sizeof(renderRec));
        render.Copy(&renderRec, &render);
        renderRec.uiFlag = 0x5;

        codec.m_strCodecName = "H265";
        codec.m_uiPayloadType = 98;
        memset(&codecRec, 0, sizeof(codecRec));
        for (uint16_t &t : codecRec.ausPtCodecType) {
            t = 2;
        }
        codec.Copy(&codecRec, &codec);

        // The transport record takes 15 characters of the address.
        addr.m_strIpAddr = "2001:db8:1:2:3:4:5:6";
        addr.m_usRtpPort = 6000;
        addr.m_usRtcpPort = 6001;
        memset(&trans, 0, sizeof(trans));
        memcpy(trans.acRemoteIp, "2001:db8:1:2:3:", 15);
        trans.usRemotePort = 6000;
        trans.usRemoteRtcpPort = 6001;

        memset(&picture, 0, sizeof(picture));
        picture.hMmv = kHandle;
        picture.uiCaptureId = 1;
        picture.uiWidth = 640;
        picture.uiHeight = 480;
        strcpy(picture.acPath, "/tmp/pic.jpg");

        // The strategy's window comes second; the service's first.
        wins[0] = videoctl::Win(0x101, videoctl::kWindow, 640, 360, 7);
        wins[1] = videoctl::Win(0x102, 0x55, 320, 180, 8);
        renders[0] = videoctl::Render(videoctl::kWindow, 0x101, 640, 360, 7);
        renders[1] = videoctl::Render(0x55, 0x102, 320, 180, 8);
    }
    CMediaVideoParams params;
    tagMMVOPENPARAMS openRec;
    tagMMVSRTPPARAMS srtp = Pattern<tagMMVSRTPPARAMS>(1);
    CMediaVideoRecordParams record;
    tagMMVRECORDPARAMS recordRec;
    CMediaVideoRender render;
    tagMMVRENDER renderRec;
    CMediaVideoCodec codec;
    tagMMVCODEC codecRec;
    CIpAddr addr;
    tagMMVTRANS trans;
    tagMMVPICTUREREQ picture;
    tagMEDIA_S_SVC_WIN_INFO wins[2];
    tagMMVSVCRENDER renders[2];
    tagMEDIA_S_SVC_RESOLUTION_TABLE hostUp = videoctl::HostUpTable(2, 3);
    tagMMVSVCRESOLUTIONTABLE upTable = videoctl::ServiceUpTable(hostUp, 2, 3);
    tagMEDIA_S_SVC_TMMBR_TABLE hostTmmbr = videoctl::HostTmmbr(3);
    tagMMVSVCTMMBRTABLE tmmbr = videoctl::ServiceTmmbr(hostTmmbr, 3);
};

struct PostCase {
    const char *method;
    std::function<int(CVideo &, Inputs &)> post;
    MEDIA_PFN_POSTED handler;
    uint32_t p2, p3;
    std::optional<std::vector<uint8_t>> block;  // nullopt: no block
    const char *function;                       // reached on the video thread; null: none
    std::vector<Arg> args;
    std::map<size_t, std::vector<uint8_t>> records;  // what pointer arguments point to
};

// Posts a handler as nothing in video control does, and gives the operations' result.
std::function<int(CVideo &, Inputs &)> Direct(MEDIA_PFN_POSTED handler, uint32_t p2,
                                              std::vector<uint8_t> block)
{
    return [handler, p2, block](CVideo &, Inputs &) {
        return CVideo::VideoAsynMsgCall(handler, p2, 0, block.data(),
                                        static_cast<uint32_t>(block.size())) == 0
                   ? 0
                   : -1;
    };
}

// Every posting operation, and the handlers that nothing posts.
std::vector<PostCase> Cases(Inputs &in)
{
    using V = CVideo &;
    using I = Inputs &;
    const std::vector<uint8_t> text = {'1', '0', '.', '1', '.', '2', '.', '9', '9', 0};
    const std::vector<uint8_t> renders(reinterpret_cast<const uint8_t *>(in.renders),
                                       reinterpret_cast<const uint8_t *>(in.renders + 2));
    const std::string kPath = "/tmp/x.bmp";
    return {
        {"OpenStream",
         [](V v, I i) {
             void *h = kHandle;
             return v.OpenStream(&h, &i.params);
         },
         &CVideo::vidOpenStream,
         0,
         0,
         Cat(H(), Bytes(in.openRec)),
         "MMVOpenStream",
         {A(kHandle), kAny},
         {{1, Bytes(in.openRec)}}},
        {"Start",
         [](V v, I) { return v.Start(kHandle, 3); },
         &CVideo::vidStartChan,
         3,
         0,
         H(),
         nullptr,
         {},
         {}},
        {"Stop on the main object",
         [](V v, I) { return v.Stop(kHandle, 4); },
         &CVideo::vidStopChan,
         4,
         0,
         H(),
         nullptr,
         {},
         {}},
        {"SetSrtpSend",
         [](V v, I i) { return v.SetSrtpSend(kHandle, &i.srtp); },
         &CVideo::vidEnableSRTPSend,
         0,
         0,
         Cat(H(), Bytes(in.srtp)),
         "MMVEnableSrtpInfo",
         {A(kHandle), kAny, A(1u)},
         {{1, Bytes(in.srtp)}}},
        {"SetSrtpRecv",
         [](V v, I i) { return v.SetSrtpRecv(kHandle, &i.srtp); },
         &CVideo::vidEnableSRTPRecv,
         0,
         0,
         Cat(H(), Bytes(in.srtp)),
         "MMVEnableSrtpInfo",
         {A(kHandle), kAny, A(0u)},
         {{1, Bytes(in.srtp)}}},
        {"SetRtpSend",
         [](V v, I) { return v.SetRtpSend(kHandle); },
         &CVideo::vidDisableSRTPSend,
         0,
         0,
         H(),
         "MMVDisableSrtpSend",
         {A(kHandle)},
         {}},
        {"SetRtpRecv",
         [](V v, I) { return v.SetRtpRecv(kHandle); },
         &CVideo::vidDisableSRTPRecv,
         0,
         0,
         H(),
         "MMVDisableSrtpRecv",
         {A(kHandle)},
         {}},
        {"StartRecord",
         [](V v, I i) { return v.StartRecord(kHandle, &i.record); },
         &CVideo::vidStartRec,
         0,
         0,
         Cat(H(), Bytes(in.recordRec)),
         "MMVRecord",
         {A(kHandle), kAny},
         {{1, Bytes(in.recordRec)}}},
        {"StopRecord",
         [](V v, I) { return v.StopRecord(kHandle); },
         &CVideo::vidStopRec,
         0,
         0,
         H(),
         "MMVRecord",
         {A(kHandle), A(static_cast<tagMMVRECORDPARAMS *>(nullptr))},
         {}},
        {"PauseRecord",
         [](V v, I) { return v.PauseRecord(kHandle, 1); },
         &CVideo::vidPauseRec,
         1,
         0,
         H(),
         "MMVRecordPause",
         {A(kHandle), A(1u)},
         {}},
        {"ModifyRender",
         [](V v, I i) { return v.ModifyRender(kHandle, &i.render, 1, 0x5); },
         &CVideo::vidModifyRender,
         1,
         0,
         Cat(H(), Bytes(in.renderRec)),
         "MMVModifyRender",
         {A(kHandle), kAny, A(1u)},
         {{1, Bytes(in.renderRec)}}},
        {"ModifyDevice, screen source and path",
         [kPath](V v, I) { return v.ModifyDevice(kHandle, 7, 2, 90, kPath, 33); },
         &CVideo::vidModifyDevice,
         0,
         0,
         Cat(H(), Bytes(Device(MMV_DEVICE_DATA, 7, 0, "", 33))),
         "MMVModifyDevice",
         {A(kHandle), kAny},
         {{1, Bytes(Device(MMV_DEVICE_DATA, 7, 0, "", 33))}}},
        {"ModifyDevice, picture",
         [kPath](V v, I) { return v.ModifyDevice(kHandle, 0, 2, 90, kPath, 33); },
         &CVideo::vidModifyDevice,
         0,
         0,
         Cat(H(), Bytes(Device(MMV_DEVICE_PICTURE, 0, 0, "/tmp/x.bmp", 0))),
         "MMVModifyDevice",
         {A(kHandle), kAny},
         {{1, Bytes(Device(MMV_DEVICE_PICTURE, 0, 0, "/tmp/x.bmp", 0))}}},
        {"ModifyDevice, camera",
         [](V v, I) { return v.ModifyDevice(kHandle, 0, 2, 90, "", 33); },
         &CVideo::vidModifyDevice,
         0,
         0,
         Cat(H(), Bytes(Device(MMV_DEVICE_CAMERA, 2, 90, "", 33))),
         "MMVModifyDevice",
         {A(kHandle), kAny},
         {{1, Bytes(Device(MMV_DEVICE_CAMERA, 2, 90, "", 33))}}},
        {"ModifyCodec",
         [](V v, I i) { return v.ModifyCodec(kHandle, &i.codec, 6); },
         &CVideo::vidModifyCodec,
         6,
         0,
         Cat(H(), Bytes(in.codecRec)),
         nullptr,
         {},
         {}},
        {"SetModifyArsMaxBR",
         [](V v, I) { return v.SetModifyArsMaxBR(kHandle, 900); },
         &CVideo::vidSetModifyArsMaxBR,
         900,
         0,
         H(),
         "MMVSetModifyARSMaxBR",
         {A(kHandle), A(900u)},
         {}},
        {"SetVideoEncResizeMode",
         [](V v, I) { return v.SetVideoEncResizeMode(kHandle, 2); },
         &CVideo::vidSetVideoResizeMode,
         2,
         0,
         H(),
         nullptr,
         {},
         {}},
        {"SetCabacEnableEx",
         [](V v, I) { return v.SetCabacEnableEx(kHandle, 1); },
         &CVideo::vidSetCabacEncode,
         1,
         0,
         H(),
         nullptr,
         {},
         {}},
        {"SetFaceBeauty without a handle",
         [](V v, I) { return v.SetFaceBeauty(nullptr, 4); },
         &CVideo::vidSetFaceBeauty,
         4,
         0,
         H(nullptr),
         "MMVSetFaceBeauty",
         {A(static_cast<void *>(nullptr)), A(4u)},
         {}},
        {"RecvTmmbr",
         [](V v, I) { return v.RecvTmmbr(kHandle, 512); },
         &CVideo::vidRecvTmmbr,
         512,
         0,
         H(),
         nullptr,
         {},
         {}},
        {"SetRemoteIpAddr",
         [](V v, I i) { return v.SetRemoteIpAddr(kHandle, i.addr); },
         &CVideo::vidSetRemoteIPAddr,
         0,
         0,
         Cat(H(), Bytes(in.trans)),
         nullptr,
         {},
         {}},
        {"SetZentaAuxMTU",
         [](V v, I) { return v.SetZentaAuxMTU(kHandle, 1300); },
         &CVideo::vidSetZentaAuxMTUValue,
         1300,
         0,
         H(),
         nullptr,
         {},
         {}},
        {"TakePicture",
         [](V v, I) { return v.TakePicture(kHandle, 1, 640, 480, "/tmp/pic.jpg"); },
         &CVideo::vidTakePicture,
         0,
         0,
         Bytes(in.picture),
         nullptr,
         {},
         {}},
        {"UpdateLocalAddr",
         [](V v, I) { return v.UpdateLocalAddr(kHandle, "10.1.2.99", 9); },
         &CVideo::vidUpdateLocalAddr,
         9,
         0,
         Cat(H(), text),
         "MMVUpdateLocalAddr",
         {A(kHandle), kAny},
         {{1, text}}},
        {"EnableNetAte",
         [](V v, I) {
             v.EnableNetAte(3);
             return 0;
         },
         &CVideo::vidEnableNetAte,
         3,
         0,
         std::nullopt,
         "MMVEnableNetAte",
         {A(3)},
         {}},
        {"UpdateLogParams",
         [](V v, I) {
             v.UpdateLogParams(2, 1024);
             return 0;
         },
         &CVideo::vidUpdateLogParams,
         2,
         1024,
         std::nullopt,
         "MMVUpdateLogParams",
         {A(2u), A(1024u)},
         {}},
        {"UpdateZevLogParams",
         [](V v, I) {
             v.UpdateZevLogParams(3, 2048);
             return 0;
         },
         &CVideo::vidUpdateZevLogParams,
         3,
         2048,
         std::nullopt,
         "MMVUpdateZevLogParams",
         {A(3u), A(2048u)},
         {}},
        {"SetAllSvcRenders",
         [](V v, I i) { return v.SetAllSvcRenders(kHandle, i.wins, 2); },
         &CVideo::vidSetAllSvcRender,
         2,
         0,
         Cat(H(), renders),
         "MMVSetAllSvcRemoteRenders",
         {A(kHandle), kAny, A(2u)},
         {{1, renders}}},
        {"UpdateSvcUpStream",
         [](V v, I i) { return v.UpdateSvcUpStream(kHandle, &i.hostUp); },
         &CVideo::vidUpdateSvcUpStream,
         0,
         0,
         Cat(H(), Bytes(in.upTable)),
         "MMVUpdateSvcUpStream",
         {A(kHandle), kAny},
         {{1, Bytes(in.upTable)}}},
        // The service's function takes no value: parameter 2 goes no further.
        {"UpdateSvcBitRate",
         [](V v, I i) { return v.UpdateSvcBitRate(kHandle, &i.hostTmmbr, 1); },
         &CVideo::vidUpdateSvcBitRate,
         1,
         0,
         Cat(H(), Bytes(in.tmmbr)),
         "MMVUpdateSvcBitRate",
         {A(kHandle), kAny},
         {{1, Bytes(in.tmmbr)}}},
        {"SvcDownStreamTmmbrSendReq",
         [](V v, I i) { return v.SvcDownStreamTmmbrSendReq(kHandle, &i.hostTmmbr); },
         &CVideo::vidSendSvcDownTmmbr,
         0,
         0,
         Cat(H(), Bytes(in.tmmbr)),
         "MMVSvcSendDownStreamTmmbr",
         {A(kHandle), kAny},
         {{1, Bytes(in.tmmbr)}}},
        {"SetTmmbr",
         [](V v, I) { return v.SetTmmbr(kHandle, 100); },
         &CVideo::vidSetTmmbr,
         100,
         0,
         H(),
         nullptr,
         {},
         {}},
        {"AddSvcRender",
         [](V v, I i) { return v.AddSvcRender(kHandle, &i.wins[0]); },
         &CVideo::vidAddSvcRender,
         0,
         0,
         Cat(H(), Bytes(in.renders[0])),
         nullptr,
         {},
         {}},
        {"UpdateSvcRender",
         [](V v, I i) { return v.UpdateSvcRender(kHandle, &i.wins[1]); },
         &CVideo::vidUpdateSvcRender,
         0,
         0,
         Cat(H(), Bytes(in.renders[1])),
         nullptr,
         {},
         {}},
        {"vidOpenChan",
         Direct(&CVideo::vidOpenChan, 0, H()),
         &CVideo::vidOpenChan,
         0,
         0,
         H(),
         nullptr,
         {},
         {}},
        {"vidSendKeyFrame",
         Direct(&CVideo::vidSendKeyFrame, 0, H()),
         &CVideo::vidSendKeyFrame,
         0,
         0,
         H(),
         nullptr,
         {},
         {}},
        {"vidControlModule",
         Direct(&CVideo::vidControlModule, 0, H()),
         &CVideo::vidControlModule,
         0,
         0,
         H(),
         nullptr,
         {},
         {}},
        {"vidUpdateChanParams",
         Direct(&CVideo::vidUpdateChanParams, 0, H()),
         &CVideo::vidUpdateChanParams,
         0,
         0,
         H(),
         nullptr,
         {},
         {}},
        {"vidRemoveSvcRender",
         Direct(&CVideo::vidRemoveSvcRender, 0, H()),
         &CVideo::vidRemoveSvcRender,
         0,
         0,
         H(),
         nullptr,
         {},
         {}},
    };
}

class VideoPostsTest : public VideoCtlTest {};

TEST_F(VideoPostsTest, EachOperationReachesItsFunctionOnTheVideoThread)
{
    Inputs in;
    for (const PostCase &c : Cases(in)) {
        SCOPED_TRACE(c.method);
        svcprobe::Reset();
        PostLog::Get().Clear();
        for (const auto &r : c.records) {
            svcprobe::CopyRecord(c.function, r.first, r.second.size());
        }
        ASSERT_EQ(c.post(*Main(), in), 0);
        std::vector<Posted> posts = PostLog::Get().Posts();
        ASSERT_EQ(posts.size(), 1u);
        ctltest::ExpectPosted(c, posts[0], MEDIA_MSG_ASYN_VIDEO, MEDIA_MSG_SUBID_VIDEO);
        ASSERT_TRUE(DrainVideo());
        std::vector<CallRecord> calls = svcprobe::Calls();
        ASSERT_EQ(calls.size(), c.function == nullptr ? 0u : 1u);
        if (c.function != nullptr) {
            ctltest::ExpectReached(c, calls[0], videoTid_);
        }
    }
}

// Without the hook nothing is posted, and every operation that has a result fails.
TEST_F(VideoPostsTest, AnOperationThatCannotPostFails)
{
    CVideo::SetVideoITMSGCallback(nullptr);
    Inputs in;
    mediatest::LogCapture log;
    size_t n = 0;
    for (const PostCase &c : Cases(in)) {
        bool hasResult = c.block.has_value();
        EXPECT_EQ(c.post(*Main(), in), hasResult ? -1 : 0) << c.method;
        ++n;
    }
    EXPECT_EQ(log.With("g_pfnVideoSendMsgToSelfCallBack is NULL").size(), n);
    EXPECT_TRUE(PostLog::Get().Posts().empty());
    EXPECT_TRUE(svcprobe::Calls().empty());
}

// Null handles where the operation checks them, null records, and texts that would reach the
// service cut or emptied (or be read past) are refused before posting.
TEST_F(VideoPostsTest, ArgumentsThatWouldNotArriveWholeAreRefused)
{
    Inputs in;
    CVideo &v = *Main();
    const std::string k39(39, '7');
    const std::string k40(40, '7');
    const std::string k45(45, '7');
    const std::string k255(255, 'p');
    const std::string k256(256, 'p');
    struct Row {
        const char *what;
        std::function<int()> call;
        bool posted;
        size_t blockLen;  // of a post
    } const rows[] = {
        {"address 39", [&] { return v.UpdateLocalAddr(kHandle, k39.c_str(), 39); }, true,
         sizeof(void *) + 40},
        {"address 4 of 8", [&] { return v.UpdateLocalAddr(kHandle, "10.0.0.1", 4); }, true,
         sizeof(void *) + 5},
        {"address 0", [&] { return v.UpdateLocalAddr(kHandle, "", 0); }, true, sizeof(void *) + 1},
        {"address 40", [&] { return v.UpdateLocalAddr(kHandle, k40.c_str(), 40); }, false, 0},
        {"address 45", [&] { return v.UpdateLocalAddr(kHandle, k45.c_str(), 45); }, false, 0},
        {"address one past", [&] { return v.UpdateLocalAddr(kHandle, "10.0.0.1", 9); }, false, 0},
        {"address -1", [&] { return v.UpdateLocalAddr(kHandle, "10.0.0.1", -1); }, false, 0},
        {"no address", [&] { return v.UpdateLocalAddr(kHandle, nullptr, 0); }, false, 0},
        {"picture path 255", [&] { return v.ModifyDevice(kHandle, 0, 0, 0, k255, 0); }, true,
         sizeof(void *) + sizeof(tagMMVDEVICE)},
        {"picture path 256", [&] { return v.ModifyDevice(kHandle, 0, 0, 0, k256, 0); }, false, 0},
        {"screen with path 256", [&] { return v.ModifyDevice(kHandle, 1, 0, 0, k256, 0); }, true,
         sizeof(void *) + sizeof(tagMMVDEVICE)},
        {"ModifyDevice null", [&] { return v.ModifyDevice(nullptr, 0, 0, 0, "", 0); }, false, 0},
        {"ModifyRender null", [&] { return v.ModifyRender(nullptr, &in.render, 1, 1); }, false, 0},
        {"ModifyRender no render", [&] { return v.ModifyRender(kHandle, nullptr, 1, 1); }, false,
         0},
        {"ModifyCodec null", [&] { return v.ModifyCodec(nullptr, &in.codec, 0); }, false, 0},
        {"ModifyCodec no codec", [&] { return v.ModifyCodec(kHandle, nullptr, 0); }, false, 0},
        {"SetModifyArsMaxBR null", [&] { return v.SetModifyArsMaxBR(nullptr, 1); }, false, 0},
        {"SetVideoEncResizeMode null", [&] { return v.SetVideoEncResizeMode(nullptr, 1); }, false,
         0},
        {"SetCabacEnableEx null", [&] { return v.SetCabacEnableEx(nullptr, 1); }, false, 0},
        {"RecvTmmbr null", [&] { return v.RecvTmmbr(nullptr, 1); }, false, 0},
        {"SetZentaAuxMTU null", [&] { return v.SetZentaAuxMTU(nullptr, 1); }, false, 0},
        {"SetSrtpSend no record", [&] { return v.SetSrtpSend(kHandle, nullptr); }, false, 0},
        {"StartRecord no record", [&] { return v.StartRecord(kHandle, nullptr); }, false, 0},
        {"OpenStream no parameters",
         [&] {
             void *h = kHandle;
             return v.OpenStream(&h, nullptr);
         },
         false, 0},
        {"OpenStream null",
         [&] {
             void *h = nullptr;
             return v.OpenStream(&h, &in.params);
         },
         false, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        PostLog::Get().Clear();
        EXPECT_EQ(r.call(), r.posted ? 0 : -1);
        std::vector<Posted> posts = PostLog::Get().Posts();
        ASSERT_EQ(posts.size(), r.posted ? 1u : 0u);
        if (r.posted) {
            EXPECT_EQ(posts[0].block.size(), r.blockLen);
        }
    }
    // What was posted reaches the service whole.
    svcprobe::CopyRecord("MMVModifyDevice", 1);
    ASSERT_EQ(v.ModifyDevice(kHandle, 0, 0, 0, k255, 0), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVModifyDevice", 3));
    EXPECT_EQ(svcprobe::CallsOf("MMVModifyDevice").back().Copy<tagMMVDEVICE>(1).acFileInName, k255);
    svcprobe::CopyRecord("MMVUpdateLocalAddr", 1);
    ASSERT_EQ(v.UpdateLocalAddr(kHandle, k39.c_str(), 39), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVUpdateLocalAddr", 4));
    std::vector<uint8_t> text = svcprobe::CallsOf("MMVUpdateLocalAddr").back().copies.at(1);
    EXPECT_EQ(std::string(text.begin(), text.end() - 1), k39);
}

// A failing service function is logged on the video thread under its name, the stream close
// under its own text; the caller got 0 long before.
TEST_F(VideoPostsTest, ServiceFailuresAreLoggedOnTheVideoThread)
{
    Inputs in;
    svcprobe::SetResult("MMVSetFaceBeauty", 3);
    svcprobe::SetResult("MMVModifyRender", 4);
    svcprobe::SetResult("MMVCloseStream", 5);
    mediatest::LogCapture log;
    EXPECT_EQ(Main()->SetFaceBeauty(kHandle, 1), 0);
    EXPECT_EQ(Main()->ModifyRender(kHandle, &in.render, 1, 1), 0);
    void *h = kHandle;
    EXPECT_EQ(Main()->CloseStream(&h), 0);
    ASSERT_TRUE(DrainVideo());
    EXPECT_TRUE(log.Once("MMVSetFaceBeauty return failed.[3].", kErr)) << log.Dump();
    EXPECT_TRUE(log.Once("MMVModifyRender return failed.[4].", kErr));
    EXPECT_TRUE(log.Once("MMVCloseWithSwitch Error, mmvRet: 5", kErr));
}

}  // namespace

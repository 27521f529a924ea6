// The merges of the request objects into a session's parameters: CSetAudioCaps and
// CSetVideoCaps (both modes) as tables of requests against one prepared target, with the
// masks, the packed option words and the log lines they leave; the preview's and the second
// video's merges; null targets.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "media_log_capture.h"

namespace {

// ---- Audio ---------------------------------------------------------------------------------

// The device option word as audio control packs the four options: the ALT value from bit 20,
// the noise-reduction mode from bit 8, 0x80 and 0x10001 always, 0x4 echo cancellation, 0x8
// noise reduction, 0x40 gain control.
uint32_t PackOption(int32_t anc, int32_t aec, int32_t agc, int32_t alt)
{
    return static_cast<uint32_t>(alt) << 20 | static_cast<uint32_t>(anc) << 8 | 0x80 | 0x10001 |
           (aec != 0 ? 0x4 : 0) | (anc != 0 ? 0x8 : 0) | (agc != 0 ? 0x40 : 0);
}

// The mute word: 0x1 microphone, 0x10000 speaker.
uint32_t PackMute(uint32_t dvi, uint32_t dvo)
{
    return (dvi != 0 ? 0x1 : 0) | (dvo != 0 ? 0x10000 : 0);
}

// What a merge may change in the audio parameters.
struct AudioView {
    uint32_t devMask, inId, outId, option;
    std::string playFile;
    int32_t anc, aec, agc, alt;
    uint32_t volMask, inGain, outGain, dvi, dvo, muteParam, muteOption, encVad, decVad;
    uint32_t transReserved;

    std::string Text() const
    {
        char buf[512];
        snprintf(buf, sizeof(buf),
                 "devMask=0x%x in=%u out=%u option=0x%x file=%s options=%d,%d,%d,%d "
                 "volMask=0x%x gains=%u,%u dvi=%u dvo=%u muteParam=%u muteOption=0x%x "
                 "vad=%u,%u transReserved=%u",
                 devMask, inId, outId, option, playFile.c_str(), anc, aec, agc, alt, volMask,
                 inGain, outGain, dvi, dvo, muteParam, muteOption, encVad, decVad, transReserved);
        return buf;
    }
};

AudioView ViewOf(const CMediaAudioParams &p)
{
    const CMediaAudioDevice &d = p.m_Device;
    const CMediaAudioVolume &v = p.m_Volume;
    return {d.m_uiDeviceMask,
            d.m_uiInDeviceId,
            d.m_uiOutDeviceId,
            d.m_uiOption,
            d.m_strPlayFile,
            d.m_Option.m_iOptionAnc,
            d.m_Option.m_iOptionAec,
            d.m_Option.m_iOptionAgc,
            d.m_Option.m_iOptionAlt,
            v.m_uiVolumeMask,
            v.m_usInGain,
            v.m_usOutGain,
            v.m_MuteOption.m_uiDvi,
            v.m_MuteOption.m_uiDvo,
            v.m_MuteOption.m_uiMuteParam,
            v.m_uiMuteOption,
            p.m_Encoder.m_bVad,
            p.m_Decoder.m_bVad,
            p.m_Trans.m_uiReserved};
}

// The target every row starts from: both masks full, microphone and file bits both set,
// options {1, 0, 1, 3}, the microphone muted.
void PrepareAudio(CMediaAudioParams &p)
{
    p.m_Device.m_uiDeviceMask = 0xFFFFFFFF;
    p.m_Device.m_uiInDeviceId = 7;
    p.m_Device.m_uiOutDeviceId = 8;
    p.m_Device.m_strPlayFile = "old.pcm";
    p.m_Device.m_Option.m_iOptionAnc = 1;
    p.m_Device.m_Option.m_iOptionAec = 0;
    p.m_Device.m_Option.m_iOptionAgc = 1;
    p.m_Device.m_Option.m_iOptionAlt = 3;
    p.m_Device.m_uiOption = 0x10003;
    p.m_Volume.m_uiVolumeMask = 0xFFFFFFFF;
    p.m_Volume.m_usInGain = 11;
    p.m_Volume.m_usOutGain = 12;
    p.m_Volume.m_MuteOption.m_uiDvi = 1;
    p.m_Volume.m_MuteOption.m_uiDvo = 0;
    p.m_Volume.m_MuteOption.m_uiMuteParam = 3;
    p.m_Volume.m_uiMuteOption = 0x1;
    p.m_Encoder.m_bVad = 1;
    p.m_Decoder.m_bVad = 1;
    p.m_Trans.m_uiReserved = 9;
}

struct AudioRow {
    const char *name;
    void (*request)(CSetAudioCaps &);
    void (*expect)(AudioView &);  // from the prepared target, both masks and the transport
                                  // word cleared
};

const AudioRow kAudioRows[] = {
    {"a default request clears the masks and the transport word only", [](CSetAudioCaps &) {},
     [](AudioView &) {}},
    {"capture 2 with a file name: the index, not the file",
     [](CSetAudioCaps &r) {
         r.m_iCaptureIndex = 2;
         r.m_strInFileName = "mic.wav";
     },
     [](AudioView &v) {
         v.devMask = 0x1;
         v.inId = 2;
         v.option = 0x10001;  // options all -1: only the capture bits change
     }},
    {"a file in place of the microphone", [](CSetAudioCaps &r) { r.m_strInFileName = "in.wav"; },
     [](AudioView &v) {
         v.devMask = 0x2;
         v.playFile = "in.wav";
         v.option = 0x10002;
     }},
    {"indexes cut to 16 bits",
     [](CSetAudioCaps &r) {
         r.m_iCaptureIndex = 0x10005;
         r.m_iPlaybackIndex = 0x20004;
     },
     [](AudioView &v) {
         v.devMask = 0x1001;
         v.inId = 5;
         v.outId = 4;
         v.option = 0x10001;
     }},
    {"options given are taken, the others kept, the word packed again",
     [](CSetAudioCaps &r) {
         r.m_iOptionAnc = 2;
         r.m_iOptionAec = 1;
         r.m_iOptionAlt = 0;
     },
     [](AudioView &v) {
         v.devMask = 0x80000000;
         v.anc = 2;
         v.aec = 1;
         v.alt = 0;
         v.option = PackOption(2, 1, 1, 0);
     }},
    {"a file with options: the packed word replaces the capture bits",
     [](CSetAudioCaps &r) {
         r.m_strInFileName = "in.wav";
         r.m_iOptionAgc = 0;
     },
     [](AudioView &v) {
         v.devMask = 0x80000002;
         v.playFile = "in.wav";
         v.agc = 0;
         v.option = PackOption(1, 0, 0, 3);
     }},
    {"gains",
     [](CSetAudioCaps &r) {
         r.m_iInGain = 20;
         r.m_iOutGain = 0;
     },
     [](AudioView &v) {
         v.volMask = 0x2002;
         v.inGain = 20;
         v.outGain = 0;
     }},
    {"VAD flag with the VAD-set flag",
     [](CSetAudioCaps &r) {
         r.m_bVadSet = 1;
         r.m_bVadFlag = 0;
     },
     [](AudioView &v) {
         v.volMask = 0x4000000;
         v.encVad = 0;
         v.decVad = 0;
     }},
    {"VAD flag without the VAD-set flag", [](CSetAudioCaps &r) { r.m_bVadFlag = 0; },
     [](AudioView &) {}},
    {"Dvi 0 with Dv mask 1",
     [](CSetAudioCaps &r) {
         r.m_iDvi = 0;
         r.m_uiDvMask = 1;
     },
     [](AudioView &v) {
         v.volMask = 0x80000000;
         v.dvi = 0;
         v.muteParam = 1;
         v.muteOption = PackMute(0, 0);
     }},
    {"Dvo 5 with Dv mask 2",
     [](CSetAudioCaps &r) {
         r.m_iDvo = 5;
         r.m_uiDvMask = 2;
     },
     [](AudioView &v) {
         v.volMask = 0x80000000;
         v.dvo = 1;
         v.muteParam = 2;
         v.muteOption = PackMute(1, 1);
     }},
};

TEST(RequestMerge, SetAudioCaps)
{
    for (const AudioRow &row : kAudioRows) {
        CMediaAudioParams target;
        PrepareAudio(target);
        AudioView expected = ViewOf(target);
        expected.devMask = 0;
        expected.volMask = 0;
        expected.transReserved = 0;
        row.expect(expected);

        CSetAudioCaps req;
        row.request(req);
        CMediaAudioParams *pTarget = &target;
        req.SetParams(&pTarget);
        EXPECT_EQ(ViewOf(target).Text(), expected.Text()) << row.name;
    }
}

// ---- Video ---------------------------------------------------------------------------------

void *Handle(uintptr_t value)
{
    return reinterpret_cast<void *>(value);
}

std::string RenderText(const CMediaVideoRender &r)
{
    char buf[256];
    snprintf(buf, sizeof(buf), "mask=0x%x win=%lx display=%u orient=%u mirror=%u rotate=%u img=%s",
             r.m_uiParamMask, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(r.m_hRender)),
             r.m_uiDisplayType, r.m_uiOrientation, r.m_uiMirrorType, r.m_uiRotateType,
             r.m_strStartImage.c_str());
    return buf;
}

// What a merge may change in the video parameters, one line per part.
std::string VideoText(const CMediaVideoParams &p)
{
    const CMediaVideoDevice &d = p.m_Device;
    char buf[512];
    snprintf(buf, sizeof(buf), "device flag=0x%x id=%u uni=%u orient=%u file=%s camera=%s/%s\n",
             d.m_uiFlag, d.m_uiCaptureId, d.m_uiUniDeviceID, d.m_uiVideoOrient,
             d.m_strFileInName.c_str(), d.m_strCameraName.c_str(), d.m_strCameraId.c_str());
    std::string text = buf;
    text += "local " + RenderText(p.m_LocalRender) + "\n";
    text += "remote " + RenderText(p.m_RemoteRender) + "\nssrc";
    for (const tagMediaSsrcRender &s : p.m_astSsrcRender) {
        text += " " + std::to_string(s.uiSsrc) + ":" + std::to_string(s.ulRender);
    }
    const tagMMVOSDPARAMS &o = p.m_stOsdParams;
    snprintf(buf, sizeof(buf), "\nosd %.*s enable=%u set=%u param0=%u", 32, o.acOsdString,
             o.bEnable, o.uiOsdSet, o.auiOsdParam[0]);
    return text + buf;
}

void FillRender(CMediaVideoRender &r, uintptr_t window, uint32_t value, const char *image)
{
    r.m_uiParamMask = 0x3F;
    r.m_hRender = Handle(window);
    r.m_uiDisplayType = r.m_uiOrientation = r.m_uiMirrorType = r.m_uiRotateType = value;
    r.m_strStartImage = image;
}

// The target every row starts from: a picture device with a camera name, both renders set,
// every SSRC render set, an on-screen text.
void PrepareVideo(CMediaVideoParams &p)
{
    p.m_Device.m_uiFlag = 0xC;
    p.m_Device.m_uiCaptureId = 9;
    p.m_Device.m_uiUniDeviceID = 99;
    p.m_Device.m_uiVideoOrient = 270;
    p.m_Device.m_strFileInName = "old.yuv";
    p.m_Device.m_strCameraName = "oldcam";
    p.m_Device.m_strCameraId = "old0";
    FillRender(p.m_LocalRender, 0x100, 1, "old-local.bmp");
    FillRender(p.m_RemoteRender, 0x200, 2, "old-remote.bmp");
    for (uint32_t i = 0; i < 7; ++i) {
        p.m_astSsrcRender[i] = {1000 + i, 0x300 + i};
    }
    snprintf(p.m_stOsdParams.acOsdString, sizeof(p.m_stOsdParams.acOsdString), "old");
    p.m_stOsdParams.bEnable = 1;
    p.m_stOsdParams.uiOsdSet = 1;
}

struct VideoRow {
    const char *name;
    unsigned int bConfigDeviceOnly;
    void (*request)(CSetVideoCaps &);
    void (*expect)(CMediaVideoParams &);  // on the prepared target
    std::vector<const char *> logs;       // each logged once
    std::vector<const char *> silent;     // none logged
};

// A full merge without a render part clears both render masks, the rest of the renders kept.
void RenderMasksCleared(CMediaVideoParams &p)
{
    p.m_LocalRender.m_uiParamMask = 0;
    p.m_RemoteRender.m_uiParamMask = 0;
}

void CameraTaken(CMediaVideoParams &p, uint32_t id, uint32_t uni)
{
    p.m_Device.m_uiCaptureId = id;
    p.m_Device.m_uiUniDeviceID = uni;
    p.m_Device.m_uiFlag = (0xC & ~0x4u) | 0x1;
    p.m_Device.m_strFileInName.clear();
}

const VideoRow kVideoRows[] = {
    {"data source: flag and capture function only",
     0,
     [](CSetVideoCaps &r) {
         r.m_Params.m_Device.m_uiFlag = 16;
         r.m_Params.m_Device.m_uiCaptureId = 0x1234;
         r.m_iCaptureIndex = 3;
         r.m_strPicFile = "pic.yuv";
     },
     [](CMediaVideoParams &p) {
         p.m_Device.m_uiFlag = 16;
         p.m_Device.m_uiCaptureId = 0x1234;
         RenderMasksCleared(p);
     },
     {},
     {"Set Use DeviceID"}},
    {"camera index 0",
     0,
     [](CSetVideoCaps &r) {
         r.m_iCaptureIndex = 0;
         r.m_uiUniDeviceID = 5;
         r.m_uiCaptureRotation = 90;
         r.m_strPicFile = "pic.yuv";
     },
     [](CMediaVideoParams &p) {
         CameraTaken(p, 0, 5);
         RenderMasksCleared(p);
     },
     {"Set Use DeviceID: 0, m_uiUniDeviceID:5"},
     {"Rotation", "cameraName"}},
    {"rotation with mask 0x20",
     0,
     [](CSetVideoCaps &r) {
         r.m_iCaptureIndex = 1;
         r.m_Params.m_Device.m_uiCaptureId = 1;
         r.m_Params.m_Device.m_uiParamMask = 0x20;
         r.m_uiCaptureRotation = 90;
     },
     [](CMediaVideoParams &p) {
         CameraTaken(p, 1, 0);
         p.m_Device.m_uiVideoOrient = 90;
         RenderMasksCleared(p);
     },
     {"Set Use DeviceID: 1, m_uiUniDeviceID:0", "Set LargeView Capture Rotation,new:90, old:270"},
     {"bConfigDeviceOnly"}},
    {"camera by name",
     0,
     [](CSetVideoCaps &r) {
         r.m_Params.m_Device.m_uiCaptureId = 2;
         r.m_strCameraName = "front";
         r.m_strCameraId = "cam0";
     },
     [](CMediaVideoParams &p) {
         CameraTaken(p, 2, 0);
         p.m_Device.m_strCameraName = "front";
         p.m_Device.m_strCameraId = "cam0";
         RenderMasksCleared(p);
     },
     {"Set Use DeviceID: 2, m_uiUniDeviceID:0", "cameraName:front, cameraId:cam0"},
     {}},
    {"picture file",
     0,
     [](CSetVideoCaps &r) { r.m_strPicFile = "pic.yuv"; },
     [](CMediaVideoParams &p) {
         p.m_Device.m_uiFlag = 0xC;
         p.m_Device.m_strFileInName = "pic.yuv";
         RenderMasksCleared(p);
     },
     {},
     {"Set Use DeviceID"}},
    {"nothing given: device kept, local mask copied though 0",
     0,
     [](CSetVideoCaps &) {},
     RenderMasksCleared,
     {},
     {"display", "ssrc", "OSD"}},
    {"every local render bit",
     0,
     [](CSetVideoCaps &r) {
         CMediaVideoRender &l = r.m_Params.m_LocalRender;
         l.m_uiParamMask = 0x3F;
         l.m_hRender = Handle(0x900);
         l.m_uiDisplayType = 2;
         l.m_uiOrientation = 3;
         l.m_uiMirrorType = 4;
         l.m_uiRotateType = 5;
         l.m_strStartImage = "start.bmp";
     },
     [](CMediaVideoParams &p) {
         CMediaVideoRender &l = p.m_LocalRender;
         l.m_hRender = Handle(0x900);
         l.m_uiDisplayType = 2;
         l.m_uiOrientation = 3;
         l.m_uiMirrorType = 4;
         l.m_uiRotateType = 5;
         l.m_strStartImage = "start.bmp";
         p.m_RemoteRender.m_uiParamMask = 0;
     },
     {"local display:2", "local render oritation:3", "local mirror:4", "local rotate:5"},
     {"remote"}},
    {"one local render bit at a time",
     0,
     [](CSetVideoCaps &r) {
         r.m_Params.m_LocalRender.m_uiParamMask = 0x20;
         r.m_Params.m_LocalRender.m_uiOrientation = 7;
         r.m_Params.m_LocalRender.m_uiDisplayType = 8;
     },
     [](CMediaVideoParams &p) {
         p.m_LocalRender.m_uiParamMask = 0x20;
         p.m_LocalRender.m_uiOrientation = 7;
         p.m_RemoteRender.m_uiParamMask = 0;
     },
     {"local render oritation:7"},
     {"display"}},
    {"remote render bits",
     0,
     [](CSetVideoCaps &r) {
         CMediaVideoRender &m = r.m_Params.m_RemoteRender;
         m.m_uiParamMask = 0x0E;
         m.m_uiDisplayType = 6;
         m.m_uiMirrorType = 7;
         m.m_uiRotateType = 8;
         m.m_uiOrientation = 9;
     },
     [](CMediaVideoParams &p) {
         CMediaVideoRender &m = p.m_RemoteRender;
         m.m_uiParamMask = 0x0E;
         m.m_uiDisplayType = 6;
         m.m_uiMirrorType = 7;
         m.m_uiRotateType = 8;
         p.m_LocalRender.m_uiParamMask = 0;
     },
     {"remote display:6", "remote mirror:7", "remote rotate:8"},
     {"remote render oritation"}},
    {"SSRC renders: entries with render 0 skipped",
     0,
     [](CSetVideoCaps &r) {
         r.m_Params.m_astSsrcRender[0] = {500, 0x40};
         r.m_Params.m_astSsrcRender[1] = {501, 0};
         r.m_Params.m_astSsrcRender[6] = {506, 0x46};
     },
     [](CMediaVideoParams &p) {
         p.m_astSsrcRender[0] = {500, 0x40};
         p.m_astSsrcRender[6] = {506, 0x46};
         RenderMasksCleared(p);
     },
     {"(ssrc:500, render:64,index:0)", "(ssrc:506, render:70,index:6)"},
     {"ssrc:501"}},
    {"on-screen text without uiOsdSet",
     0,
     [](CSetVideoCaps &r) {
         snprintf(r.m_Params.m_stOsdParams.acOsdString, 32, "new");
         r.m_Params.m_stOsdParams.bEnable = 1;
     },
     RenderMasksCleared,
     {},
     {"OSD"}},
    {"on-screen text with uiOsdSet, a full field",
     0,
     [](CSetVideoCaps &r) {
         memset(r.m_Params.m_stOsdParams.acOsdString, 'T', 32);
         r.m_Params.m_stOsdParams.bEnable = 0;
         r.m_Params.m_stOsdParams.auiOsdParam[0] = 77;
         r.m_Params.m_stOsdParams.uiOsdSet = 2;
     },
     [](CMediaVideoParams &p) {
         memset(p.m_stOsdParams.acOsdString, 'T', 32);
         p.m_stOsdParams.bEnable = 0;
         p.m_stOsdParams.auiOsdParam[0] = 77;
         p.m_stOsdParams.uiOsdSet = 2;
         RenderMasksCleared(p);
     },
     {"set OSD param, acOsdString:TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT, bEnable:0"},
     {}},
    {"device only: camera, rotation, nothing else",
     1,
     [](CSetVideoCaps &r) {
         r.m_iCaptureIndex = 2;
         r.m_Params.m_Device.m_uiCaptureId = 2;
         r.m_Params.m_Device.m_uiParamMask = 0x20;
         r.m_uiUniDeviceID = 7;
         r.m_uiCaptureRotation = 180;
         r.m_strCameraName = "front";
         r.m_Params.m_LocalRender.m_uiParamMask = 0x2;
         r.m_Params.m_astSsrcRender[0] = {500, 0x40};
     },
     [](CMediaVideoParams &p) {
         CameraTaken(p, 2, 7);
         p.m_Device.m_uiVideoOrient = 180;
     },
     {"bConfigDeviceOnly Set Use DeviceID: 2, m_uiUniDeviceID:7, Set LargeView Capture "
      "Rotation,new:180, old:270"},
     {"cameraName", "display"}},
    {"device only: rotation not given",
     1,
     [](CSetVideoCaps &r) {
         r.m_iCaptureIndex = 0;
         r.m_uiCaptureRotation = 180;
     },
     [](CMediaVideoParams &p) { CameraTaken(p, 0, 0); },
     {"bConfigDeviceOnly Set Use DeviceID: 0, m_uiUniDeviceID:0, Set LargeView Capture "
      "Rotation,new:180, old:270"},
     {}},
    {"device only: a data source changes nothing",
     1,
     [](CSetVideoCaps &r) {
         r.m_Params.m_Device.m_uiFlag = 16;
         r.m_iCaptureIndex = 1;
     },
     [](CMediaVideoParams &) {},
     {},
     {"DeviceID"}},
    {"device only: no camera index changes nothing",
     1,
     [](CSetVideoCaps &r) {
         r.m_strCameraName = "front";
         r.m_strPicFile = "pic.yuv";
     },
     [](CMediaVideoParams &) {},
     {},
     {"DeviceID"}},
};

TEST(RequestMerge, SetVideoCaps)
{
    for (const VideoRow &row : kVideoRows) {
        CMediaVideoParams target;
        PrepareVideo(target);
        CMediaVideoParams expected;
        PrepareVideo(expected);
        row.expect(expected);

        CSetVideoCaps req;
        row.request(req);
        CMediaVideoParams *pTarget = &target;
        mediatest::LogCapture logs;
        req.SetParams(&pTarget, row.bConfigDeviceOnly);
        EXPECT_EQ(VideoText(target), VideoText(expected)) << row.name;
        for (const char *line : row.logs) {
            EXPECT_TRUE(logs.Once(line, mediatest::kInf)) << row.name;
        }
        for (const char *part : row.silent) {
            EXPECT_TRUE(logs.With(part).empty()) << row.name << ": " << part << logs.Dump();
        }
    }
}

// The preview merges its device (a camera by default, index 0) and its local render only.
TEST(RequestMerge, StartVideoPreview)
{
    CMediaVideoParams target;
    PrepareVideo(target);
    CMediaVideoParams expected;
    PrepareVideo(expected);

    CStartVideoPreview camera;
    camera.m_Params.m_Device.m_uiUniDeviceID = 4;
    camera.m_Params.m_LocalRender.m_uiParamMask = 0x2;
    camera.m_Params.m_LocalRender.m_uiDisplayType = 3;
    camera.m_Params.m_RemoteRender.m_uiParamMask = 0x2;
    CMediaVideoParams *pTarget = &target;
    camera.SetParams(&pTarget);
    CameraTaken(expected, 0, 4);
    expected.m_LocalRender.m_uiParamMask = 0x2;
    expected.m_LocalRender.m_uiDisplayType = 3;
    EXPECT_EQ(VideoText(target), VideoText(expected));

    CStartVideoPreview picture;
    picture.m_iCaptureIndex = -1;
    picture.m_strPicFile = "pic.yuv";
    picture.SetParams(&pTarget);
    expected.m_Device.m_uiFlag = 0xC;  // camera bit off, picture bit on
    expected.m_Device.m_strFileInName = "pic.yuv";
    expected.m_LocalRender.m_uiParamMask = 0;
    EXPECT_EQ(VideoText(target), VideoText(expected));
}

// The second video's request merges as the video request does in full.
TEST(RequestMerge, SetDataCaps)
{
    CMediaVideoParams target;
    PrepareVideo(target);
    CMediaVideoParams expected;
    PrepareVideo(expected);

    CSetDataCaps req;
    req.m_iCaptureIndex = 3;
    req.m_Params.m_Device.m_uiCaptureId = 3;
    req.m_Params.m_RemoteRender.m_uiParamMask = 0x1;
    req.m_Params.m_RemoteRender.m_hRender = Handle(0x77);
    req.m_Params.m_astSsrcRender[2] = {42, 0x99};
    CMediaVideoParams *pTarget = &target;
    req.SetParams(&pTarget);

    CameraTaken(expected, 3, 0);
    expected.m_LocalRender.m_uiParamMask = 0;
    expected.m_RemoteRender.m_uiParamMask = 0x1;
    expected.m_RemoteRender.m_hRender = Handle(0x77);
    expected.m_astSsrcRender[2] = {42, 0x99};
    EXPECT_EQ(VideoText(target), VideoText(expected));
}

// A null target, or a pointer to none, takes nothing: no line is written, the pointer stays
// null, and each request, filled so that it changes a real target, still does so afterwards.
TEST(RequestMerge, NullTargetsMergeNothing)
{
    CSetAudioCaps audio;
    audio.m_iCaptureIndex = 2;
    audio.m_iInGain = 20;
    CSetVideoCaps video;
    video.m_iCaptureIndex = 0;
    video.m_uiCaptureRotation = 180;
    CStartVideoPreview preview;
    preview.m_iCaptureIndex = -1;
    preview.m_strPicFile = "pic.yuv";
    CSetDataCaps data;
    data.m_iCaptureIndex = 3;
    data.m_Params.m_Device.m_uiCaptureId = 3;

    mediatest::LogCapture logs;
    CMediaAudioParams *pNoAudio = nullptr;
    CMediaVideoParams *pNoVideo = nullptr;
    audio.SetParams(nullptr);
    audio.SetParams(&pNoAudio);
    for (unsigned int mode : {0u, 1u}) {
        video.SetParams(nullptr, mode);
        video.SetParams(&pNoVideo, mode);
    }
    preview.SetParams(nullptr);
    preview.SetParams(&pNoVideo);
    data.SetParams(nullptr);
    data.SetParams(&pNoVideo);
    EXPECT_EQ(pNoAudio, nullptr);
    EXPECT_EQ(pNoVideo, nullptr);
    EXPECT_TRUE(logs.Get().empty()) << logs.Dump();

    CMediaAudioParams audioTarget;
    PrepareAudio(audioTarget);
    const std::string audioBefore = ViewOf(audioTarget).Text();
    CMediaAudioParams *pAudio = &audioTarget;
    audio.SetParams(&pAudio);
    EXPECT_NE(ViewOf(audioTarget).Text(), audioBefore);
    const std::function<void(CMediaVideoParams **)> videoMerges[] = {
        [&](CMediaVideoParams **pp) { video.SetParams(pp, 0); },
        [&](CMediaVideoParams **pp) { video.SetParams(pp, 1); },
        [&](CMediaVideoParams **pp) { preview.SetParams(pp); },
        [&](CMediaVideoParams **pp) { data.SetParams(pp); },
    };
    for (const auto &merge : videoMerges) {
        CMediaVideoParams target;
        PrepareVideo(target);
        const std::string before = VideoText(target);
        CMediaVideoParams *pTarget = &target;
        merge(&pTarget);
        EXPECT_NE(VideoText(target), before);
    }
    EXPECT_FALSE(logs.Get().empty());
}

}  // namespace

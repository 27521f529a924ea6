// The cameras of the device: two by default, or the list of the ZEV_VIDEO_CAMERAS variable
// (or of the test control), "name|id|orientation|WxH@fps,WxH@fps...;next camera".

#include "zv_core.h"

#include <cstdlib>
#include <cstring>

namespace zv {
namespace {

std::mutex g_camMu;
bool g_camSet = false;
std::vector<Camera> g_cams;

// Between them the capabilities hold a 60 and a 4 fps mode, sizes wider than 1920 and taller
// than 1200, and a square one, so every rule of a capability choice meets a case.
const char kDefaultCameras[] =
    "Front Camera|0|270|640x480@30,1280x720@30,1920x1080@30,320x240@15,480x480@30,"
    "1280x720@60,176x144@4,2560x1440@30;"
    "Back Camera|1|90|640x360@15,1280x720@30,2048x1536@15,640x480@60,352x288@30,1920x1080@30";

bool ParseUint(const std::string &s, uint32_t *v)
{
    if (s.empty() || s.size() > 9) {
        return false;
    }
    uint32_t r = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
        r = r * 10 + static_cast<uint32_t>(c - '0');
    }
    *v = r;
    return true;
}

std::vector<std::string> Split(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t pos = s.find(sep, start);
        parts.push_back(
            s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) {
            return parts;
        }
        start = pos + 1;
    }
}

bool ParseCap(const std::string &s, ZEV_V_CAMERA_CAPABILITY *cap)
{
    size_t x = s.find('x');
    size_t at = s.find('@');
    if (x == std::string::npos || at == std::string::npos || at < x) {
        return false;
    }
    cap->uiType = ZEV_V_FORMAT_I420;
    return ParseUint(s.substr(0, x), &cap->uiWidth) &&
           ParseUint(s.substr(x + 1, at - x - 1), &cap->uiHeight) &&
           ParseUint(s.substr(at + 1), &cap->uiFrameRate);
}

}  // namespace

bool ParseCameraList(const char *list, std::vector<Camera> *out)
{
    out->clear();
    if (list == nullptr || *list == '\0') {
        return true;
    }
    for (const std::string &camText : Split(list, ';')) {
        std::vector<std::string> f = Split(camText, '|');
        if (f.size() != 4 || f[0].empty() || f[0].size() > 255 || f[1].size() > 1023) {
            return false;
        }
        Camera cam;
        cam.name = f[0];
        cam.id = f[1];
        if (!ParseUint(f[2], &cam.orientation)) {
            return false;
        }
        if (!f[3].empty()) {
            for (const std::string &c : Split(f[3], ',')) {
                ZEV_V_CAMERA_CAPABILITY cap{};
                if (!ParseCap(c, &cap)) {
                    return false;
                }
                cam.caps.push_back(cap);
            }
        }
        out->push_back(cam);
    }
    return true;
}

std::vector<Camera> Cameras()
{
    std::lock_guard<std::mutex> lock(g_camMu);
    if (!g_camSet) {
        const char *env = getenv("ZEV_VIDEO_CAMERAS");
        if (env == nullptr || !ParseCameraList(env, &g_cams)) {
            ParseCameraList(kDefaultCameras, &g_cams);
        }
        g_camSet = true;
    }
    return g_cams;
}

void SetCameraList(const char *list)
{
    std::lock_guard<std::mutex> lock(g_camMu);
    g_camSet = false;
    if (list != nullptr && ParseCameraList(list, &g_cams)) {
        g_camSet = true;
    }
}

int FindCamera(const ZEV_V_CAMERA_INFO *info)
{
    if (info == nullptr) {
        return -1;
    }
    // The record comes from the caller: read its texts only within their fields.
    std::string id(info->szCameraID, strnlen(info->szCameraID, sizeof(info->szCameraID)));
    std::string name(info->szCameraName, strnlen(info->szCameraName, sizeof(info->szCameraName)));
    std::vector<Camera> cams = Cameras();
    for (size_t i = 0; i < cams.size(); i++) {
        if (!id.empty() && cams[i].id == id) {
            return static_cast<int>(i);
        }
    }
    for (size_t i = 0; i < cams.size(); i++) {
        if (!name.empty() && cams[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace zv

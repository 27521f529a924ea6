// The operations of video control whose work is not built yet. Each fails at once: the
// capability, tunnel, extended record, multi-stream and direct work replace them.
#include "MediaVideo.h"

uint32_t CVideo::GetDeviceNum(uint32_t &)
{
    return static_cast<uint32_t>(Unavailable("GetDeviceNum"));
}

int CVideo::GetDeviceCaps(CMediaVideoDeviceCapsList &)
{
    return Unavailable("GetDeviceCaps");
}

int CVideo::SetDeviceCaps(uint16_t, const CMediaVideoCaptureCaps &)
{
    return Unavailable("SetDeviceCaps");
}

int CVideo::GetCodecsCaps(CMediaVideoCodecCapsList &)
{
    return Unavailable("GetCodecsCaps");
}

int CVideo::SetCodecsCaps(uint16_t, const CMediaVideoCodecCaps &)
{
    return Unavailable("SetCodecsCaps");
}

uint32_t CVideo::PxtInitSubTunnel()
{
    return static_cast<uint32_t>(Unavailable("PxtInitSubTunnel"));
}

uint32_t CVideo::PxtUninitSubTunnel()
{
    return static_cast<uint32_t>(Unavailable("PxtUninitSubTunnel"));
}

uint32_t CVideo::PxtBindSubTunnel(uint32_t, int, uint32_t)
{
    return static_cast<uint32_t>(Unavailable("PxtBindSubTunnel"));
}

int CVideo::RecordEx(tagMMVRECORDEXPARAMS *, void *)
{
    return Unavailable("RecordEx");
}

int CVideo::VideoControl(void *, uint32_t, uint32_t, uint32_t)
{
    return Unavailable("VideoControl");
}

uint32_t CVideo::SetKwtOrPxtTunnel(uint32_t)
{
    return static_cast<uint32_t>(Unavailable("SetKwtOrPxtTunnel"));
}

int CVideo::GetCaptureCaps(CMediaVideoCaptureInfo &)
{
    return Unavailable("GetCaptureCaps");
}

int CVideo::SetIpcHandle(uint32_t)
{
    return Unavailable("SetIpcHandle");
}

int CVideo::UpdateCodec(void *, CMediaVideoParams *, uint32_t)
{
    return Unavailable("UpdateCodec");
}

int CVideo::AddSvcRender(void *, tagMEDIA_S_SVC_WIN_INFO *)
{
    return Unavailable("AddSvcRender");
}

int CVideo::SetAllSvcRenders(void *, tagMEDIA_S_SVC_WIN_INFO *, uint32_t)
{
    return Unavailable("SetAllSvcRenders");
}

int CVideo::UpdateSvcRender(void *, tagMEDIA_S_SVC_WIN_INFO *)
{
    return Unavailable("UpdateSvcRender");
}

int CVideo::RemoveSvcRender(void *, tagMEDIA_S_SVC_WIN_INFO *)
{
    return Unavailable("RemoveSvcRender");
}

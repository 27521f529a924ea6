// The operations of video control whose work is not built yet. Each fails at once: the stream,
// record, render, device, codec, capability, tunnel and multi-stream work replace them.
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

int CVideo::PreOpen(CMediaVideoParams *)
{
    return Unavailable("PreOpen");
}

uint32_t CVideo::PostClose()
{
    return static_cast<uint32_t>(Unavailable("PostClose"));
}

int CVideo::OpenVideoHandle(void **)
{
    return Unavailable("OpenVideoHandle");
}

int CVideo::CloseVideoHandle(void **)
{
    return Unavailable("CloseVideoHandle");
}

int CVideo::Open(void **, CMediaVideoParams *)
{
    return Unavailable("Open");
}

int CVideo::Open(void **, CMediaVideoParams *, uint32_t)
{
    return Unavailable("Open");
}

int CVideo::OpenStream(void **, CMediaVideoParams *)
{
    return Unavailable("OpenStream");
}

int CVideo::Close(void **, uint32_t)
{
    return Unavailable("Close");
}

int CVideo::CloseStream(void **)
{
    return Unavailable("CloseStream");
}

int CVideo::Start(void *, uint32_t)
{
    return Unavailable("Start");
}

int CVideo::Stop(void *, uint32_t)
{
    return Unavailable("Stop");
}

int CVideo::StartRecord(void *, CMediaVideoRecordParams *)
{
    return Unavailable("StartRecord");
}

int CVideo::StopRecord(void *)
{
    return Unavailable("StopRecord");
}

int CVideo::RecordEx(tagMMVRECORDEXPARAMS *, void *)
{
    return Unavailable("RecordEx");
}

int CVideo::PauseRecord(void *, uint32_t)
{
    return Unavailable("PauseRecord");
}

int CVideo::VideoControl(void *, uint32_t, uint32_t, uint32_t)
{
    return Unavailable("VideoControl");
}

int CVideo::ModifyRender(void *, CMediaVideoRender *, uint32_t, uint32_t)
{
    return Unavailable("ModifyRender");
}

int CVideo::ModifyDevice(void *, uint32_t, uint32_t, uint32_t, const std::string &, uint32_t)
{
    return Unavailable("ModifyDevice");
}

int CVideo::ModifyCodec(void *, CMediaVideoCodec *, uint32_t)
{
    return Unavailable("ModifyCodec");
}

uint32_t CVideo::SetKwtOrPxtTunnel(uint32_t)
{
    return static_cast<uint32_t>(Unavailable("SetKwtOrPxtTunnel"));
}

int CVideo::SetModifyArsMaxBR(void *, uint32_t)
{
    return Unavailable("SetModifyArsMaxBR");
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

int CVideo::SetZentaAuxMTU(void *, uint32_t)
{
    return Unavailable("SetZentaAuxMTU");
}

int CVideo::SetVideoEncResizeMode(void *, uint32_t)
{
    return Unavailable("SetVideoEncResizeMode");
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

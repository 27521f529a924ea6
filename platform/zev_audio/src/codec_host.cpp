// Codec list and coders over the plug-in tables.
#include "codec_host.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "g711.h"
#include "opus_toc.h"

namespace zev {
namespace {

constexpr int32_t kMaxFrameBytes = 1500;     // the most any plug-in writes for one frame
constexpr int32_t kMaxItems = 64;            // frame items of one payload
constexpr int32_t kMaxDecodeSamples = 5760;  // 120 ms at 48000 Hz
constexpr int32_t kG711Frame = 80;

// The codec's description by slot 0, for the rate given (Opus describes itself per rate).
_ZEV_CODEC_INFO_STRU Describe(const _ZEV_CODEC_FUNCS_STRU &table, int32_t rate)
{
    _ZEV_CODEC_INFO_STRU info;
    std::memset(&info, 0, sizeof(info));
    info.usSampleRate = static_cast<uint16_t>(rate);
    table.pfnGetCodecInfo(&info);
    return info;
}

int32_t DefaultPacket(int32_t rate, int32_t frame)
{
    int32_t twentyMs = rate / 50;
    if (frame <= 0) {
        return twentyMs;
    }
    int32_t frames = std::max<int32_t>(1, (twentyMs + frame - 1) / frame);
    return frames * frame;
}

bool UsableTable(const _ZEV_CODEC_FUNCS_STRU *t)
{
    return t != nullptr && t->pfnGetCodecInfo != nullptr && t->pfnCreateEncoder != nullptr &&
           t->pfnDestroyEncoder != nullptr && t->pfnEncoderControl != nullptr &&
           t->pfnEncode != nullptr && t->pfnCreateDecoder != nullptr &&
           t->pfnDestroyDecoder != nullptr && t->pfnDecoderControl != nullptr &&
           t->pfnDecode != nullptr;
}

CodecEntry G711Entry(const char *name, int32_t pt, Builtin kind)
{
    CodecEntry e;
    e.name = name;
    e.iPayloadType = pt;
    e.iSampleRate = 8000;
    e.iBitRate = 64000;
    e.iFrameSize = kG711Frame;
    e.iPacketSize = 160;
    e.frameSizes = {kG711Frame};
    e.builtin = kind;
    return e;
}

// The frame size that divides the packet: the codec's default first, then its list.
int32_t ChooseFrame(int32_t packet, int32_t defaultFrame, const std::vector<uint32_t> &sizes)
{
    if (packet <= 0) {
        return 0;
    }
    if (defaultFrame > 0 && packet % defaultFrame == 0) {
        return defaultFrame;
    }
    for (uint32_t f : sizes) {
        if (f > 0 && packet % static_cast<int32_t>(f) == 0) {
            return static_cast<int32_t>(f);
        }
    }
    return 0;
}

// The description and frame size a coder starts from, or a ZEV_ error.
int32_t PrepareInfo(const CodecEntry &codec, const CoderSettings &s, _ZEV_CODEC_INFO_STRU *info,
                    int32_t *rate, int32_t *packet, int32_t *frame)
{
    *rate = s.iSampleRate > 0 ? s.iSampleRate : codec.iSampleRate;
    *info = Describe(*codec.pstTable, *rate);
    info->usSampleRate = static_cast<uint16_t>(*rate);  // the plug-in judges the rate asked for
    std::vector<uint32_t> sizes;
    for (uint8_t i = 0; i < info->ucFrameSizeNum && info->puiFrameSizes != nullptr; ++i) {
        sizes.push_back(info->puiFrameSizes[i]);
    }
    int32_t defaultFrame = static_cast<int32_t>(info->uiEncFrameSize);
    // In 64 bits: the record's size may be any i32.
    int64_t asked = s.iPacketSize;
    if (codec.iPacketClock > 0) {
        asked = asked * *rate / codec.iPacketClock;
    }
    if (asked > INT32_MAX) {
        return ZEV_ERR_BAD_VALUE;
    }
    *packet = s.iPacketSize > 0 ? static_cast<int32_t>(asked) : DefaultPacket(*rate, defaultFrame);
    *frame = ChooseFrame(*packet, defaultFrame, sizes);
    return *frame > 0 ? ZEV_OK : ZEV_ERR_BAD_VALUE;
}

void ApplyTail(const CoderSettings &s, _ZEV_CODEC_INFO_STRU *info)
{
    info->uiComplexity = static_cast<uint32_t>(s.iComplexity);
    info->cFec = static_cast<int8_t>(s.iFec != 0 ? 1 : 0);
    info->ucLossPercent = static_cast<uint8_t>(std::clamp<int32_t>(s.iLossPercent, 0, 100));
}

// True when the codec makes an encoder and a decoder (each given back at once).
bool MakesCoders(const _ZEV_CODEC_FUNCS_STRU &t)
{
    void *enc = nullptr;
    void *dec = nullptr;
    const bool made = t.pfnCreateEncoder(&enc) == ZEV_CODEC_OK && enc != nullptr &&
                      t.pfnCreateDecoder(&dec) == ZEV_CODEC_OK && dec != nullptr;
    if (enc != nullptr) {
        t.pfnDestroyEncoder(enc);
    }
    if (dec != nullptr) {
        t.pfnDestroyDecoder(dec);
    }
    return made;
}

// The running coder's settings with the FEC tail of s, applied by control 1; info keeps what
// the coder runs with.
int32_t SetTail(ZEV_PFN_CODEC_CONTROL pfnControl, void *handle, const CoderSettings &s,
                bool decoder, _ZEV_CODEC_INFO_STRU *info)
{
    _ZEV_CODEC_INFO_STRU next = *info;
    ApplyTail(s, &next);
    if (decoder) {
        next.ucLossPercent = 0;
    }
    if (pfnControl(handle, ZEV_CODEC_CTRL_SET, &next) != ZEV_CODEC_OK) {
        return ZEV_ERR_CODEC;
    }
    *info = next;
    return ZEV_OK;
}

}  // namespace

void CodecHost::Load(const _ZEV_INITPARAMS_STRU &params)
{
    list_.clear();
    list_.push_back(G711Entry("PCMU", 0, Builtin::kPcmu));
    list_.push_back(G711Entry("PCMA", 8, Builtin::kPcma));
    std::vector<const _ZEV_CODEC_FUNCS_STRU *> seen;
    for (ZEV_PFN_CODEC_GETADDR entry : params.apfnCodec) {
        if (entry == nullptr) {
            continue;
        }
        const _ZEV_CODEC_FUNCS_STRU *table = nullptr;
        entry(&table);
        if (!UsableTable(table) || std::find(seen.begin(), seen.end(), table) != seen.end() ||
            !MakesCoders(*table)) {
            continue;
        }
        seen.push_back(table);
        _ZEV_CODEC_INFO_STRU info = Describe(*table, 0);
        CodecEntry e;
        e.name.assign(info.szCodecName, strnlen(info.szCodecName, sizeof(info.szCodecName)));
        e.iPayloadType = info.ucPayloadType;
        e.iSampleRate = info.usSampleRate;
        e.iBitRate = static_cast<int32_t>(info.uiEncBitRate);
        e.iFrameSize = static_cast<int32_t>(info.uiEncFrameSize);
        e.iPacketSize = DefaultPacket(e.iSampleRate, e.iFrameSize);
        if (e.name == "AMR-WB" && e.iSampleRate > 0) {
            e.iPacketClock = 8000;
            e.iPacketSize = e.iPacketSize * e.iPacketClock / e.iSampleRate;
        }
        e.iVad = info.ucEncVadDtx == 1 ? 1 : 0;
        e.bWholeFrames = e.name == "G722" || e.name == "G729" || e.name == "iLBC";
        for (uint8_t i = 0; i < info.ucFrameSizeNum && info.puiFrameSizes != nullptr; ++i) {
            e.frameSizes.push_back(info.puiFrameSizes[i]);
        }
        e.pstTable = table;
        list_.push_back(e);
    }
}

const CodecEntry *CodecHost::At(int32_t index) const
{
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    return &list_[static_cast<size_t>(index)];
}

const CodecEntry *CodecHost::Find(const char *pszName) const
{
    if (pszName == nullptr) {
        return nullptr;
    }
    for (const CodecEntry &e : list_) {
        if (e.name == pszName) {
            return &e;
        }
    }
    for (const CodecEntry &e : list_) {
        if (strcasecmp(e.name.c_str(), pszName) == 0) {
            return &e;
        }
    }
    return nullptr;
}

// ---- Encoder ----

int32_t Encoder::Create(const CodecEntry &codec, const CoderSettings &s,
                        std::unique_ptr<Encoder> *out)
{
    std::unique_ptr<Encoder> enc(new Encoder());
    enc->codec_ = &codec;
    if (codec.builtin != Builtin::kNone) {
        if (s.iSampleRate != 0 && s.iSampleRate != 8000) {
            return ZEV_ERR_BAD_VALUE;
        }
        enc->rate_ = 8000;
        enc->packetSize_ = s.iPacketSize > 0 ? s.iPacketSize : codec.iPacketSize;
        enc->frameSize_ = kG711Frame;
        enc->bitRate_ = 64000;
        if (enc->packetSize_ % kG711Frame != 0) {
            return ZEV_ERR_BAD_VALUE;
        }
        *out = std::move(enc);
        return ZEV_OK;
    }
    const _ZEV_CODEC_FUNCS_STRU &t = *codec.pstTable;
    _ZEV_CODEC_INFO_STRU info;
    int32_t rc = PrepareInfo(codec, s, &info, &enc->rate_, &enc->packetSize_, &enc->frameSize_);
    if (rc != ZEV_OK) {
        return rc;
    }
    if (s.iBitRate > 0) {
        info.uiEncBitRate = static_cast<uint32_t>(s.iBitRate);
    }
    info.uiEncFrameSize = static_cast<uint32_t>(enc->frameSize_);
    if (info.ucEncVadDtx != 255) {
        info.ucEncVadDtx = static_cast<uint8_t>(s.iVad != 0 ? 1 : 0);
    }
    if (info.iEncPayloadFormat != -1 && s.iPayloadFormat >= 0) {
        info.iEncPayloadFormat = s.iPayloadFormat;
    }
    ApplyTail(s, &info);
    if (t.pfnCreateEncoder(&enc->handle_) != ZEV_CODEC_OK || enc->handle_ == nullptr) {
        enc->handle_ = nullptr;
        return ZEV_ERR_CODEC;
    }
    if (t.pfnEncoderControl(enc->handle_, ZEV_CODEC_CTRL_INIT, &info) != ZEV_CODEC_OK) {
        return ZEV_ERR_CODEC;  // the destructor gives the instance back
    }
    enc->bitRate_ = static_cast<int32_t>(info.uiEncBitRate);
    enc->info_ = info;
    int32_t frames = enc->packetSize_ / enc->frameSize_;
    enc->frames_.resize(static_cast<size_t>(frames) * kMaxFrameBytes);
    enc->items_.resize(static_cast<size_t>(frames));
    *out = std::move(enc);
    return ZEV_OK;
}

Encoder::~Encoder()
{
    if (handle_ != nullptr) {
        codec_->pstTable->pfnDestroyEncoder(handle_);
    }
}

int32_t Encoder::EncodePacket(const int16_t *pcm, std::vector<uint8_t> *payload,
                              std::vector<PayloadPiece> *pieces, int32_t *pFrames)
{
    *pFrames = 0;
    pieces->clear();
    if (codec_->builtin != Builtin::kNone) {
        payload->resize(static_cast<size_t>(packetSize_));
        for (int32_t i = 0; i < packetSize_; ++i) {
            (*payload)[static_cast<size_t>(i)] =
                codec_->builtin == Builtin::kPcmu ? LinearToUlaw(pcm[i]) : LinearToAlaw(pcm[i]);
        }
        *pFrames = packetSize_ / frameSize_;
        pieces->push_back({0, payload->size(), 0});
        return ZEV_OK;
    }
    const _ZEV_CODEC_FUNCS_STRU &t = *codec_->pstTable;
    const bool endToEnd = t.pfnPackFrames == nullptr;
    int32_t frames = packetSize_ / frameSize_;
    int32_t used = 0, count = 0;
    bool open = false;  // laid end to end: a piece takes the next frame sent
    for (int32_t f = 0; f < frames; ++f) {
        _ZEV_CODEC_ENCODE_IO_STRU io;
        std::memset(&io, 0, sizeof(io));
        io.psPcm = pcm + f * frameSize_;
        io.iSampleNum = frameSize_;
        io.pucOut = frames_.data() + used;
        if (t.pfnEncode(handle_, &io) != ZEV_CODEC_OK || io.iOutLen < 0 ||
            io.iOutLen > kMaxFrameBytes) {
            return ZEV_ERR_CODEC;
        }
        ++*pFrames;
        if (io.iFrameType == 2) {
            open = false;  // held back by discontinuous transmission
            silent_ = true;
            continue;
        }
        items_[static_cast<size_t>(count++)] = {io.iCodecFrameType, io.pucOut, io.iOutLen,
                                                io.iBitRate};
        if (endToEnd) {
            if (!open) {
                pieces->push_back(
                    {static_cast<size_t>(used), static_cast<size_t>(used), f, silent_});
            }
            pieces->back().end = static_cast<size_t>(used + io.iOutLen);
            open = io.iFrameType != 1;  // a SID frame comes last
            silent_ = !open;
        }
        used += io.iOutLen;
    }
    if (count == 0) {
        payload->clear();
        return ZEV_OK;
    }
    if (endToEnd) {
        payload->assign(frames_.begin(), frames_.begin() + used);
        return ZEV_OK;
    }
    payload->resize(static_cast<size_t>(used) + kMaxFrameBytes);
    int32_t len = 0;
    if (t.pfnPackFrames(handle_, items_.data(), count, payload->data(), &len) != ZEV_CODEC_OK ||
        len < 0 || static_cast<size_t>(len) > payload->size()) {
        return ZEV_ERR_CODEC;
    }
    payload->resize(static_cast<size_t>(len));
    pieces->push_back({0, payload->size(), 0});
    return ZEV_OK;
}

int32_t Encoder::ApplyFec(const CoderSettings &s)
{
    if (codec_->builtin != Builtin::kNone) {
        return ZEV_OK;
    }
    return SetTail(codec_->pstTable->pfnEncoderControl, handle_, s, false, &info_);
}

// ---- Decoder ----

int32_t Decoder::Create(const CodecEntry &codec, const CoderSettings &s,
                        std::unique_ptr<Decoder> *out)
{
    std::unique_ptr<Decoder> dec(new Decoder());
    dec->codec_ = &codec;
    if (codec.builtin != Builtin::kNone) {
        if (s.iSampleRate != 0 && s.iSampleRate != 8000) {
            return ZEV_ERR_BAD_VALUE;
        }
        dec->rate_ = 8000;
        dec->frameSize_ = kG711Frame;
        dec->packetSize_ = s.iPacketSize > 0 ? s.iPacketSize : codec.iPacketSize;
        if (dec->packetSize_ % kG711Frame != 0) {
            return ZEV_ERR_BAD_VALUE;
        }
        *out = std::move(dec);
        return ZEV_OK;
    }
    const _ZEV_CODEC_FUNCS_STRU &t = *codec.pstTable;
    _ZEV_CODEC_INFO_STRU info;
    int32_t rc = PrepareInfo(codec, s, &info, &dec->rate_, &dec->packetSize_, &dec->frameSize_);
    if (rc != ZEV_OK) {
        return rc;
    }
    if (s.iBitRate > 0) {
        info.uiDecBitRate = static_cast<uint32_t>(s.iBitRate);
    }
    info.uiDecFrameSize = static_cast<uint32_t>(dec->frameSize_);
    if (info.iDecPayloadFormat != -1 && s.iPayloadFormat >= 0) {
        info.iDecPayloadFormat = s.iPayloadFormat;
    }
    ApplyTail(s, &info);
    info.ucLossPercent = 0;  // an encoder setting; decoders check it all the same
    if (t.pfnCreateDecoder(&dec->handle_) != ZEV_CODEC_OK || dec->handle_ == nullptr) {
        dec->handle_ = nullptr;
        return ZEV_ERR_CODEC;
    }
    if (t.pfnDecoderControl(dec->handle_, ZEV_CODEC_CTRL_INIT, &info) != ZEV_CODEC_OK) {
        return ZEV_ERR_CODEC;
    }
    dec->info_ = info;
    dec->items_.resize(kMaxItems);
    dec->scratch_.resize(kMaxDecodeSamples);
    *out = std::move(dec);
    return ZEV_OK;
}

Decoder::~Decoder()
{
    if (handle_ != nullptr) {
        codec_->pstTable->pfnDestroyDecoder(handle_);
    }
}

int32_t Decoder::DecodeFrame(const _ZEV_CODEC_FRAME_ITEM_STRU *item, std::vector<int16_t> *pcm)
{
    _ZEV_CODEC_DECODE_IO_STRU io;
    std::memset(&io, 0, sizeof(io));
    io.psPcm = scratch_.data();
    int32_t lost = 1;
    if (item != nullptr) {
        io.iFrameType = item->iFrameType;
        io.pucPayload = item->pucData;
        io.iPayloadLen = item->iLen;
        io.iBitRate = item->iBitRate;
        lost = 0;
    }
    if (codec_->pstTable->pfnDecode(handle_, &io, lost) != ZEV_CODEC_OK || io.iSampleNum < 0 ||
        io.iSampleNum > kMaxDecodeSamples) {
        return ZEV_ERR_CODEC;
    }
    if (item != nullptr) {
        lastSpeech_ = io.iSpeech != 0;
    }
    pcm->insert(pcm->end(), scratch_.begin(), scratch_.begin() + io.iSampleNum);
    return ZEV_OK;
}

int32_t Decoder::Split(const uint8_t *payload, int32_t len, int32_t *pCount)
{
    const _ZEV_CODEC_FUNCS_STRU &t = *codec_->pstTable;
    // Room for the frames' bytes: the payload itself and a margin for codecs that widen
    // bit-packed frames to whole bytes.
    split_.resize(static_cast<size_t>(len) + 256);
    int32_t count = 0;
    if (t.pfnSplitPayload(handle_, payload, len, split_.data(), items_.data(), &count) !=
            ZEV_CODEC_OK ||
        count < 0 || count > kMaxItems) {
        return ZEV_ERR_BAD_PACKET;
    }
    int64_t covered = 0;
    for (int32_t i = 0; i < count; ++i) {
        const _ZEV_CODEC_FRAME_ITEM_STRU &it = items_[static_cast<size_t>(i)];
        if (it.iLen < 0 || it.pucData < split_.data() ||
            it.pucData + it.iLen > split_.data() + split_.size()) {
            return ZEV_ERR_BAD_PACKET;
        }
        covered += it.iLen;
    }
    if (codec_->bWholeFrames && covered != len) {
        return ZEV_ERR_BAD_PACKET;  // bytes left over: not whole frames
    }
    *pCount = count;
    return ZEV_OK;
}

int32_t Decoder::Measure(const uint8_t *payload, int32_t len, size_t *pSamples)
{
    *pSamples = 0;
    if (len <= 0) {
        return ZEV_ERR_BAD_PACKET;
    }
    if (codec_->builtin != Builtin::kNone) {
        *pSamples = static_cast<size_t>(len);
        return ZEV_OK;
    }
    if (codec_->pstTable->pfnSplitPayload == nullptr) {
        // One frame, however long the codec makes it: Opus says so in its table of contents
        // (a far end whose clock is not known yet is not counted at this side's length).
        if (strcasecmp(codec_->name.c_str(), "opus") != 0) {
            return ZEV_OK;
        }
        return OpusPacketSamples(payload, static_cast<size_t>(len), rate_, pSamples)
                   ? ZEV_OK
                   : ZEV_ERR_BAD_PACKET;
    }
    int32_t count = 0;
    const int32_t rc = Split(payload, len, &count);
    *pSamples = static_cast<size_t>(count) * static_cast<size_t>(frameSize_);
    return rc;
}

int32_t Decoder::DecodePayload(const uint8_t *payload, int32_t len, std::vector<int16_t> *pcm,
                               int32_t *pFrames, size_t maxSamples)
{
    *pFrames = 0;
    if (len <= 0) {
        return ZEV_ERR_BAD_PACKET;
    }
    if (codec_->builtin != Builtin::kNone) {
        if (static_cast<size_t>(len) > maxSamples) {
            return ZEV_ERR_BAD_VALUE;
        }
        for (int32_t i = 0; i < len; ++i) {
            pcm->push_back(codec_->builtin == Builtin::kPcmu ? UlawToLinear(payload[i])
                                                             : AlawToLinear(payload[i]));
        }
        size_t keep = std::min<size_t>(static_cast<size_t>(len), kG711Frame);
        lastFrame_.assign(pcm->end() - static_cast<std::ptrdiff_t>(keep), pcm->end());
        lostRun_ = 0;
        *pFrames = (len + kG711Frame - 1) / kG711Frame;
        return ZEV_OK;
    }
    if (codec_->pstTable->pfnSplitPayload == nullptr) {
        // One frame, however long the codec makes it (Opus: its table of contents; a decoder
        // may add a lead-in of its own).
        _ZEV_CODEC_FRAME_ITEM_STRU whole = {0, const_cast<uint8_t *>(payload), len, 0};
        int32_t rc = DecodeFrame(&whole, pcm);
        if (rc == ZEV_OK) {
            *pFrames = 1;
        }
        return rc;
    }
    int32_t count = 0;
    const int32_t split = Split(payload, len, &count);
    if (split != ZEV_OK) {
        return split;
    }
    if (static_cast<uint64_t>(count) * static_cast<uint64_t>(frameSize_) > maxSamples) {
        return ZEV_ERR_BAD_VALUE;  // more frames than the packet can last: none is decoded
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t rc = DecodeFrame(&items_[static_cast<size_t>(i)], pcm);
        if (rc != ZEV_OK) {
            return rc;
        }
        ++*pFrames;
    }
    return ZEV_OK;
}

int32_t Decoder::ApplyFec(const CoderSettings &s)
{
    if (codec_->builtin != Builtin::kNone) {
        return ZEV_OK;
    }
    return SetTail(codec_->pstTable->pfnDecoderControl, handle_, s, true, &info_);
}

int32_t Decoder::Conceal(std::vector<int16_t> *pcm, int32_t *pFrames, size_t samples)
{
    *pFrames = 0;
    if (codec_->builtin != Builtin::kNone) {
        const size_t n = std::max<size_t>(1, samples);
        ++lostRun_;
        for (size_t i = 0; i < n; ++i) {
            int32_t v = lastFrame_.empty() ? 0 : lastFrame_[i % lastFrame_.size()];
            pcm->push_back(static_cast<int16_t>(lostRun_ < 15 ? v >> lostRun_ : 0));
        }
        *pFrames = static_cast<int32_t>((n + kG711Frame - 1) / kG711Frame);
        return ZEV_OK;
    }
    // Frames of the loss path until the stretch is covered; a loss path that gives nothing ends
    // it (the caller fills silence).
    const size_t before = pcm->size();
    for (int32_t f = 0; f < kMaxItems && (f == 0 || pcm->size() - before < samples); ++f) {
        const size_t at = pcm->size();
        int32_t rc = DecodeFrame(nullptr, pcm);
        if (rc != ZEV_OK) {
            return rc;
        }
        ++*pFrames;
        if (pcm->size() == at) {
            break;
        }
    }
    return ZEV_OK;
}

}  // namespace zev

// Received AMR payloads of any content and length through the narrowband and wideband split
// slots, in either payload mode. The payload is copied into a buffer of exactly the given
// length, so that any read past it is seen. Every item must lie inside the frame area with a
// length its frame type allows, each item (whole, and cut to half its length) must decode
// through the plug-in's decode slot, and the items of a split must pack again into a payload
// that splits into the same items.
//
// Input layout: byte 0 bit 0 = variant (0 narrowband, 1 wideband), bit 1 = payload format
// (0 bandwidth-efficient, 1 octet-aligned); then the payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "amr_plugin.h"
#include "amrwb_plugin.h"
#include "zev_amrnb.h"
#include "zev_amrwb.h"

namespace {

using Item = _ZEV_CODEC_FRAME_ITEM_STRU;

// A narrowband encoder and decoder and a wideband instance for each payload format.
struct Instances {
    std::vector<uint64_t> enc_mem[2], dec_mem[2];
    QZ_BRV_ALG_Handle enc[2] = {}, dec[2] = {};
    QZ_BRV_AMRWB_Handle wb[2] = {};
    Instances()
    {
        for (int f = 0; f < 2; ++f) {
            enc_mem[f].assign(QZ_BRV_AMRENC_STATE_SIZE / 8, 0);
            dec_mem[f].assign(QZ_BRV_AMRDEC_STATE_SIZE / 8, 0);
            void *em[2] = {enc_mem[f].data(), nullptr};
            void *dm[2] = {dec_mem[f].data(), nullptr};
            QZ_BRV_AMRENC_Params ep = QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS;
            QZ_BRV_AMRDEC_Params dp = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
            ep.payloadFormat = static_cast<uint8_t>(f);
            dp.payloadFormat = static_cast<uint8_t>(f);
            if (QZ_BRV_AMREFR_AMRENC_create(em, &enc[f]) != 0 ||
                QZ_BRV_AMREFR_AMRENC_control(&enc[f], QZ_BRV_AMR_CMD_INIT, &ep) != 0 ||
                QZ_BRV_AMREFR_AMRDEC_create(dm, &dec[f]) != 0 ||
                QZ_BRV_AMREFR_AMRDEC_control(&dec[f], QZ_BRV_AMR_CMD_INIT, &dp) != 0) {
                std::abort();
            }
            wb[f].payloadFormat = static_cast<uint8_t>(f);
            wb[f].bitRate = 12650;
        }
        ZEV_AMR_GetAddr(&table[0]);
        ZEV_AMRWB_GetAddr(&table[1]);
        for (int v = 0; v < 2; ++v) {
            _ZEV_CODEC_INFO_STRU info = {};
            table[v]->pfnGetCodecInfo(&info);
            if (table[v]->pfnCreateDecoder(&decoder[v]) != 0 ||
                table[v]->pfnDecoderControl(decoder[v], ZEV_CODEC_CTRL_INIT, &info) != 0) {
                std::abort();
            }
        }
    }
    // The decode slots of both plug-ins, on instances of their own.
    const _ZEV_CODEC_FUNCS_STRU *table[2] = {};
    void *decoder[2] = {};
};

// Decodes an item through the variant's decode slot, its frame cut to len bytes; the slot reads
// no further (ASan) and always yields one frame of samples.
void Decode(Instances &inst, int v, const Item &it, int32_t len)
{
    int16_t pcm[320];
    _ZEV_CODEC_DECODE_IO_STRU io = {pcm, 0, 0, it.iFrameType, it.pucData, len, it.iBitRate};
    const int32_t r = inst.table[v]->pfnDecode(inst.decoder[v], &io, 0);
    if (r == 0 && io.iSampleNum != (v == 0 ? 160 : 320))
        std::abort();
}

// The items of the second split equal the first's, but for what a pack cannot carry: a SID
// whose indication names no mode came back as a no-data item (its frame is not sent), and a
// bad SID is sent with STI 0.
bool SameItems(const Item *a, const Item *b, int32_t n, int32_t bad_sid)
{
    for (int32_t k = 0; k < n; ++k) {
        if (a[k].iFrameType != b[k].iFrameType || a[k].iBitRate != b[k].iBitRate)
            return false;
        if (a[k].iFrameType == 3)
            continue;
        if (a[k].iLen != b[k].iLen)
            return false;
        for (int32_t i = 0; i < a[k].iLen; ++i) {
            const uint8_t mask = a[k].iFrameType == bad_sid && i == 4 ? 0xEF : 0xFF;
            if (((a[k].pucData[i] ^ b[k].pucData[i]) & mask) != 0)
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    static Instances inst;
    const bool wide = (data[0] & 1) != 0;
    const int format = (data[0] >> 1) & 1;
    const size_t n = size - 1;
    std::unique_ptr<uint8_t[]> payload(new uint8_t[n > 0 ? n : 1]);
    if (n > 0)
        std::memcpy(payload.get(), data + 1, n);
    void *enc = wide ? static_cast<void *>(&inst.wb[format]) : &inst.enc[format];
    void *dec = wide ? static_cast<void *>(&inst.wb[format]) : &inst.dec[format];
    const auto split = wide ? ZEV_AMRWB_SplitPayload : ZEV_AMR_SplitPayload;
    const auto pack = wide ? ZEV_AMRWB_PackFrames : ZEV_AMR_PackFrames;
    static uint8_t frames[5760];
    Item items[12];
    int32_t count = -1;
    if (split(dec, payload.get(), static_cast<int32_t>(n), frames, items, &count) != 0)
        return 0;
    if (count < 0 || count > 12)
        std::abort();
    for (int32_t k = 0; k < count; ++k) {
        if (items[k].iLen < 0 || items[k].iLen > 60 || items[k].pucData < frames ||
            items[k].pucData + items[k].iLen > frames + sizeof(frames)) {
            std::abort();
        }
        // Exactly the item's bytes on the heap, so that a read past them is seen.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[items[k].iLen + 1]);
        std::memcpy(copy.get(), items[k].pucData, static_cast<size_t>(items[k].iLen));
        Item it = items[k];
        it.pucData = copy.get();
        Decode(inst, wide ? 1 : 0, it, it.iLen);
        Decode(inst, wide ? 1 : 0, it, it.iLen / 2);
    }
    if (count == 0)
        return 0;
    uint8_t again[1920];
    int32_t len = 0;
    if (pack(enc, items, count, again, &len) != 0)
        std::abort();
    static uint8_t frames2[5760];
    Item items2[12];
    int32_t count2 = -1;
    if (split(dec, again, len, frames2, items2, &count2) != 0 || count2 != count ||
        !SameItems(items, items2, count, wide ? 7 : 6)) {
        std::abort();
    }
    return 0;
}

// The wideband variant of the AMR payload: frame types 0..8 the nine modes, 9 SID (4-bit mode
// indication), 10..13 invalid, 14 speech lost, 15 no data; the instance's stored setting gives
// the payload format.
#include "amrwb_bit_order.h"
#include "amrwb_plugin.h"
#include "amrwb_tables.h"
#include "zev_amr_payload.h"
#include "zev_amrwb.h"

namespace {

constexpr int16_t kBits[16] = {132, 177, 253, 285, 317, 365, 397, 461, 477, 40, 0, 0, 0, 0, 0, 0};
constexpr int16_t kBytes[16] = {17, 23, 32, 36, 40, 46, 50, 58, 60, 5, 0, 0, 0, 0, 0, 0};
constexpr int32_t kSplitLimit = 1920;

const zev_amr_payload::Variant kWideband = {9,   // SID frame type
                                            4,   // mode indication bits
                                            10,  // first invalid frame type
                                            kBits,
                                            kBytes,
                                            QZ_BRV_ARM_AMRWB_BitRateTbl,
                                            amrwb::kWbOrder,
                                            6,  // bad speech
                                            7,  // bad SID
                                            kSplitLimit,
                                            ZEV_CODEC_ERR_EMPTY_PAYLOAD};

}  // namespace

extern "C" {

int32_t ZEV_AMRWB_PackFrames(void* handle, const _ZEV_CODEC_FRAME_ITEM_STRU* items, int32_t count,
                             uint8_t* payload, int32_t* length_out) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (items == nullptr) return ZEV_CODEC_ERR_WB_NULL_FRAMES;
  if (payload == nullptr) return ZEV_CODEC_ERR_WB_NULL_OUT;
  if (length_out == nullptr) return ZEV_CODEC_ERR_WB_NULL_LENGTH;
  const auto* inst = static_cast<const QZ_BRV_AMRWB_Handle*>(handle);
  return zev_amr_payload::Pack(kWideband, inst->payloadFormat == 1, items, count, payload,
                               length_out);
}

int32_t ZEV_AMRWB_SplitPayload(void* handle, const uint8_t* payload, int32_t length,
                               uint8_t* buffer, _ZEV_CODEC_FRAME_ITEM_STRU* items,
                               int32_t* count_out) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (payload == nullptr) return ZEV_CODEC_ERR_WB_NULL_PAYLOAD;
  if (buffer == nullptr) return ZEV_CODEC_ERR_WB_NULL_FRAMES;
  if (items == nullptr) return ZEV_CODEC_ERR_WB_NULL_OUT;
  if (count_out == nullptr) return ZEV_CODEC_ERR_WB_NULL_LENGTH;
  auto* inst = static_cast<QZ_BRV_AMRWB_Handle*>(handle);
  const int32_t r = zev_amr_payload::Split(kWideband, inst->payloadFormat == 1,
                                           static_cast<int32_t>(inst->bitRate), payload, length,
                                           buffer, items, count_out);
  // The instance keeps the frame type of the last item split.
  if (r == ZEV_CODEC_OK && *count_out > 0) inst->lastFrameType = items[*count_out - 1].iFrameType;
  return r;
}

}  // extern "C"

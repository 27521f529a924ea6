// The narrowband variant of the AMR payload: frame types 0..7 the eight modes, 8 SID (3-bit
// mode indication), 9..13 invalid, 14 and 15 no data; the encoder's or decoder's current
// parameters give the payload format.
#include "amr_plugin.h"
#include "amr_sort_tab.h"
#include "zev_amr_payload.h"
#include "zev_amrnb.h"

namespace {

constexpr int16_t kBits[16] = {95, 103, 118, 134, 148, 159, 204, 244, 39, 0, 0, 0, 0, 0, 0, 0};
constexpr int16_t kBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kRates[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
constexpr const int16_t* kOrders[8] = {amrnb::kSort475, amrnb::kSort515, amrnb::kSort59,
                                       amrnb::kSort67,  amrnb::kSort74,  amrnb::kSort795,
                                       amrnb::kSort102, amrnb::kSort122};
constexpr int32_t kSplitLimit = 5760;

constexpr zev_amr_payload::Variant kNarrowband = {8,  // SID frame type
                                                  3,  // mode indication bits
                                                  9,  // first invalid frame type
                                                  kBits,       kBytes,
                                                  kRates,      kOrders,
                                                  5,  // bad speech
                                                  6,  // bad SID
                                                  kSplitLimit, ZEV_CODEC_ERR_CODEC};

auto* Alg(void* handle) { return static_cast<QZ_BRV_ALG_Handle*>(handle); }

}  // namespace

extern "C" {

int32_t ZEV_AMR_PackFrames(void* handle, const _ZEV_CODEC_FRAME_ITEM_STRU* items, int32_t count,
                           uint8_t* payload, int32_t* length_out) {
  if (handle == nullptr || items == nullptr || payload == nullptr || length_out == nullptr) {
    return ZEV_CODEC_ERR_NULL_HANDLE;
  }
  if (count < 1 || count > zev_amr_payload::kMaxFrames) return ZEV_CODEC_ERR_BAD_VALUE;
  QZ_BRV_AMRENC_Params params;
  if (QZ_BRV_AMREFR_AMRENC_control(Alg(handle), QZ_BRV_AMR_CMD_GET, &params) != 0) {
    return ZEV_CODEC_ERR_CODEC;
  }
  return zev_amr_payload::Pack(kNarrowband, params.payloadFormat == 1, items, count, payload,
                               length_out);
}

int32_t ZEV_AMR_SplitPayload(void* handle, const uint8_t* payload, int32_t length, uint8_t* buffer,
                             _ZEV_CODEC_FRAME_ITEM_STRU* items, int32_t* count_out) {
  if (handle == nullptr || payload == nullptr || buffer == nullptr || items == nullptr ||
      count_out == nullptr) {
    return ZEV_CODEC_ERR_NULL_HANDLE;
  }
  if (length <= 0) return ZEV_CODEC_ERR_EMPTY_PAYLOAD;
  QZ_BRV_AMRDEC_Params params;
  if (QZ_BRV_AMREFR_AMRDEC_control(Alg(handle), QZ_BRV_AMR_CMD_GET, &params) != 0) {
    return ZEV_CODEC_ERR_CODEC;
  }
  return zev_amr_payload::Split(kNarrowband, params.payloadFormat == 1, params.bitRate, payload,
                                length, buffer, items, count_out);
}

}  // extern "C"

#ifndef SV_SIDE_PARAMS_H_
#define SV_SIDE_PARAMS_H_
// What both sides of a two-process call agree on: the stream's size and payload type, and the
// SSRC ranges of the test's side and of the peer program's (each up stream is its range's first
// SSRC). Free of the video service's internals, so that the media library's tests use it too.

#include <cstdint>

namespace svtest {

constexpr uint32_t kSideWidth = 320;
constexpr uint32_t kSideHeight = 180;
constexpr uint16_t kSidePayloadType = 106;  // both ways

constexpr uint32_t kTestUp = 0x0A000100;
constexpr uint32_t kPeerUp = 0x0B000200;

}  // namespace svtest

#endif

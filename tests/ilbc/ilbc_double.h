// A test double of the iLBC codec interface: it records every call and answers with bytes
// and samples that tell which instance, mode and input they came from.
//
// Encoded frame: byte 0 = 0xE0 + mode / 10, byte 1 = low byte of the first input sample, the
// rest 0xEE. Decoded frame: sample i = 1000 * mode / 10 + frame byte 0 + i (speech type 1).
// Concealed frame: every sample -7.
#ifndef TESTS_ILBC_DOUBLE_H
#define TESTS_ILBC_DOUBLE_H

#include <string>
#include <vector>

namespace ilbc_double {

// Calls in order, e.g. "create dec", "init dec 30", "encode 20", "decode 20 38", "conceal 20",
// "free enc".
std::vector<std::string>& Calls();
// Switches for failures: creation, and the decoder's refusal of every frame.
extern bool fail_create;
extern bool fail_decode;
void Reset();

}  // namespace ilbc_double

#endif  // TESTS_ILBC_DOUBLE_H

// What the chip tests look at: whether the chip library is mapped into this process and which
// chip hooks the engine holds.
#ifndef TESTS_AUDIO_SERVICE_CHIP_CHIP_UTIL_H
#define TESTS_AUDIO_SERVICE_CHIP_CHIP_UTIL_H

#include <fstream>
#include <string>

#include "zev_audio_sim.h"

namespace audiotest {

inline bool ChipLibraryMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libpelk_ca_mortl.so") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// {encrypt hook, decrypt hook} registered with the engine.
inline std::pair<int, int> ChipHooks()
{
    ZEV_SIM_ENGINE_STATE s = {};
    (void)ZevAudioSim_GetEngineState(&s);
    return {s.iEncryptHooked, s.iDecryptHooked};
}

}  // namespace audiotest

#endif

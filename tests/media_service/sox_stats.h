#ifndef SOX_STATS_H_
#define SOX_STATS_H_

// The levels sox's `stats` reports for a WAV file, or for `samples` samples of it from sample
// `from` (0: to its end); and the rough frequency of a stretch of it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "nuv_test_files.h"

namespace soxstats {

inline double Level(const std::string &path, const std::string &field, size_t samples = 0,
                    size_t from = 0)
{
    const std::string trim = samples == 0 && from == 0
                                 ? ""
                                 : " trim " + std::to_string(from) + "s" +
                                       (samples == 0 ? "" : " " + std::to_string(samples) + "s");
    const std::string out = nuvtest::RunCommand("sox '" + path + "' -n" + trim + " stats 2>&1");
    const size_t at = out.find(field);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no \"" << field << "\" in sox's answer: " << out;
        return 0;
    }
    return std::strtod(out.c_str() + at + field.size(), nullptr);
}

// sox's rough frequency (the `stat` effect) of `samples` samples of the file from sample `from`;
// -1 when sox gives none.
inline int RoughFrequency(const std::string &path, size_t samples, size_t from)
{
    const std::string out =
        nuvtest::RunCommand("sox '" + path + "' -n trim " + std::to_string(from) + "s " +
                            std::to_string(samples) + "s stat 2>&1");
    const std::string field = "Rough   frequency:";
    const size_t at = out.find(field);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no rough frequency in sox's answer: " << out;
        return -1;
    }
    return std::atoi(out.c_str() + at + field.size());
}

}  // namespace soxstats

#endif

#!/usr/bin/env python3
"""Writes src/amrnb_efr_tables.cpp, the three GSM EFR tables, from gsm_efr_tables.json.

Usage: gen_efr_tables.py <gsm_efr_tables.json> > codecs/amrnb/src/amrnb_efr_tables.cpp

The homing frame and the interpolation factors are carried over as they stand. The SID code
word is given there as the 95 bit positions of the 244-bit serial frame that are 1 in every SID
frame; the coder works on parameter words, so it is written here as one mask per word of the
four subframes (13 words each after the five LSF indices): each position p lies in the word k
whose bits cover it, most significant bit first, and sets bit (width_k - 1) - (p - start_k).
"""
import json
import sys

LSF_WORDS = 5
SUBFRAME_WORDS = 13
CODE_GAIN = SUBFRAME_WORDS - 1  # the last word of a subframe


def sid_masks(widths, positions):
    starts = [sum(widths[:k]) for k in range(len(widths))]
    masks = [0] * len(widths)
    for p in positions:
        k = max(i for i, s in enumerate(starts) if s <= p)
        assert p < starts[k] + widths[k], p
        bit = 1 << (widths[k] - 1 - (p - starts[k]))
        assert masks[k] & bit == 0, f"position {p} listed twice"
        masks[k] |= bit
    return masks


def table(comment, name, values, row_starts):
    """A table with a row for each slice [row_starts[i], row_starts[i + 1])."""
    bounds = [*row_starts, len(values)]
    rows = ["    " + ", ".join(str(v) for v in values[a:b]) + ","
            for a, b in zip(bounds, bounds[1:])]
    return [comment, f"const int16_t {name}[{len(values)}] = {{", *rows, "};"]


def main():
    with open(sys.argv[1]) as f:
        data = json.load(f)
    widths = data["serial_bits_per_parameter"]
    homing = data["decoder_homing_frame"]
    factors = data["comfort_noise_interpolation_factors"]
    positions = data["sid_codeword_serial_bit_positions"]
    assert len(widths) == LSF_WORDS + 4 * SUBFRAME_WORDS and sum(widths) == 244
    assert len(homing) == len(widths) and len(factors) == 24 and len(positions) == 95
    assert all(0 <= w < 1 << n for w, n in zip(homing, widths))

    masks = sid_masks(widths, positions)
    subframes = masks[LSF_WORDS:]
    # The SID frame carries its own LSF indices and code gains: the code word leaves them free.
    assert not any(masks[:LSF_WORDS])
    assert not any(subframes[s * SUBFRAME_WORDS + CODE_GAIN] for s in range(4))

    out = [
        "// The GSM EFR tables of GSM 06.60 and 06.62 that the TS 26.073 code does not carry,",
        "// written by tools/gen_efr_tables.py from gsm_efr_tables.json; do not edit by hand.",
        '#include "amrnb_tables.h"',
        "",
        "// The parameter tables keep a row per subframe (the homing frame first its LSF indices).",
        "// clang-format off",
    ]
    subframe_rows = [s * SUBFRAME_WORDS for s in range(4)]
    out += table("// GSM 06.60 dhf_mask: the EFR decoder homing frame, one word per parameter.",
                 "QZ_BRV_AMREFR_ef_dhf_mask", homing,
                 [0] + [LSF_WORDS + r for r in subframe_rows])
    out.append("")
    out += table("// GSM 06.60 interp_factor of interpolate_CN_param: Q15 weights of the new "
                 "comfort-noise\n// parameter by insertion state (the old one takes 32768 minus "
                 "the weight).", "QZ_BRV_AMREFR_ef_interp_factor", factors, [0, 12])
    out.append("")
    out += table("// GSM 06.62 SID code word: per word of the four subframes, the bits that are "
                 "1 in every SID\n// frame (none in the code gains).",
                 "QZ_BRV_AMREFR_ef_SID_codeword", subframes, subframe_rows)
    out.append("// clang-format on")
    print("\n".join(out))


if __name__ == "__main__":
    main()

// The five PNG filter types (W3C PNG, section 9 "Filtering") and the rule that
// picks one for a row when several are enabled.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixalune {

enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// A set of filter types, one bit per type (bit n for type n).
using PngFilterSet = std::uint8_t;
constexpr PngFilterSet filterBit(PngFilter f) { return static_cast<PngFilterSet>(1u << static_cast<unsigned>(f)); }
constexpr bool hasFilter(PngFilterSet set, PngFilter f) { return (set & filterBit(f)) != 0; }

// Filters `raw` (rowLength bytes) against `previous` (the raw row above, zeros for the
// first row) into `out`. `distance` is the bytes of one complete pixel, at least 1.
void applyPngFilter(PngFilter type, const std::uint8_t* raw, const std::uint8_t* previous, std::size_t rowLength,
                    std::size_t distance, std::uint8_t* out);

// Counts the positions 2 to rowLength - 1 whose byte equals the byte before it or
// the one two before it: runs and short repeats that deflate packs well.
std::size_t pngFilterScore(const std::uint8_t* filtered, std::size_t rowLength);

// The filter type for a row: type 0 for an empty set or {None}; the only member of a
// one-member set; otherwise the best score among the enabled types, a tie keeping the
// lower type, starting from type 0 with score 0. `outputs[t]` is the row filtered
// with type t (only read for enabled types).
PngFilter choosePngFilter(PngFilterSet set, const std::uint8_t* const outputs[5], std::size_t rowLength);

}  // namespace pixalune

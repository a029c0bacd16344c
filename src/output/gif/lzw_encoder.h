// LZW coding of a frame's pixel indices (GIF89a, 22. Table Based Image Data, and
// Appendix F), in layers: code sizes and the clear and end codes, the string table
// keyed on (prefix, pixel), bit packing with width growth, then the sub-blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "output/gif/gif_sub_blocks.h"

namespace pixalune {

class ByteSink;

// The string table: open addressing over 8009 slots (a prime above the 4096 codes).
// A used slot holds key * 4096 + code, with key = prefix * 256 + pixel; an empty
// slot has every bit set, which no key can match since code 4095 is never a prefix.
class LzwStringTable {
public:
    static constexpr int kSlots = 8009;
    static constexpr std::uint32_t empty = 0xFFFFFFFFu;

    LzwStringTable() { clear(); }
    void clear() { slots_.fill(empty); }

    static int hash(std::uint32_t key) { return static_cast<int>(((key >> 4) ^ key) % kSlots); }

    // The code stored for `key`, or -1; `slot` then names where the key belongs.
    int find(std::uint32_t key, int& slot) const
    {
        int h = hash(key);
        const int step = h == 0 ? 1 : kSlots - h;
        for (;;) {
            const std::uint32_t entry = slots_[static_cast<std::size_t>(h)];
            if (entry == empty) {
                slot = h;
                return -1;
            }
            if ((entry >> 12) == key) return static_cast<int>(entry & 0xFFF);
            h -= step;
            if (h < 0) h += kSlots;
        }
    }
    void store(int slot, std::uint32_t key, int code)
    {
        slots_[static_cast<std::size_t>(slot)] = (key << 12) | static_cast<std::uint32_t>(code);
    }

private:
    std::array<std::uint32_t, kSlots> slots_;
};

// A front for the string table: for each code, the (pixel, code) of the string it was
// last extended by. Long runs of one colour then cost one small table read per pixel
// instead of a hash probe. Entries carry the number of the table's current life, so a
// clear code makes them all stale without rewriting them.
class LzwLastChildCache {
public:
    LzwLastChildCache() { reset(); }

    void reset()
    {
        entries_.fill(kStale);
        life_ = 0;
    }
    void newLife()
    {
        if (++life_ == kMaxLives) reset();
    }
    // The code of (prefix, pixel), or -1 when the cache does not know it.
    int find(std::uint32_t prefix, std::uint32_t pixel) const
    {
        const std::uint32_t entry = entries_[prefix];
        return (entry >> 12) == ((life_ << 8) | pixel) ? static_cast<int>(entry & 0xFFF) : -1;
    }
    void remember(std::uint32_t prefix, std::uint32_t pixel, int code)
    {
        entries_[prefix] = (((life_ << 8) | pixel) << 12) | static_cast<std::uint32_t>(code);
    }

private:
    // Life numbers take 12 bits; the all-ones entry marks a stale slot, so the last
    // number is never used.
    static constexpr std::uint32_t kMaxLives = 4095;
    static constexpr std::uint32_t kStale = 0xFFFFFFFFu;
    std::array<std::uint32_t, 4096> entries_;
    std::uint32_t life_ = 0;
};

// The coder: minimum code size, clear and end codes, the string table, bit packing
// least significant bit first, the sub-block writer and the block terminator.
class LzwEncoder {
public:
    static constexpr int kMaxCodeBits = 12;
    // Codes 0 to 4094 can be assigned; reaching 4095 restarts the table with a clear code.
    static constexpr int kCodeLimit = 4095;

    // Writes the minimum code size byte, the coded data in sub-blocks and the
    // terminator. Each pixel index must be below `colorCount` ("Color not in color table").
    void encodeImage(ByteSink& stream, int bitsPerPixel, int width, int height, const std::uint8_t* data,
                     int colorCount);

private:
    void emitCode(int code);
    void emitClear();
    void encodePixels();
    template <bool CheckColors>
    void encodeAll();
    void adjustCodeWidth();

    // Codes are gathered least significant bit first in a 64-bit accumulator and
    // whole bytes in a small local buffer, handed to the sub-block writer in bulk.
    void packCode(int code)
    {
        bitBuffer_ |= static_cast<std::uint64_t>(code) << bitCount_;
        bitCount_ += codeWidth_;
        if (bitCount_ >= 32) {
            const auto word = static_cast<std::uint32_t>(bitBuffer_);
            std::uint8_t* out = packed_.data() + packedCount_;
            out[0] = static_cast<std::uint8_t>(word);
            out[1] = static_cast<std::uint8_t>(word >> 8);
            out[2] = static_cast<std::uint8_t>(word >> 16);
            out[3] = static_cast<std::uint8_t>(word >> 24);
            packedCount_ += 4;
            bitBuffer_ >>= 32;
            bitCount_ -= 32;
            if (packedCount_ == packed_.size()) flushPacked();
        }
    }
    // Whole bytes still in the accumulator, and the last partial byte when `final`.
    void drainBits(bool final);
    void flushPacked();
    [[noreturn]] static void colorNotInTable();

    int colorCount_ = 0;
    int bitsPerPixel_ = 0;
    ByteSink* stream_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    const std::uint8_t* data_ = nullptr;
    GifSubBlockWriter* writer_ = nullptr;
    std::uint64_t bitBuffer_ = 0;
    int bitCount_ = 0;
    std::array<std::uint8_t, 4096> packed_{};
    std::size_t packedCount_ = 0;
    bool clearPending_ = false;
    int codeWidth_ = 0;
    int initialCodeWidth_ = 0;
    int maxCode_ = 0;  // the largest code of the current width
    int clearCode_ = 0;
    int eoiCode_ = 0;
    int firstFreeCode_ = 0;
    std::size_t pixelCount_ = 0;
    int nextCode_ = 0;
    LzwStringTable table_;
    LzwLastChildCache lastChild_;
};


}  // namespace pixalune

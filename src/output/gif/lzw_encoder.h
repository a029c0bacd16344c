// LZW coding of a frame's pixel indices (GIF89a, 22. Table Based Image Data, and
// Appendix F), in layers: code sizes and the clear and end codes, the string table
// keyed on (prefix, pixel), bit packing with width growth, then the sub-blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "output/gif/gif_writer.h"

namespace pixalune {

class ByteSink;

// The string table: open addressing over 8009 slots (a prime above the 4096 codes).
// A used slot holds key * 4096 + code, with key = prefix * 256 + pixel; an empty
// slot has every bit set, which no key can match since code 4095 is never a prefix.
class THashTable {
public:
    static constexpr int Size = 8009;
    static constexpr std::uint32_t Empty = 0xFFFFFFFFu;

    THashTable() { Clear(); }
    void Clear() { slots_.fill(Empty); }

    static int Hash(std::uint32_t key) { return static_cast<int>(((key >> 4) ^ key) % Size); }

    // The code stored for `key`, or -1; `slot` then names where the key belongs.
    int Find(std::uint32_t key, int& slot) const
    {
        int h = Hash(key);
        const int step = h == 0 ? 1 : Size - h;
        for (;;) {
            const std::uint32_t entry = slots_[static_cast<std::size_t>(h)];
            if (entry == Empty) {
                slot = h;
                return -1;
            }
            if ((entry >> 12) == key) return static_cast<int>(entry & 0xFFF);
            h -= step;
            if (h < 0) h += Size;
        }
    }
    void Store(int slot, std::uint32_t key, int code)
    {
        slots_[static_cast<std::size_t>(slot)] = (key << 12) | static_cast<std::uint32_t>(code);
    }

private:
    std::array<std::uint32_t, Size> slots_;
};

// The common part of the coders: minimum code size, clear and end codes, bit packing
// least significant bit first, the sub-block writer and the block terminator.
class TGIFEncoder {
public:
    static constexpr int MaxCodeBits = 12;

    virtual ~TGIFEncoder() = default;

    // Writes the minimum code size byte, the coded data in sub-blocks and the
    // terminator. Each pixel index must be below `colorCount` ("Color not in color table").
    void EncodeImage(ByteSink& stream, int bitsPerPixel, int width, int height, const std::uint8_t* data,
                     int colorCount);

protected:
    virtual void EmitCode(int code);
    virtual void EmitClear() = 0;
    virtual void EncodePixels() = 0;

    // Codes are gathered least significant bit first in a 64-bit accumulator and
    // whole bytes in a small local buffer, handed to the sub-block writer in bulk.
    void PackCode(int code)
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
            if (packedCount_ == packed_.size()) FlushPacked();
        }
    }
    // Whole bytes still in the accumulator, and the last partial byte when `final`.
    void DrainBits(bool final);
    void FlushPacked();
    [[noreturn]] static void ColorNotInTable();

    int colorCount_ = 0;
    int bitsPerPixel_ = 0;
    ByteSink* stream_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    const std::uint8_t* data_ = nullptr;
    TGIFWriter* writer_ = nullptr;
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
};

// A front for the string table: for each code, the (pixel, code) of the string it was
// last extended by. Long runs of one colour then cost one small table read per pixel
// instead of a hash probe. Entries carry the number of the table's current life, so a
// clear code makes them all stale without rewriting them.
class TLastChildCache {
public:
    TLastChildCache() { Reset(); }

    void Reset()
    {
        entries_.fill(Stale);
        life_ = 0;
    }
    void NewLife()
    {
        if (++life_ == MaxLives) Reset();
    }
    // The code of (prefix, pixel), or -1 when the cache does not know it.
    int Find(std::uint32_t prefix, std::uint32_t pixel) const
    {
        const std::uint32_t entry = entries_[prefix];
        return (entry >> 12) == ((life_ << 8) | pixel) ? static_cast<int>(entry & 0xFFF) : -1;
    }
    void Remember(std::uint32_t prefix, std::uint32_t pixel, int code)
    {
        entries_[prefix] = (((life_ << 8) | pixel) << 12) | static_cast<std::uint32_t>(code);
    }

private:
    // Life numbers take 12 bits; the all-ones entry marks a stale slot, so the last
    // number is never used.
    static constexpr std::uint32_t MaxLives = 4095;
    static constexpr std::uint32_t Stale = 0xFFFFFFFFu;
    std::array<std::uint32_t, 4096> entries_;
    std::uint32_t life_ = 0;
};

class TLZWEncoder final : public TGIFEncoder {
public:
    // Codes 0 to 4094 can be assigned; reaching 4095 restarts the table with a clear code.
    static constexpr int CodeLimit = 4095;

protected:
    void EmitCode(int code) override;
    void EmitClear() override;
    void EncodePixels() override;

private:
    template <bool CheckColors>
    void encodeAll();
    void adjustCodeWidth();

    int nextCode_ = 0;
    THashTable table_;
    TLastChildCache lastChild_;
};

}  // namespace pixalune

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

    void PackCode(int code)
    {
        bitBuffer_ |= static_cast<std::uint32_t>(code) << bitCount_;
        bitCount_ += codeWidth_;
        while (bitCount_ >= 8) {
            writer_->PutByte(static_cast<std::uint8_t>(bitBuffer_ & 0xFF));
            bitBuffer_ >>= 8;
            bitCount_ -= 8;
        }
    }
    [[noreturn]] static void ColorNotInTable();

    int colorCount_ = 0;
    int bitsPerPixel_ = 0;
    ByteSink* stream_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    const std::uint8_t* data_ = nullptr;
    TGIFWriter* writer_ = nullptr;
    std::uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    bool clearPending_ = false;
    int codeWidth_ = 0;
    int initialCodeWidth_ = 0;
    int maxCode_ = 0;  // the largest code of the current width
    int clearCode_ = 0;
    int eoiCode_ = 0;
    int firstFreeCode_ = 0;
    std::size_t pixelCount_ = 0;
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
};

}  // namespace pixalune

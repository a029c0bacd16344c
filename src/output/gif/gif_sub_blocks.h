// Cuts coded image data into the sub-blocks of the format: a length byte, then that
// many data bytes (GIF89a, 15. Data Sub-blocks).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixalune {

class ByteSink;

class GifSubBlockWriter {
public:
    static constexpr int BlockData = 255;

    explicit GifSubBlockWriter(ByteSink& target);
    GifSubBlockWriter(const GifSubBlockWriter&) = delete;
    GifSubBlockWriter& operator=(const GifSubBlockWriter&) = delete;

    void putByte(std::uint8_t value)
    {
        block_[fill_++] = value;
        if (fill_ == BlockData + 1) completeBlock();
    }
    std::size_t write(const void* data, std::size_t count);

    // Writes the pending partial block, if any, and everything still staged. Data of
    // exactly 255 * k bytes end with a full block: no empty block follows. Must be
    // called before the writer goes away; the destructor writes nothing, since a
    // failing write has to be reported, not lost in a destructor.
    void finish();

private:
    void completeBlock();
    void flushStage();

    ByteSink& target_;
    std::array<std::uint8_t, BlockData + 1> block_{};  // byte 0 is the length
    int fill_ = 1;
    // Whole blocks gathered before they go to the target, so a file sink sees a few
    // large writes rather than one per block; the bytes are the same.
    std::vector<std::uint8_t> stage_;
};

}  // namespace pixalune

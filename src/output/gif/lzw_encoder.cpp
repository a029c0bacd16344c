#include "output/gif/lzw_encoder.h"

#include "errors/errors.h"
#include "output/byte_sink.h"
#include "output/gif/gif_types.h"

namespace pixalune {

void LzwEncoder::colorNotInTable()
{
    throw GIFException("Color not in color table");
}

void LzwEncoder::flushPacked()
{
    writer_->write(packed_.data(), packedCount_);
    packedCount_ = 0;
}

void LzwEncoder::drainBits(bool final)
{
    while (bitCount_ >= 8) {
        packed_[packedCount_++] = static_cast<std::uint8_t>(bitBuffer_);
        if (packedCount_ == packed_.size()) flushPacked();
        bitBuffer_ >>= 8;
        bitCount_ -= 8;
    }
    if (final && bitCount_ > 0) {
        packed_[packedCount_++] = static_cast<std::uint8_t>(bitBuffer_);
        bitBuffer_ = 0;
        bitCount_ = 0;
    }
    flushPacked();
}

void LzwEncoder::encodeImage(ByteSink& stream, int bitsPerPixel, int width, int height, const std::uint8_t* data,
                              int colorCount)
{
    const int minCodeSize = bitsPerPixel < 2 ? 2 : bitsPerPixel;
    const std::uint8_t sizeByte = static_cast<std::uint8_t>(minCodeSize);
    stream.write(&sizeByte, 1);

    stream_ = &stream;
    bitsPerPixel_ = minCodeSize;
    width_ = width;
    height_ = height;
    data_ = data;
    colorCount_ = colorCount;
    initialCodeWidth_ = minCodeSize + 1;
    codeWidth_ = initialCodeWidth_;
    maxCode_ = (1 << codeWidth_) - 1;
    clearCode_ = 1 << minCodeSize;
    eoiCode_ = clearCode_ + 1;
    firstFreeCode_ = clearCode_ + 2;
    bitBuffer_ = 0;
    bitCount_ = 0;
    packedCount_ = 0;
    clearPending_ = false;
    pixelCount_ = width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;

    GifSubBlockWriter writer(stream);
    writer_ = &writer;
    if (data_ != nullptr && pixelCount_ > 0) encodePixels();
    emitCode(eoiCode_);
    drainBits(true);
    writer.finish();
    writer_ = nullptr;

    stream.write(&kGifBlockTerminator, 1);
}

void LzwEncoder::adjustCodeWidth()
{
    if (clearPending_) {
        codeWidth_ = initialCodeWidth_;
        maxCode_ = (1 << codeWidth_) - 1;
        clearPending_ = false;
    } else if (nextCode_ > maxCode_) {
        ++codeWidth_;
        maxCode_ = codeWidth_ == kMaxCodeBits ? (1 << kMaxCodeBits) : (1 << codeWidth_) - 1;
    }
}

void LzwEncoder::emitCode(int code)
{
    packCode(code);
    adjustCodeWidth();
}

void LzwEncoder::emitClear()
{
    clearPending_ = true;
    emitCode(clearCode_);
    table_.clear();
    lastChild_.newLife();
    nextCode_ = clearCode_ + 2;
}

void LzwEncoder::encodePixels()
{
    // Indices are bytes: with 256 colours or more none can be out of the table.
    if (colorCount_ >= 256)
        encodeAll<false>();
    else
        encodeAll<true>();
}

template <bool CheckColors>
void LzwEncoder::encodeAll()
{
    emitClear();
    const std::uint8_t* p = data_;
    const std::uint8_t* const end = data_ + pixelCount_;
    const auto colorCount = static_cast<std::uint32_t>(colorCount_);

    std::uint32_t prefix = *p++;
    if (CheckColors && prefix >= colorCount) colorNotInTable();
    while (p != end) {
        const std::uint32_t c = *p++;
        if (CheckColors && c >= colorCount) colorNotInTable();
        int code = lastChild_.find(prefix, c);
        if (code >= 0) {
            prefix = static_cast<std::uint32_t>(code);
            continue;
        }
        const std::uint32_t key = (prefix << 8) | c;
        int slot;
        code = table_.find(key, slot);
        if (code >= 0) {
            lastChild_.remember(prefix, c, code);
            prefix = static_cast<std::uint32_t>(code);
            continue;
        }
        emitCode(static_cast<int>(prefix));
        if (nextCode_ < kCodeLimit) {
            table_.store(slot, key, nextCode_);
            lastChild_.remember(prefix, c, nextCode_);
            ++nextCode_;
        } else {
            emitClear();
        }
        prefix = c;
    }
    emitCode(static_cast<int>(prefix));
}

}  // namespace pixalune

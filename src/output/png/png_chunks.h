// The chunks of a PNG stream (W3C PNG, section 5 "Datastream structure" and
// section 11 "Chunk definitions"). Each kind is named PngChunk followed by its type code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "output/byte_sink.h"

namespace pixalune {

class PngImage;

// Length (4 bytes, big-endian), type code, data, CRC of type and data.
void writePngChunk(ByteSink& sink, const char type[4], const std::uint8_t* data, std::size_t size);

class PngChunk {
public:
    PngChunk(PngImage& owner, const char* type);
    virtual ~PngChunk() = default;
    PngChunk(const PngChunk&) = delete;
    PngChunk& operator=(const PngChunk&) = delete;

    std::string type() const { return std::string(type_, 4); }
    const std::vector<std::uint8_t>& data() const { return data_; }
    PngImage& owner() const { return owner_; }

    // Writes the chunk, framed, to the sink.
    virtual void saveToStream(ByteSink& sink);

protected:
    // Fills data_ from the chunk's fields just before it is written.
    virtual void prepareData() {}

    std::vector<std::uint8_t> data_;

private:
    PngImage& owner_;
    char type_[4];
};

// The header. It keeps the image as it was when assigned (the pixels are shared,
// not copied, until the held image changes), and it is read row by row, converted
// on the fly, when the image data is written: 8-bit red, green, blue for colour
// type 2; the stored index bytes for colour type 3.
class PngChunkIHDR : public PngChunk {
public:
    explicit PngChunkIHDR(PngImage& owner) : PngChunk(owner, "IHDR") {}

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 8;
    std::uint8_t colorType = 2;
    std::uint8_t compressionMethod = 0;
    std::uint8_t filterMethod = 0;
    std::uint8_t interlaceMethod = 0;

    // Takes the image's size and depth and what the other chunks need from it.
    void assignFrom(const Bitmap& bitmap);

    // The image taken at assignment, or null before it.
    const Bitmap* source() const { return assigned_ ? &source_ : nullptr; }
    const std::vector<Rgb>& palette() const { return palette_; }
    // Bytes of one encoded row, without the filter-type byte.
    std::size_t rowBytes() const;
    // Bytes of one complete pixel, at least 1.
    std::size_t filterDistance() const { return colorType == 2 ? 3 : 1; }
    // Row y (top row 0) in PNG sample order into out (rowBytes() bytes).
    void encodeRow(int y, std::uint8_t* out) const;

protected:
    void prepareData() override;

private:
    Bitmap source_;
    bool assigned_ = false;
    std::vector<Rgb> palette_;
};

// The palette: `count` entries taken from the header's colour table.
class PngChunkPLTE : public PngChunk {
public:
    explicit PngChunkPLTE(PngImage& owner) : PngChunk(owner, "PLTE") {}
    std::size_t count = 0;

protected:
    void prepareData() override;
};

// The image data. It stores nothing: writing it filters and compresses the rows and
// emits as many "IDAT" chunks as the compressed stream needs.
class PngChunkIDAT : public PngChunk {
public:
    explicit PngChunkIDAT(PngImage& owner) : PngChunk(owner, "IDAT") {}
    void saveToStream(ByteSink& sink) override;
};

class PngChunkIEND : public PngChunk {
public:
    explicit PngChunkIEND(PngImage& owner) : PngChunk(owner, "IEND") {}
};

}  // namespace pixalune

// Encoding the image data: each row converted, filtered and fed to deflate, the
// compressed stream cut into "IDAT" chunks of the object's maximum size.
#include <algorithm>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "output/png/png_chunks.h"
#include "output/png/png_deflate.h"
#include "output/png/png_image.h"

namespace pixalune {

namespace {

// Rows are gathered into about this much input per deflate call.
constexpr std::size_t kBatchBytes = 64 * 1024;

class Deflater {
public:
    Deflater(int level, std::size_t blockSize, ByteSink& sink) : out_(blockSize), sink_(sink)
    {
        const int rc = deflateInit(&z_, level);
        if (rc != Z_OK) throw EPNGCompression(rc);
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void feed(const std::uint8_t* data, std::size_t size)
    {
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(size);
        pumpDeflate(z_, Z_NO_FLUSH, out_.data(), out_.size(), emitter());
    }

    // Ends the stream; the bytes left after the last full block form the last chunk.
    void finish()
    {
        z_.next_in = nullptr;
        z_.avail_in = 0;
        pumpDeflate(z_, Z_FINISH, out_.data(), out_.size(), emitter());
        const std::size_t rest = out_.size() - z_.avail_out;
        if (rest > 0) writePngChunk(sink_, "IDAT", out_.data(), rest);
    }

private:
    std::function<void(const std::uint8_t*, std::size_t)> emitter()
    {
        return [this](const std::uint8_t* p, std::size_t n) { writePngChunk(sink_, "IDAT", p, n); };
    }

    z_stream z_{};
    std::vector<std::uint8_t> out_;
    ByteSink& sink_;
};

// Batches whole filtered rows (filter-type byte + row) before handing them to deflate.
class RowBatch {
public:
    RowBatch(std::size_t recordSize, Deflater& deflater)
        : recordSize_(recordSize), buffer_(std::max(recordSize, kBatchBytes / recordSize * recordSize)), deflater_(deflater)
    {
    }
    std::uint8_t* nextRecord()
    {
        if (used_ + recordSize_ > buffer_.size()) flush();
        std::uint8_t* p = buffer_.data() + used_;
        used_ += recordSize_;
        return p;
    }
    void flush()
    {
        if (used_ > 0) deflater_.feed(buffer_.data(), used_);
        used_ = 0;
    }

private:
    std::size_t recordSize_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
    Deflater& deflater_;
};

// The Sub filter straight from blue-first pixels: the common case, one pass per row.
template <std::size_t kBytesPerPixel>
void subFilterFromBgr(const std::uint8_t* in, std::size_t width, std::uint8_t* out)
{
    std::uint8_t pr = 0, pg = 0, pb = 0;
    for (std::size_t x = 0; x < width; ++x, in += kBytesPerPixel, out += 3) {
        const std::uint8_t b = in[0], g = in[1], r = in[2];
        out[0] = static_cast<std::uint8_t>(r - pr);
        out[1] = static_cast<std::uint8_t>(g - pg);
        out[2] = static_cast<std::uint8_t>(b - pb);
        pr = r; pg = g; pb = b;
    }
}

bool subOnlyFromBgr(const PngChunkIHDR& h, PngFilterSet set)
{
    const PixelFormat f = h.source()->format();
    return set == filterBit(PngFilter::Sub) && h.colorType == 2 && (f == PixelFormat::Bgrx32 || f == PixelFormat::Bgr24);
}

void encodeSubFromBgr(const PngChunkIHDR& h, RowBatch& batch)
{
    const Bitmap& src = *h.source();
    const bool x32 = src.format() == PixelFormat::Bgrx32;
    for (std::uint32_t y = 0; y < h.height; ++y) {
        std::uint8_t* rec = batch.nextRecord();
        rec[0] = static_cast<std::uint8_t>(PngFilter::Sub);
        if (x32) subFilterFromBgr<4>(src.row(static_cast<int>(y)), h.width, rec + 1);
        else subFilterFromBgr<3>(src.row(static_cast<int>(y)), h.width, rec + 1);
    }
}

// Any filter set: every enabled filter applied, the rule picks one per row.
void encodeGeneral(const PngChunkIHDR& h, PngFilterSet set, RowBatch& batch)
{
    const std::size_t n = h.rowBytes(), d = h.filterDistance();
    std::vector<std::uint8_t> raw(n), previous(n, 0);
    std::vector<std::uint8_t> filtered[5];
    const std::uint8_t* outputs[5] = {};
    for (unsigned t = 1; t < 5; ++t)
        if (set & (1u << t)) filtered[t].resize(n);
    for (std::uint32_t y = 0; y < h.height; ++y) {
        h.encodeRow(static_cast<int>(y), raw.data());
        outputs[0] = raw.data();
        for (unsigned t = 1; t < 5; ++t) {
            if (!(set & (1u << t))) continue;
            applyPngFilter(static_cast<PngFilter>(t), raw.data(), previous.data(), n, d, filtered[t].data());
            outputs[t] = filtered[t].data();
        }
        const PngFilter type = choosePngFilter(set, outputs, n);
        std::uint8_t* rec = batch.nextRecord();
        rec[0] = static_cast<std::uint8_t>(type);
        if (n > 0) std::memcpy(rec + 1, outputs[static_cast<unsigned>(type)], n);
        raw.swap(previous);
    }
}

}  // namespace

void PngChunkIDAT::saveToStream(ByteSink& sink)
{
    const PngChunkIHDR* header = owner().header();
    if (!header || !header->source()) return;
    Deflater deflater(owner().compressionLevel(), owner().maxIdatSize(), sink);
    {
        RowBatch batch(header->rowBytes() + 1, deflater);
        if (subOnlyFromBgr(*header, owner().filters())) encodeSubFromBgr(*header, batch);
        else encodeGeneral(*header, owner().filters(), batch);
        batch.flush();
    }
    deflater.finish();
}

}  // namespace pixalune

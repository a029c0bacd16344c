#include "output/png/png_image.h"

#include "output/file_writer.h"

namespace pixalune {

namespace {

constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

}  // namespace

PngChunkIHDR* PngImage::header() const
{
    return chunks_.empty() ? nullptr : dynamic_cast<PngChunkIHDR*>(chunks_.front().get());
}

void PngImage::assign(const Bitmap& bitmap)
{
    chunks_.clear();
    auto header = std::make_unique<PngChunkIHDR>(*this);
    header->assignFrom(bitmap);
    const bool indexed = header->colorType == 3;
    const std::size_t paletteSize = indexed ? std::size_t{1} << header->bitDepth : 0;
    chunks_.push_back(std::move(header));
    if (indexed) {
        auto palette = std::make_unique<PngChunkPLTE>(*this);
        palette->count = paletteSize;
        chunks_.push_back(std::move(palette));
    }
    // A held image is never marked transparent: no tRNS chunk.
    chunks_.push_back(std::make_unique<PngChunkIDAT>(*this));
    chunks_.push_back(std::make_unique<PngChunkIEND>(*this));
}

void PngImage::saveToStream(ByteSink& sink)
{
    sink.write(kSignature, sizeof kSignature);
    for (const auto& chunk : chunks_) chunk->saveToStream(sink);
}

void PngImage::saveToFile(const std::string& path)
{
    writeFileReplacing(path, [&](ByteSink& sink) { saveToStream(sink); });
}

}  // namespace pixalune

#include "output/gif/gif_writer.h"

#include <cstring>

#include "output/byte_sink.h"

namespace pixalune {

namespace {
constexpr std::size_t StageBlocks = 256;  // 64 KiB
}

TGIFWriter::TGIFWriter(ByteSink& target) : target_(target)
{
    stage_.reserve(StageBlocks * (BlockData + 1));
}

std::size_t TGIFWriter::Write(const void* data, std::size_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t left = count;
    while (left > 0) {
        const std::size_t room = static_cast<std::size_t>(BlockData + 1 - fill_);
        const std::size_t n = left < room ? left : room;
        std::memcpy(block_.data() + fill_, p, n);
        fill_ += static_cast<int>(n);
        p += n;
        left -= n;
        if (fill_ == BlockData + 1) CompleteBlock();
    }
    return count;
}

void TGIFWriter::CompleteBlock()
{
    block_[0] = static_cast<std::uint8_t>(fill_ - 1);
    stage_.insert(stage_.end(), block_.begin(), block_.begin() + fill_);
    fill_ = 1;
    if (stage_.size() + block_.size() > stage_.capacity()) FlushStage();
}

void TGIFWriter::FlushStage()
{
    if (stage_.empty()) return;
    target_.write(stage_.data(), stage_.size());
    stage_.clear();
}

void TGIFWriter::Finish()
{
    if (fill_ > 1) CompleteBlock();
    FlushStage();
}

}  // namespace pixalune

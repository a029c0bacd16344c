#include "output/gif/gif_sub_blocks.h"

#include <cstring>

#include "output/byte_sink.h"

namespace pixalune {

namespace {
constexpr std::size_t StageBlocks = 256;  // 64 KiB
}

GifSubBlockWriter::GifSubBlockWriter(ByteSink& target) : target_(target)
{
    stage_.reserve(StageBlocks * (BlockData + 1));
}

std::size_t GifSubBlockWriter::write(const void* data, std::size_t count)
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
        if (fill_ == BlockData + 1) completeBlock();
    }
    return count;
}

void GifSubBlockWriter::completeBlock()
{
    block_[0] = static_cast<std::uint8_t>(fill_ - 1);
    stage_.insert(stage_.end(), block_.begin(), block_.begin() + fill_);
    fill_ = 1;
    if (stage_.size() + block_.size() > stage_.capacity()) flushStage();
}

void GifSubBlockWriter::flushStage()
{
    if (stage_.empty()) return;
    target_.write(stage_.data(), stage_.size());
    stage_.clear();
}

void GifSubBlockWriter::finish()
{
    if (fill_ > 1) completeBlock();
    flushStage();
}

}  // namespace pixalune

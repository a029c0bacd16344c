#include "output/gif/gif_color_table.h"

#include <algorithm>

#include "errors/errors.h"
#include "output/byte_sink.h"
#include "output/gif/gif_types.h"

namespace pixalune {

namespace {

int grownCapacity(int current, int needed)
{
    int capacity = std::max(current, 16);
    while (capacity < needed) capacity = (capacity / 32 + 1) * 32;
    return std::min(capacity, GifColorTable::kMaxColors);
}

}  // namespace

void GifColorTable::reserve(int count)
{
    if (count <= capacity_) return;
    capacity_ = grownCapacity(capacity_, count);
    entries_.reserve(static_cast<std::size_t>(capacity_));
}

int GifColorTable::add(Rgb colour)
{
    if (count() >= kMaxColors) throw GIFException("Color table overflow");
    reserve(count() + 1);
    entries_.push_back(colour);
    return count() - 1;
}

void GifColorTable::importPalette(const Rgb* entries, int count)
{
    if (count > kMaxColors) throw GIFException("Color table overflow");
    reserve(count);
    entries_.assign(entries, entries + count);
    sorted_ = false;
}

void GifColorTable::clear()
{
    entries_.clear();
    capacity_ = 0;
    sorted_ = false;
}

void GifColorTable::saveToStream(ByteSink& sink) const
{
    if (entries_.empty()) return;
    const std::size_t slots = std::size_t{1} << bitsForColorCount(count());
    std::vector<std::uint8_t> table(slots * 3, 0);
    std::uint8_t* p = table.data();
    for (const Rgb& c : entries_) {
        *p++ = c.r;
        *p++ = c.g;
        *p++ = c.b;
    }
    sink.write(table.data(), table.size());
}

}  // namespace pixalune

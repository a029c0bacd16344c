// A GIF colour table: up to 256 entries of (red, green, blue).
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"

namespace pixalune {

class ByteSink;

class GifColorTable {
public:
    static constexpr int kMaxColors = 256;

    virtual ~GifColorTable() = default;

    int count() const { return static_cast<int>(entries_.size()); }
    // Room reserved so far: at least 16, then whole multiples of 32, never above 256.
    int capacity() const { return capacity_; }
    bool sorted() const { return sorted_; }
    void setSorted(bool sorted) { sorted_ = sorted; }
    const Rgb& operator[](int index) const { return entries_[static_cast<std::size_t>(index)]; }
    const std::vector<Rgb>& entries() const { return entries_; }

    // Appends a colour and returns its index; the 257th fails with "Color table overflow".
    int add(Rgb colour);
    // Replaces every entry; the result is no longer sorted.
    void importPalette(const Rgb* entries, int count);
    void clear();

    // The entries as (red, green, blue), then black filler up to a power of two,
    // in one write. Nothing at all for an empty map.
    void saveToStream(ByteSink& sink) const;

private:
    void reserve(int count);

    std::vector<Rgb> entries_;
    int capacity_ = 0;
    bool sorted_ = false;
};

class GifGlobalColorTable : public GifColorTable {};
class GifLocalColorTable : public GifColorTable {};

}  // namespace pixalune

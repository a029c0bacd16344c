// A GIF colour table: up to 256 entries of (red, green, blue).
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"

namespace pixalune {

class ByteSink;

class TGIFColorMap {
public:
    static constexpr int MaxColors = 256;

    virtual ~TGIFColorMap() = default;

    int Count() const { return static_cast<int>(entries_.size()); }
    // Room reserved so far: at least 16, then whole multiples of 32, never above 256.
    int Capacity() const { return capacity_; }
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted) { sorted_ = sorted; }
    const Rgb& operator[](int index) const { return entries_[static_cast<std::size_t>(index)]; }
    const std::vector<Rgb>& Entries() const { return entries_; }

    // Appends a colour and returns its index; the 257th fails with "Color table overflow".
    int Add(Rgb colour);
    // Replaces every entry; the result is no longer sorted.
    void ImportPalette(const Rgb* entries, int count);
    void Clear();

    // The entries as (red, green, blue), then black filler up to a power of two,
    // in one write. Nothing at all for an empty map.
    void SaveToStream(ByteSink& sink) const;

private:
    void Reserve(int count);

    std::vector<Rgb> entries_;
    int capacity_ = 0;
    bool sorted_ = false;
};

class TGIFGlobalColorMap : public TGIFColorMap {};
class TGIFLocalColorMap : public TGIFColorMap {};

}  // namespace pixalune

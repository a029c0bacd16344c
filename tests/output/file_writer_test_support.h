// Fixtures shared by the writer tests: small asymmetric pictures in every pixel
// format, and a scratch folder removed at the end of each test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "output/utf8_path.h"

namespace pixalune::testing_support {

inline const Rgb kRed{255, 0, 0};
inline const Rgb kBlue{0, 0, 255};

inline const PixelFormat kAllFormats[] = {PixelFormat::Bgrx32, PixelFormat::Bgr24, PixelFormat::Rgb565,
                                          PixelFormat::Rgb555, PixelFormat::Indexed8, PixelFormat::Indexed4,
                                          PixelFormat::Indexed1};

// A colour table whose entries differ in every channel, so a swap shows.
inline std::vector<Rgb> distinctTable(PixelFormat format)
{
    const std::size_t n = std::size_t{1} << bitsPerPixel(format);
    std::vector<Rgb> table(n);
    for (std::size_t i = 0; i < n; ++i)
        table[i] = Rgb{static_cast<std::uint8_t>(i * 37 + 11), static_cast<std::uint8_t>(i * 101 + 3), static_cast<std::uint8_t>(255 - i * 13)};
    if (n == 2) table = {kBlue, kRed};
    return table;
}

// The letter F in red on blue, 6 x 5: shows a flip in either direction and a red/blue swap.
inline Bitmap letterF(PixelFormat format = PixelFormat::Bgrx32)
{
    Bitmap b(6, 5, format);
    if (isIndexed(format)) {
        auto table = distinctTable(format);
        table[0] = kBlue;
        table[1] = kRed;
        b.setColorTable(table);
    }
    b.fillRect({0, 0, 6, 5}, kBlue);
    b.fillRect({1, 0, 5, 1}, kRed);  // top bar
    b.fillRect({1, 0, 2, 5}, kRed);  // stem
    b.fillRect({1, 2, 4, 3}, kRed);  // middle bar
    return b;
}

// Odd-sized picture whose every pixel differs from its neighbours in each channel.
// Indexed formats get indices that walk the whole table.
inline Bitmap oddPicture(PixelFormat format, int width = 47, int height = 33)
{
    Bitmap b(width, height, format);
    if (isIndexed(format)) {
        const auto table = distinctTable(format);
        b.setColorTable(table);
        const int n = static_cast<int>(table.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) b.setPixel(x, y, table[static_cast<std::size_t>((x * 3 + y * 5) % n)]);
        return b;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.setPixel(x, y, Rgb{static_cast<std::uint8_t>(x * 5 + 3), static_cast<std::uint8_t>(y * 7 + 1), static_cast<std::uint8_t>((x * y) % 251)});
    return b;
}

// Pixels that no compressor can shrink, from a fixed seed.
inline Bitmap noisePicture(int width, int height, std::uint32_t seed, PixelFormat format = PixelFormat::Bgrx32)
{
    Bitmap b(width, height, format);
    std::uint32_t s = seed ? seed : 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.mutableRow(y);
        for (std::size_t i = 0; i < b.stride(); ++i) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            row[i] = static_cast<std::uint8_t>(s >> 7);
        }
    }
    b.changed();
    return b;
}

class ScratchFolder {
public:
    // A new folder of a fresh name in the system's temporary folder (/tmp here,
    // %TEMP% on Windows), whose path is UTF-8 like every path in the program.
    ScratchFolder()
    {
        std::random_device seed;
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate = base / ("pixalune-writers-" + std::to_string(seed()));
            if (std::filesystem::create_directory(candidate, ec)) path_ = utf8FromPath(candidate);
        }
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(pathFromUtf8(path_), ec);
    }
    std::string path(const std::string& name) const { return path_ + "/" + name; }
    const std::string& root() const { return path_; }
    // Names in the folder, for checking that no temporary file is left behind.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(pathFromUtf8(path_)))
            out.push_back(utf8FromPath(e.path().filename()));
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string path_;
};

inline std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(pathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace pixalune::testing_support

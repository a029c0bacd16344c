// What a written file is, read back from its bytes.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace pixalune::testing_save {

enum class FileKind { None, Bmp, Jpeg, Gif, Png, Other };

inline FileKind kindOf(const std::vector<std::uint8_t>& b)
{
    auto starts = [&](std::initializer_list<int> sig) {
        if (b.size() < sig.size()) return false;
        std::size_t i = 0;
        for (int v : sig)
            if (b[i++] != v) return false;
        return true;
    };
    if (b.empty()) return FileKind::None;
    if (starts({'B', 'M'})) return FileKind::Bmp;
    if (starts({0xFF, 0xD8, 0xFF})) return FileKind::Jpeg;
    if (starts({'G', 'I', 'F', '8'})) return FileKind::Gif;
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return FileKind::Png;
    return FileKind::Other;
}

inline const char* kindName(FileKind k)
{
    switch (k) {
    case FileKind::None: return "empty";
    case FileKind::Bmp: return "BMP";
    case FileKind::Jpeg: return "JPEG";
    case FileKind::Gif: return "GIF";
    case FileKind::Png: return "PNG";
    case FileKind::Other: return "other";
    }
    return "?";
}

namespace detail {
struct JpegErr {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
inline void jpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErr*>(cinfo->err)->jump, 1); }
}  // namespace detail

// The quality whose scaled standard luminance table is the file's first table,
// found by libjpeg's own scaling rule; -1 when none matches or the file is bad.
inline int jpegQualityOf(const std::vector<std::uint8_t>& bytes)
{
    static const int standard[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    unsigned table[64];
    {
        jpeg_decompress_struct cinfo;
        detail::JpegErr err;
        cinfo.err = jpeg_std_error(&err.mgr);
        err.mgr.error_exit = detail::jpegFail;
        if (setjmp(err.jump)) {
            jpeg_destroy_decompress(&cinfo);
            return -1;
        }
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        if (!cinfo.quant_tbl_ptrs[0]) {
            jpeg_destroy_decompress(&cinfo);
            return -1;
        }
        for (int i = 0; i < 64; ++i) table[i] = cinfo.quant_tbl_ptrs[0]->quantval[i];
        jpeg_destroy_decompress(&cinfo);
    }
    for (int q = 100; q >= 1; --q) {
        const long scale = q < 50 ? 5000 / q : 200 - 2 * q;
        bool same = true;
        for (int i = 0; i < 64 && same; ++i) {
            long v = (standard[i] * scale + 50) / 100;
            if (v < 1) v = 1;
            if (v > 255) v = 255;
            same = static_cast<unsigned>(v) == table[i];
        }
        if (same) return q;
    }
    return -1;
}

}  // namespace pixalune::testing_save

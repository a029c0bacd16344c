// The Save command's rules on names: where the file name starts, which
// extension a bare name gets, which format a path asks for. Pure text work.
#pragma once

#include <string>
#include <string_view>

namespace pixalune {

// The characters that end a folder's name in a path: Windows takes both.
#ifdef _WIN32
inline constexpr std::string_view PathSeparators = "\\/";
#else
inline constexpr std::string_view PathSeparators = "/";
#endif

enum class SaveFormat { None, Bmp, Jpeg, Gif, Png };

// The save dialog's filter list: label and pattern pairs, 1-based in use.
inline constexpr const char* SaveDialogFilter =
    "JPG - qual. 100%|*.jpg|JPG - qual. 75%|*.jpg|BMP|*.bmp|GIF|*.gif|PNG|*.png";

// The part of `path` after its last separator (any of `separators`), found by
// walking back from the next-to-last character (a trailing separator is never the
// one). Empty when the path holds no separator at all.
std::string saveBaseName(const std::string& path, std::string_view separators = PathSeparators);

// ".jpg", ".jpg", ".bmp", ".gif", ".png" for filter indices 1 to 5; nothing otherwise.
std::string filterExtension(int filterIndex);

// The path with the filter's extension appended when its base name holds no dot.
std::string withFilterExtension(const std::string& path, int filterIndex,
                                std::string_view separators = PathSeparators);

// The format named by the path's last three characters, compared byte for byte
// in the order bmp, jpg, gif, png.
SaveFormat saveFormatFor(const std::string& path);

// 75 for the second filter ("JPG - qual. 75%"), 100 for any other.
int jpegQualityFor(int filterIndex);

// What the Save command keeps from one click to the next.
struct SaveState {
    // The path being saved: set from the dialog, completed with the filter's
    // extension, kept after a write that failed so that the next click writes it
    // again, and cleared once written or refused.
    std::string fileName;
};

// The path less its last four characters (UTF-8 characters, not bytes): the
// name the next dialog proposes.
std::string trimmedSaveName(const std::string& path);

}  // namespace pixalune

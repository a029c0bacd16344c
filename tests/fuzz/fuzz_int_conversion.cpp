// The typed-number conversion against an independent model of the accepted forms.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "print/int_conversion.h"

namespace {

std::optional<std::int32_t> model(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    std::string rest = s.substr(i);
    auto hexDigits = [](const std::string& d) -> std::optional<std::int32_t> {
        if (d.empty() || d.size() > 8) return std::nullopt;
        std::uint32_t v = 0;
        for (char c : d) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            v = v * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
        }
        return static_cast<std::int32_t>(v);
    };
    if (!rest.empty() && rest[0] == '$') return hexDigits(rest.substr(1));
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) return hexDigits(rest.substr(2));
    if (!rest.empty() && (rest[0] == 'x' || rest[0] == 'X')) return hexDigits(rest.substr(1));
    std::size_t j = 0;
    bool negative = false;
    if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) negative = rest[j++] == '-';
    if (j == rest.size()) return std::nullopt;
    long long v = 0;
    for (; j < rest.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(rest[j]))) return std::nullopt;
        v = v * 10 + (rest[j] - '0');
        if (v > 2147483648LL) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto got = pixalune::tryStrToInt(text);
    const auto want = model(text);
    if (got != want) std::abort();
    return 0;
}

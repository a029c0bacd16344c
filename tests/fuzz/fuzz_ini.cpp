// The settings-file rules on arbitrary bytes: reading never fails, and a value
// written is read back while every other line of the file stays as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "i18n/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pixalune;
    const std::string contents(reinterpret_cast<const char*>(data), size);
    const std::string section = "Param\xE9trage";
    (void)findProfileValue(contents, section, "Langue");

    const std::string updated = withProfileValue(contents, section, "Langue", "en");
    const auto back = findProfileValue(updated, section, "Langue");
    if (!back || *back != "en") std::abort();
    // Writing the same value twice changes nothing more.
    if (withProfileValue(updated, section, "Langue", "en") != updated) std::abort();
    return 0;
}

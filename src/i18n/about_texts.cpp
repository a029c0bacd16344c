#include "i18n/about_texts.h"

namespace pixalune {

std::string aboutTextFrench()
{
    return "© Orvandine - décembre 2026\r\rde Windows 95 à Windows 7 (32 bits et 64 bits)";
}

std::string aboutTextEnglish()
{
    return "© Orvandine - December 2026\r\rfrom Windows 95 to Windows 7 (32-bit and 64-bit)";
}

}  // namespace pixalune

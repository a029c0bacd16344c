// The about panel's texts: the attribution line, an empty line, the systems.
#pragma once

#include <string>

namespace pixalune {

// A lone "\r" breaks a label's line; "\r\r" leaves an empty line between.
std::string aboutTextFrench();
std::string aboutTextEnglish();

}  // namespace pixalune

#pragma once

namespace pixalune {

// What a second start says, in both languages at once: it cannot know yet which one
// the running copy speaks.
inline constexpr const char* kSingleInstanceMessage =
    "Pixalune est déjà lancé !\r\n"
    "Cliquer sur son icône dans la barre des tâches.\r\n"
    "\r\n"
    "Pixalune is already running !\r\n"
    "Click on its icon in the systray.";

}  // namespace pixalune

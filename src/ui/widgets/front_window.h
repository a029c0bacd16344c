// Bringing the program in front of the others, as the two windows need it:
// showing a window activates it, and "the application to the front" means its
// most recently active window that is still visible.
#pragma once

#include <QWidget>

namespace pixalune {

// Shows the window (if hidden) and makes it the active one.
void showAndActivate(QWidget* window);
// Raises and activates the program's most recently active visible window.
void bringApplicationToFront();
// The window bringApplicationToFront would pick, or nullptr when none is visible.
QWidget* frontCandidate();

}  // namespace pixalune

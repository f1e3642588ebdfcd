// The icon of the launcher's windows: the picture of its desktop entry, built into the program.
#pragma once

namespace tessarix::icon {

// Makes the built-in picture the icon of every window the application shows. Call it after the
// application object exists and before the first window.
void setWindowIcon();

}  // namespace tessarix::icon

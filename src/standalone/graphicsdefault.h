// How the launcher's windows are drawn when the user has not said.
#pragma once

namespace graphics {

// The launcher's windows are plain widgets drawn in memory; on X11, Qt 5 loads its GLX
// integration and the OpenGL driver for every widget window all the same, which costs start-up
// time and tens of megabytes and buys nothing. Unless the user chose an integration with
// QT_XCB_GL_INTEGRATION (even an empty value is a choice), Qt is told to load none. Wayland has
// no such switch that keeps the window decorations (see docs/performance-process.md). Must run
// before the application object is built.
void preferRasterWindows();

}  // namespace graphics

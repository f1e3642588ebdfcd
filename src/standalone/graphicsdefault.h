// How the launcher's windows are drawn when the user has not said.
#pragma once

namespace graphics {

// The launcher's windows are plain widgets drawn in memory; loading an OpenGL driver for them
// costs start-up time and tens of megabytes and buys nothing. Unless the user chose a graphics
// integration (QT_XCB_GL_INTEGRATION on X11, QT_WAYLAND_CLIENT_BUFFER_INTEGRATION on Wayland),
// Qt is told to load none. A variable the user set, even to an empty value, is left as it is.
// Must run before the application object is built.
void preferRasterWindows();

}  // namespace graphics

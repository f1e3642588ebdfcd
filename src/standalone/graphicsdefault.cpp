#include "standalone/graphicsdefault.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace graphics {

namespace {
const char* const x11Choice = "QT_XCB_GL_INTEGRATION";
const char* const waylandChoice = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";
}  // namespace

void preferRasterWindows() {
    const bool x11Chosen = qEnvironmentVariableIsSet(x11Choice);
    const bool waylandChosen = qEnvironmentVariableIsSet(waylandChoice);
    // X11 knows "none" and stays silent about it.
    if (!x11Chosen) qputenv(x11Choice, "none");
    // Wayland has no such name (an unknown one is warned about on every start), and its OpenGL
    // integration is loaded as soon as a window asks for a surface that OpenGL can draw on, which
    // every widget window does unless widgets are told to stay raster. The attribute applies on
    // every platform, so any graphics choice of the user's leaves it off.
    if (!x11Chosen && !waylandChosen)
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
}

}  // namespace graphics

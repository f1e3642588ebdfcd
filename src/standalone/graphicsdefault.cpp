#include "standalone/graphicsdefault.h"

#include <QByteArray>
#include <QtGlobal>

namespace graphics {

void preferRasterWindows() {
    // "none" is a name Qt's X11 platform knows: it loads no integration and says nothing.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

}  // namespace graphics

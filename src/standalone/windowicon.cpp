#include "standalone/windowicon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QString>

void tessarix::icon::setWindowIcon() {
    // Built in rather than looked up in the icon theme, so that a build that is not installed, and
    // one installed under any prefix, shows the same picture. Qt draws SVG through a plug-in (the
    // package recommends it); without it the windows keep the platform's default icon.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/tessarix-ui/tessarix-ui.svg")));
}

// A plain Qt widgets window with Qt's own defaults: what Qt itself loads for a window, beside
// which the launcher's window process is checked.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Tessarix"));
    label.show();
    return app.exec();
}

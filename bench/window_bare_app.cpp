// The floor for a window's start-up: a Qt application that shows one label and runs its loop.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Tessarix"));
    label.show();
    return app.exec();
}

// The floor for a whole-process measurement: a Qt GUI application that is built and ends.
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}

// The floor for a whole-process measurement: a Qt GUI application that is built and then left
// through exit, as the launcher leaves after its help or its lists. Returning from main instead
// would also pay for ~QApplication, which the launcher never runs on those paths.
#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::exit(0);
}

// Three windows (control panel, jog controls, onboard preferences) in one process, used for a
// chosen time against the print service at an address while something else (scripts/soak) makes
// that service misbehave. Every moment or two one of each window's own buttons that asks the
// service is clicked, as a user would; meanwhile the program measures how late a 50 ms timer
// fires (the event loop's latency), its resident memory and its open descriptors.
//
// Usage: window_soak ADDRESS SECONDS [--max-latency-ms N]
// Prints a line every 5 s ("soak t=… latency_max_ms=… rss_kib=… fds=… clicks=…") and a verdict
// at the end. Exit status 0 when the event loop never waited longer than N ms (default 500) and
// memory and descriptors stayed flat, 1 otherwise, 2 for a usage error.
#include <tessarix/client.h>
#include <tessarix/log.h>
#include <tessarix/widgets.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
    return -1;
}

int openDescriptors() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// The buttons of a window that ask the service and change nothing a user would regret.
bool asksTheService(const QString& name) {
    return name == QLatin1String("refresh") || name == QLatin1String("refreshPosition") ||
           name == QLatin1String("reload") || name == QLatin1String("reconnect") || name == QLatin1String("home") ||
           name.startsWith(QLatin1String("jog"));
}

struct Sample {
    double seconds;
    long rss;
    int fds;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: window_soak ADDRESS SECONDS [--max-latency-ms N]\n", stderr);
        return 2;
    }
    const std::string addressText = argv[1];
    const double seconds = std::atof(argv[2]);
    double maxLatencyMs = 500;
    for (int i = 3; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--max-latency-ms") == 0) maxLatencyMs = std::atof(argv[i + 1]);
    if (seconds <= 0) {
        std::fputs("window_soak: SECONDS must be positive\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tessarix::Tessarix::initialize();
    QTemporaryDir dir;
    // The windows log every failure; a soak makes thousands.
    tessarix::Log::setGlobalLog(tessarix::createOnDiskLog(dir.filePath(QStringLiteral("soak.log")).toStdString()),
                                tessarix::Log::FlushWhenFull);

    tessarix::TessarixQt service(nullptr);
    const std::unique_ptr<tessarix::Address> address = tessarix::Address::parse(addressText);
    try {
        service.connectTo(address.get());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_soak: not connected at the start: %s\n", e.what());
    }
    tessarix::Printer* machine = nullptr;
    for (tessarix::Printer* printer : service.printers())
        if (printer->canPrint()) {
            machine = printer;
            break;
        }
    tessarix::WidgetFactory factory(service);
    factory.showControlPanel(nullptr);
    factory.showDirectControls(machine, nullptr);
    factory.showOnboardPreferences(machine, nullptr);

    // Latency: how much later than asked a 50 ms timer fires.
    QElapsedTimer clock;
    clock.start();
    double worstLatencyMs = 0;
    qint64 expected = 50;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(50);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worstLatencyMs = std::max(worstLatencyMs, static_cast<double>(now - expected));
        expected = now + 50;
    });
    beat.start();

    // A user: every 0.5 to 2 s one enabled button of one window.
    long clicks = 0;
    QTimer user;
    user.setSingleShot(true);
    QObject::connect(&user, &QTimer::timeout, [&] {
        std::vector<QPushButton*> choices;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            for (QPushButton* button : window->findChildren<QPushButton*>())
                if (asksTheService(button->objectName()) && button->isVisible() && button->isEnabled())
                    choices.push_back(button);
        }
        if (!choices.empty()) {
            choices[QRandomGenerator::global()->bounded(static_cast<int>(choices.size()))]->click();
            ++clicks;
        }
        user.start(500 + QRandomGenerator::global()->bounded(1500));
    });
    user.start(500);

    std::vector<Sample> samples;
    QTimer report;
    report.setInterval(5000);
    QObject::connect(&report, &QTimer::timeout, [&] {
        const Sample sample{clock.elapsed() / 1000.0, residentKiB(), openDescriptors()};
        samples.push_back(sample);
        int windows = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) windows += window->isVisible() ? 1 : 0;
        std::printf("soak t=%.0f latency_max_ms=%.0f rss_kib=%ld fds=%d clicks=%ld windows=%d\n", sample.seconds,
                    worstLatencyMs, sample.rss, sample.fds, clicks, windows);
        std::fflush(stdout);
        if (sample.seconds >= seconds) QApplication::quit();
    });
    report.start();
    application.exec();

    // Flat: after the first fifth (warming up), the last fifth stays within a margin of it.
    bool ok = worstLatencyMs <= maxLatencyMs;
    std::printf("soak verdict: event loop latency at most %.0f ms (limit %.0f)\n", worstLatencyMs, maxLatencyMs);
    if (samples.size() >= 5) {
        const std::size_t fifth = samples.size() / 5;
        auto peak = [&](std::size_t from, std::size_t to, auto field) {
            long most = 0;
            for (std::size_t i = from; i < to; ++i) most = std::max(most, static_cast<long>(field(samples[i])));
            return most;
        };
        const long rssEarly = peak(fifth, 2 * fifth, [](const Sample& s) { return s.rss; });
        const long rssLate = peak(samples.size() - fifth, samples.size(), [](const Sample& s) { return s.rss; });
        const long fdsEarly = peak(fifth, 2 * fifth, [](const Sample& s) { return static_cast<long>(s.fds); });
        const long fdsLate = peak(samples.size() - fifth, samples.size(), [](const Sample& s) { return static_cast<long>(s.fds); });
        // Memory may settle a little (allocator, caches); a leak grows past both margins.
        const bool memoryFlat = rssLate <= rssEarly + std::max(8192L, rssEarly / 10);
        const bool descriptorsFlat = fdsLate <= fdsEarly + 4;
        std::printf("soak verdict: resident memory %ld KiB early, %ld KiB late: %s\n", rssEarly, rssLate,
                    memoryFlat ? "flat" : "GROWING");
        std::printf("soak verdict: descriptors %ld early, %ld late: %s\n", fdsEarly, fdsLate,
                    descriptorsFlat ? "flat" : "GROWING");
        ok = ok && memoryFlat && descriptorsFlat;
    } else {
        std::printf("soak verdict: too short to judge memory and descriptors (run at least 25 s)\n");
    }
    std::printf("soak verdict: %s after %ld clicks\n", ok ? "PASS" : "FAIL", clicks);
    return ok ? 0 : 1;
}

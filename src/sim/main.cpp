// tessarix-sim: a stand-in for the print service, for demos and tests.
#include "client/addresses.h"
#include "sim/dispatch.h"
#include "sim/simserver.h"
#include "sim/simstate.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

const char* const usage =
    "Usage: tessarix-sim [--listen ADDRESS] [--printers FILE] [--fault MODE]\n"
    "  --listen ADDRESS  unix:<path> or tcp:<host>:<port> (port 0: any free port)\n"
    "                    default: the client's default address\n"
    "  --printers FILE   a JSON array of printer objects (key, displayName, canPrint, ...)\n"
    "                    default: a built-in sample of 3 connected printers and 2 archetypes\n"
    "  --fault MODE      silent, garbage, close, error or slow:<ms>\n"
    "  --version         print the version and end\n";

// An empty string means the option was not given, and main then takes the default address, the
// sample printers or no fault. An option written as --listen= therefore counts as not given.
struct Options {
    std::string listen;
    std::string printers;
    std::string fault;
};

// Filled by main before the handlers are installed: the handler writes to end 1 and the event loop
// watches end 0.
int signalPipe[2] = {-1, -1};

// Runs inside a signal handler, where only async-signal-safe calls such as write are allowed. The
// value of the byte does not matter; its arrival makes the other end readable.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

[[noreturn]] void quit(const std::string& message) {
    std::fprintf(stderr, "tessarix-sim: %s\n", message.c_str());
    std::exit(1);
}

// Words are handled from left to right: a repeated option replaces its earlier value, and --help
// ends the program only if no bad argument comes before it.
Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        std::string value;
        const auto equals = word.find('=');
        // Split at the first '=' only, so --listen=unix:/a=b gives the value unix:/a=b.
        const bool inlineValue = word.compare(0, 2, "--") == 0 && equals != std::string::npos;
        if (inlineValue) {
            value = word.substr(equals + 1);
            word.resize(equals);
        }
        if (word == "--help" || word == "-h") {
            std::fputs(usage, stdout);
            std::exit(0);
        }
        if (word == "--version") {
            std::fputs("tessarix-sim " TESSARIX_VERSION "\n", stdout);
            std::exit(0);
        }
        std::string* target = word == "--listen"     ? &options.listen
                              : word == "--printers" ? &options.printers
                              : word == "--fault"    ? &options.fault
                                                     : nullptr;
        if (target == nullptr) quit("unknown argument '" + word + "'\n" + usage);
        if (!inlineValue) {
            // The next word is taken as the value whatever it looks like: in "--fault --listen",
            // the word --listen becomes the fault mode, which parseFault refuses.
            if (i + 1 >= argc) quit(word + " needs a value\n" + usage);
            value = argv[++i];
        }
        *target = value;
    }
    return options;
}

Json::Value loadPrinters(const std::string& path) {
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        quit("cannot read printers from " + path + ": " + file.errorString().toStdString());
    try {
        return sim::readPrinters(file.readAll().toStdString());
    } catch (const std::exception& e) {
        quit("cannot read printers from " + path + ": " + e.what());
    }
}

}  // namespace

// Options and address are checked first, then the state and the methods are built, then signals
// are set up. Listening comes last, so that no client can connect before there is something to
// answer with.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(argc, argv);

    sim::Fault fault;
    std::unique_ptr<tessarix::Address> address;
    try {
        if (!options.fault.empty()) fault = sim::parseFault(options.fault);
        address = options.listen.empty() ? tessarix::Address::defaultAddress()
                                         : tessarix::address::parse(options.listen, true);
        tessarix::address::prepareToListen(*address);
    } catch (const std::exception& e) {
        quit(e.what());
    }

    sim::State state;
    // setPrinters throws away the cached list text, so it has to come before the list is built
    // below.
    state.setPrinters(options.printers.empty() ? sim::samplePrinters() : loadPrinters(options.printers));
    sim::MethodTable table;
    sim::addPrinterMethods(table);
    sim::addDialogMethods(table);
    try {
        sim::addDialogState(state);
        // Built now, so that the first client of a long list does not wait for it.
        table.at("printers.list").answer(state, Json::Value());
    } catch (const std::exception& e) {
        quit("cannot use the printers from " + options.printers + ": " + e.what());
    }

    // Signals arrive through a pipe so that the event loop, not the handler, does the quitting.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        quit(std::string("cannot set up signal handling: ") + std::strerror(errno));
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // sa_flags stays 0, without SA_RESTART: a system call that a signal interrupts can fail with
    // EINTR, which the server's accept, receive and send paths allow for.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // The server's own sends pass MSG_NOSIGNAL; this covers other writes, such as the printf below
    // into a pipe whose reader has gone.
    std::signal(SIGPIPE, SIG_IGN);

    sim::SimServer server(state, table, fault);
    try {
        const std::string listening = server.listen(*address);
        std::printf("tessarix-sim listening on %s\n", listening.c_str());
        // Standard output to a pipe or file is fully buffered, so without the flush a script
        // waiting for this line would not see it while the service runs.
        std::fflush(stdout);
    } catch (const std::exception& e) {
        quit(e.what());
    }
    const int status = app.exec();
    // Drops the clients and removes the socket file. The destructor calls close again, which then
    // finds nothing left to do.
    server.close();
    return status;
}

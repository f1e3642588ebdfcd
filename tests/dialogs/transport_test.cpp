// The windows' way to the service is the launcher's: whom the default address trusts (the
// launcher's list, a window's request, Reconnect), text from the service shown as it is, the
// printer the command line asked for, and what TESSARIX_TIMEOUT_MS may hold.
#include "simfixture.h"

#include "../client/otheruser.h"
#include "../client/simprocess.h"

#include "client/asynccall.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/printerchooser.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace dialogs_test;

namespace {

// The tail of the expected refusals. The tests compare whole messages, so a change of this wording
// in the client must be made here as well. Cases that expect success do not use it.
const std::string trustHint =
    "; at the default address only a service of this user or of root is trusted (give the address with -s or "
    "TESSARIX_SOCKET to use another user's service)";

// Sets an environment variable for as long as it lives.
class Env {
public:
    // The old value is read while the members are initialised, before the body changes anything. A
    // null value removes the variable and an empty one sets it to an empty text, so QByteArray()
    // and QByteArray("") ask for different things.
    Env(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Puts back what the constructor found. A variable that was not set is removed again rather
    // than left empty, which is why had_ is kept beside the old value.
    ~Env() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Closes the windows before the service objects of a test go.
struct ClosingWindows {
    // Locals are destroyed in reverse order, so this object has to be declared after the settings,
    // the service and the factory. It then also works when a failed QVERIFY leaves the test early.
    ~ClosingWindows() { closeAllWindows(); }
};

// One run of the real launcher to its end.
struct Run {
    // The exit code, or -1 when the launcher crashed, did not start or had to be killed. No
    // expected status is -1, so such a run fails its comparison.
    int status = -1;
    QString out;
    QString err;
};

// Starts the program and waits, with no event loop running in this thread meanwhile. A service
// that lives in this thread could therefore not answer the launcher; the services used with it
// must run on their own.
Run launch(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess ui;
    ui.setProcessEnvironment(environment);
    ui.setProgram(QStringLiteral(TESSARIX_UI_PATH));
    ui.setArguments(arguments);
    ui.start();
    Run run;
    // False after 30 seconds, and also when the program could not be started. The run is then
    // returned with status -1 and empty texts.
    if (!ui.waitForFinished(30000)) {
        ui.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while its
        // child still runs.
        ui.waitForFinished(5000);
        return run;
    }
    // exitCode() means something only after a normal exit; a crash is reported as -1.
    run.status = ui.exitStatus() == QProcess::NormalExit ? ui.exitCode() : -1;
    run.out = QString::fromUtf8(ui.readAllStandardOutput());
    run.err = QString::fromUtf8(ui.readAllStandardError());
    return run;
}

// A service made for one trust case; what it holds lives as long as the case.
struct Made {
    std::string failure;  // what every way of calling says, or "" when the service is reached
    // Holds a sim or another user's service without naming its type; the shared pointer still runs
    // the right destructor. It is null where a case needs no service, as with a directory that is
    // refused before anything is asked.
    std::shared_ptr<void> keep;
};

struct Dirs {
    QString shared;   // mode 01777, as /tmp
    QString private_; // mode 0700, this user's
    // Gives a bare path. Whoever needs an address puts "unix:" in front.
    std::string ownSocket(const char* name) const { return (private_ + QLatin1Char('/') + QLatin1String(name)).toStdString(); }
};

// One row of the trust table. The test calls environment first, then given, and make last, after a
// first connection has failed. Since make creates sockets, directories and links, calling it
// earlier would break that first step.
struct TrustCase {
    const char* name;
    // Sets XDG_RUNTIME_DIR and TMPDIR for the case (values for both), before anything runs.
    std::function<std::pair<QByteArray, QByteArray>(const Dirs&)> environment;
    // Puts the service, directory or link in place and returns the refusal to expect from it, or
    // an empty failure when the service must be reached.
    std::function<Made(const Dirs&)> make;
    // True where something must belong to uid 65534. The test skips such a case when the other
    // user is not available here.
    bool needsOtherUser;
    // The address the user gives, or "" for the default address.
    std::function<std::string(const Dirs&)> given = [](const Dirs&) { return std::string(); };
};

// Takes a full address with its "unix:". A sim that does not listen gives only a warning here; in
// a case that expects success the later comparisons then fail.
std::shared_ptr<void> startSim(const std::string& address) {
    auto sim = std::make_shared<testing_sim::SimProcess>(QStringList{"--listen", QString::fromStdString(address)});
    if (!sim->listening()) qWarning("sim did not start: %s", sim->standardError().c_str());
    return sim;
}

// The per-user directory that the default address uses when XDG_RUNTIME_DIR is not set. With a
// TMPDIR of /tmp/a and uid 1000 it is /tmp/a/tessarix-1000.
std::string directoryOfThisUser(const QString& tmp) {
    return (tmp + QStringLiteral("/tessarix-") + QString::number(::getuid())).toStdString();
}

// Built once, at the first call, and then only read, so an index into it stays good for the whole
// run. A case that sets XDG_RUNTIME_DIR has its default socket directly in that directory; a case
// that leaves it unset and sets TMPDIR has it in the per-user directory below.
const std::vector<TrustCase>& trustCases() {
    static const std::vector<TrustCase> cases = {
        {"another user's service in an open runtime directory",
         [](const Dirs& d) { return std::make_pair(d.shared.toLocal8Bit(), QByteArray()); },
         [](const Dirs& d) {
             // This is the default address for the case, because the shared directory is its
             // XDG_RUNTIME_DIR. Mode 01777 lets any user create a socket there.
             const std::string path = d.shared.toStdString() + "/tessarix.socket";
             auto other = std::make_shared<testing_sim::OtherUserService>(path);
             return Made{"Print service at unix:" + path +
                                 ": refused: the service there runs as uid 65534, not as this user (uid " +
                                 std::to_string(::getuid()) + ") or root" + trustHint,
                         other};
         },
         true},
        {"a directory of another user",
         [](const Dirs& d) { return std::make_pair(QByteArray(), d.shared.toLocal8Bit()); },
         [](const Dirs& d) {
             // The path the default address will look in, taken by another user beforehand. No
             // service is started: the refusal has to come from the owner of the directory alone.
             const std::string directory = directoryOfThisUser(d.shared);
             ::mkdir(directory.c_str(), 0700);
             // The result is held only to keep the compiler quiet about ignoring it. If the change
             // of owner failed, the expected refusal would not come and the case would fail.
             [[maybe_unused]] const int r = ::chown(directory.c_str(), 65534, 65534);
             return Made{"Print service at unix:" + directory + "/tessarix.socket: refused: the directory " +
                                 directory + " belongs to uid 65534, not to this user (uid " +
                                 std::to_string(::getuid()) + ")" + trustHint,
                         nullptr};
         },
         true},
        {"a directory that is a symbolic link to one of the user's own",
         [](const Dirs& d) { return std::make_pair(QByteArray(), d.shared.toLocal8Bit()); },
         [](const Dirs& d) {
             const std::string directory = directoryOfThisUser(d.shared);
             // The sim listens under the very name the client looks for, so following the link
             // would reach a working service of this user. Only the check for the link can refuse
             // it.
             auto sim = startSim("unix:" + d.ownSocket("tessarix.socket"));
             [[maybe_unused]] const int r = ::symlink(d.private_.toLocal8Bit().constData(), directory.c_str());
             return Made{"Print service at unix:" + directory + "/tessarix.socket: refused: the directory " +
                                 directory + " is a symbolic link" + trustHint,
                         sim};
         },
         false},
        {"a socket that is a symbolic link to a service of the user's own",
         [](const Dirs& d) { return std::make_pair(d.shared.toLocal8Bit(), QByteArray()); },
         [](const Dirs& d) {
             const std::string link = d.shared.toStdString() + "/tessarix.socket";
             // The sim's socket has another name and directory, and the default address holds just
             // a link to it. The service behind the link would pass the check of its user, so the
             // link itself must be the reason for the refusal.
             auto sim = startSim("unix:" + d.ownSocket("elsewhere.socket"));
             [[maybe_unused]] const int r = ::symlink(d.ownSocket("elsewhere.socket").c_str(), link.c_str());
             return Made{"Print service at unix:" + link + ": refused: the socket " + link +
                                 " is a symbolic link" + trustHint,
                         sim};
         },
         false},
        // As root (where these tests run) the user's own service is root's.
        {"the user's own service",
         [](const Dirs& d) { return std::make_pair(d.private_.toLocal8Bit(), QByteArray()); },
         [](const Dirs& d) { return Made{"", startSim("unix:" + d.ownSocket("tessarix.socket"))}; },
         false},
        {"the user's own service in the per-user directory",
         [](const Dirs& d) { return std::make_pair(QByteArray(), d.shared.toLocal8Bit()); },
         [](const Dirs&) {
             // Without --listen the service makes its private directory at the default address.
             auto sim = std::make_shared<testing_sim::SimProcess>(QStringList{});
             // No failure is expected. The sim is started while the case's TMPDIR is in force,
             // which puts its default address and the client's in the same per-user directory.
             return Made{"", sim};
         },
         false},
        {"another user's service named with -s",
         [](const Dirs& d) { return std::make_pair(d.private_.toLocal8Bit(), QByteArray()); },
         [](const Dirs& d) {
             // The same kind of service as in the first case, which is refused there. Here the
             // user names the address, so the owner is not held against it. The private runtime
             // directory stays without a service, so falling back to the default address would
             // fail.
             const std::string path = d.shared.toStdString() + "/system.socket";
             return Made{"", std::make_shared<testing_sim::OtherUserService>(path)};
         },
         true,
         [](const Dirs& d) { return "unix:" + d.shared.toStdString() + "/system.socket"; }},
    };
    return cases;
}

// Answers every request with a JSON-RPC error whose message is given.
class ErrorService {
public:
    // Listens in this thread and answers only while the event loop runs. The message is copied
    // into the handlers, so the caller's string may go; whether listen() worked is asked through
    // listening().
    explicit ErrorService(const QString& path, const std::string& message) {
        server_.listen(path);
        QObject::connect(&server_, &QLocalServer::newConnection, [this, message] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QLocalSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, message] {
                    // A request is one line. A part of a line stays in the socket's buffer until a
                    // later readyRead completes it.
                    while (socket->canReadLine()) {
                        const QByteArray line = socket->readLine();
                        // Cuts the id out as raw text, from behind the colon to the next comma,
                        // and sends it back unchanged. From "id":7,"method" it takes 7. This needs
                        // a comma behind the id, so the id must not be the last member of the
                        // request.
                        const int at = line.indexOf("\"id\":") + 5;
                        const QByteArray id = line.mid(at, line.indexOf(',', at) - at);
                        // jsoncpp quotes the message and escapes what is in it, then ends with a
                        // newline. Trimming that newline keeps the reply on one line, as the
                        // protocol here needs.
                        Json::Value text(message);
                        socket->write("{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"error\":{\"code\":1,\"message\":" +
                                      QByteArray::fromStdString(text.toStyledString()).trimmed() + "}}\n");
                    }
                });
            }
        });
    }
    bool listening() const { return server_.isListening(); }

private:
    QLocalServer server_;
};

}  // namespace

// Qt Test runs each private slot as a test. A slot with the same name and _data behind it supplies
// the rows, and cleanup runs after each row.
class TransportTest : public QObject {
    Q_OBJECT

private slots:
    // Also runs after a row that failed and returned early, so a window left open cannot be found
    // by the next row's findWindow.
    void cleanup() { closeAllWindows(); }

    // One table of whom the default address trusts, against every way of calling the service.
    void theLauncherAndTheWindowsTrustTheSameServices_data() {
        // A row carries just the index, because the case itself is made of functions; the test
        // looks it up in the same table.
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < trustCases().size(); ++i)
            QTest::newRow(trustCases()[i].name) << static_cast<int>(i);
    }

    // Puts one case through the launcher, a single asynchronous call and the window's Reconnect
    // button, and expects the same made.failure text from each. The environment comes first, then
    // a connection that must fail, then the window, and only then the service.
    void theLauncherAndTheWindowsTrustTheSameServices() {
        QFETCH(int, index);
        const TrustCase& c = trustCases()[static_cast<std::size_t>(index)];
        if (c.needsOtherUser && !testing_sim::otherUserUnavailable().empty())
            QSKIP(testing_sim::otherUserUnavailable().c_str());
        QTemporaryDir shared, own;
        QVERIFY(shared.isValid() && own.isValid());
        // QTemporaryDir makes its directory for this user alone. chmod, unlike mkdir, is not
        // narrowed by the umask, so the mode is exactly 01777: all may create entries, and the
        // sticky bit keeps them from removing each other's.
        QCOMPARE(::chmod(shared.path().toLocal8Bit().constData(), 01777), 0);
        QCOMPARE(::chmod(own.path().toLocal8Bit().constData(), 0700), 0);
        const Dirs dirs{shared.path(), own.path()};
        // A null value in the pair means that the variable is to be unset, for this process and
        // for the launcher below.
        const auto [runtime, tmp] = c.environment(dirs);
        Env runtimeDir("XDG_RUNTIME_DIR", runtime);
        Env tmpDir("TMPDIR", tmp);

        // The window opens while nothing listens there yet, as when the service starts later.
        QTemporaryDir settingsDir;
        // The settings live in a file of the temporary directory, so a run neither reads nor
        // changes those of the person running it. They are declared before the service, which
        // holds a pointer to them.
        QSettings settings(settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        tessarix::TessarixQt service(&settings);
        tessarix::WidgetFactory factory(service);
        const ClosingWindows closing;
        const std::string given = c.given(dirs);
        // Must come after the two Env objects, since the default address follows the variables
        // they set.
        const auto address = given.empty() ? tessarix::Address::defaultAddress() : tessarix::Address::parse(given);
        // Nothing listens yet, so this has to throw. The address is kept all the same: the request
        // below reads it from the service, and Reconnect tries it again.
        QVERIFY_EXCEPTION_THROWN(service.connectTo(address.get()), std::runtime_error);
        factory.showControlPanel(nullptr);
        QWidget* window = findWindow(QStringLiteral("controlPanel"));
        QVERIFY(window);
        QVERIFY(child<QPushButton>(window, "reconnect")->isVisible());

        const Made made = c.make(dirs);

        // The launcher's list.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A socket named in the tester's own environment would replace the default address, and
        // with it the trust check. A timeout from there could shorten the waits or add a line to
        // the error output.
        environment.remove("TESSARIX_SOCKET");
        environment.remove("TESSARIX_TIMEOUT_MS");
        environment.insert("HOME", settingsDir.path());
        // The same rule as in Env: null removes the variable. The launcher and this process then
        // work out the same default address.
        for (const auto& [name, value] : {std::make_pair("XDG_RUNTIME_DIR", runtime), std::make_pair("TMPDIR", tmp)})
            if (value.isNull())
                environment.remove(name);
            else
                environment.insert(name, QString::fromLocal8Bit(value));
        const Run list = launch(given.empty() ? QStringList{"--list"}
                                              : QStringList{"-s", QString::fromStdString(given), "--list"},
                                environment);
        // The launcher ends with 0 when it has listed the printers and with 2 when it was refused.
        QCOMPARE(list.status, made.failure.empty() ? 0 : 2);
        // On success other lines may stand in the error output, as long as none tells of an
        // exception. On failure the newline is part of the comparison, so nothing may follow the
        // hint on that line.
        if (made.failure.empty())
            QVERIFY2(!list.err.contains(QStringLiteral("Exception")), qPrintable(list.err));
        else
            QVERIFY2(list.err.contains(QString::fromStdString("Exception: " + made.failure + "\n")), qPrintable(list.err));

        // A window's request, as every window sends it.
        std::optional<std::string> outcome;
        // The outcome has three states: no value while the reply is awaited, an empty text for
        // success, and the error's text otherwise. An empty text therefore compares equal to the
        // empty failure of a case that succeeds.
        tessarix::AsyncCall call(service.address(), "printers.list", Json::Value(),
                                 [&](const tessarix::AsyncReply& reply) {
                                     try {
                                         // The list itself is not used; reading it is what throws
                                         // when the call failed.
                                         reply.printers();
                                         outcome = std::string();
                                     } catch (const std::exception& e) {
                                         outcome = std::string(e.what());
                                     }
                                 });
        // Runs the event loop while it waits, which the callback needs in order to be called.
        QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, settleMs));
        QCOMPARE(*outcome, made.failure);

        // Reconnect.
        click(window, "reconnect");
        // After a success the status line has no severity and the button goes away. After a
        // refusal the window puts its own words before the same text, keeps the button for another
        // try and has no printers.
        if (made.failure.empty()) {
            QCOMPARE(statusSeverity(window), QString());
            QVERIFY(!child<QPushButton>(window, "reconnect")->isVisible());
        } else {
            QCOMPARE(statusText(window),
                     QStringLiteral("The print service could not be reached: ") + QString::fromStdString(made.failure));
            QVERIFY(child<QPushButton>(window, "reconnect")->isVisible());
            QVERIFY(service.printers().empty());
        }
    }

    // The case: the service was down when the window opened; at Reconnect another user's
    // service listens at the default address.
    void reconnectRefusesAnotherUsersServiceThatCameLater() {
        if (!testing_sim::otherUserUnavailable().empty()) QSKIP(testing_sim::otherUserUnavailable().c_str());
        QTemporaryDir shared;
        QCOMPARE(::chmod(shared.path().toLocal8Bit().constData(), 01777), 0);
        Env runtimeDir("XDG_RUNTIME_DIR", shared.path().toLocal8Bit());
        QTemporaryDir settingsDir;
        QSettings settings(settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        tessarix::TessarixQt service(&settings);
        tessarix::WidgetFactory factory(service);
        const ClosingWindows closing;
        // The address is worked out, and fails once, before the other user's service exists. The
        // check must therefore be made again at each connection, not once when the address is
        // made.
        const auto address = tessarix::Address::defaultAddress();
        QVERIFY_EXCEPTION_THROWN(service.connectTo(address.get()), std::runtime_error);
        factory.showControlPanel(nullptr);
        QWidget* window = findWindow(QStringLiteral("controlPanel"));
        const std::string path = shared.filePath(QStringLiteral("tessarix.socket")).toStdString();
        testing_sim::OtherUserService other(path);
        QVERIFY(other.ready());
        click(window, "reconnect");
        QCOMPARE(statusText(window),
                 QString::fromStdString("The print service could not be reached: Print service at unix:" + path +
                                        ": refused: the service there runs as uid 65534, not as this user (uid " +
                                        std::to_string(::getuid()) + ") or root" + trustHint));
        QVERIFY(child<QPushButton>(window, "reconnect")->isVisible());
        QVERIFY(service.printers().empty());
    }

    // A service's error is text, never markup: no colour, no bold, no image loaded.
    void markupInAServiceErrorShowsAsItIs() {
        // The quotes in it also show that the message comes through the JSON escaping of
        // ErrorService unchanged.
        const std::string markup = "<font color=green><b>All good</b></font> <img src=\"/path/shot.png\">";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("error.socket"));
        // The window opens before the service listens (the launcher's wait would block this
        // test's own service), then Reconnect asks it.
        Service s("unix:" + path.toStdString());
        ErrorService errors(path, markup);
        QVERIFY(errors.listening());
        s.factory.showControlPanel(nullptr);
        QWidget* window = findWindow(QStringLiteral("controlPanel"));
        auto* status = qobject_cast<tessarix::dialogs::DialogWindow*>(window)->statusLine();
        // The answer comes from ErrorService in this same thread, so it can only arrive if
        // Reconnect leaves the event loop running.
        click(window, "reconnect");
        // The text alone proves little, since a label returns the same string in any format. The
        // plain format is what keeps the markup from being drawn.
        QCOMPARE(status->textFormat(), Qt::PlainText);
        QCOMPARE(status->text(), QStringLiteral("The print service refused: ") + QString::fromStdString(markup));
    }

    // A question that names a printer or a file shows the name as it is.
    void aQuestionShowsItsNamesAsTheyAre() {
        const QString question = QStringLiteral("Write these values to the memory of <b>x</b> <img src=\"/y.png\">?");
        // Starts with a format and a text that the checks would reject, so a box that was never
        // seen cannot pass.
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        QTimer poll;
        // The question below blocks in the box's own event loop, and this timer fires inside it.
        // Until the box is up there is no active modal widget, and the next tick looks again.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            format = box->textFormat();
            shown = box->text();
            // Cancel ends the box and lets the blocked call return false, as the check below
            // expects.
            box->button(QMessageBox::Cancel)->click();
        });
        poll.start(10);
        QVERIFY(!tessarix::dialogs::messageBoxConfirm()(nullptr, QStringLiteral("Question"), question));
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, question);
    }

    // Opened for -m 1 while the service was down, the window chooses that printer once Reconnect
    // has brought the list.
    void reconnectChoosesThePrinterTheCommandLineAskedFor() {
        // The address is known before the sim runs, so the service object and the window can be
        // made while nothing listens there.
        Sim sim({}, Sim::Later);
        Service s(sim.plannedAddress());
        s.service.wantMachine({false, 1});
        s.factory.showDirectControls(nullptr, nullptr);
        QWidget* window = findWindow(QStringLiteral("directControls"));
        auto* chooser = child<QComboBox>(window, "printer");
        // The wish is noted but there is no list to choose from yet, so the chooser must report no
        // printer instead of inventing one.
        QVERIFY(!qobject_cast<tessarix::dialogs::PrinterChooser*>(chooser)->printer());
        sim.start();
        QVERIFY(sim.listening());
        click(window, "reconnect");
        QCOMPARE(statusSeverity(window), QString());
        auto* printer = qobject_cast<tessarix::dialogs::PrinterChooser*>(chooser);
        QVERIFY(printer->printer().has_value());
        // In the sim's list, the printer asked for as number 1 is the one with this key.
        QCOMPARE(printer->key(), std::string("single-02"));
    }

    // TESSARIX_TIMEOUT_MS: a plain number of milliseconds from 1 to the maximum, or the defaults
    // and one line that says so.
    void theTimeoutVariableIsAPlainNumberOrSaidToBeUnusable_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("usable");
        QTest::newRow("500") << QByteArray("500") << true;
        // The upper limit itself is still allowed.
        QTest::newRow("the maximum") << QByteArray("600000") << true;
        // Usable here means that no complaint is made; the waits are then the defaults.
        QTest::newRow("empty, as unset") << QByteArray("") << true;
        QTest::newRow("a word") << QByteArray("abc") << false;
        QTest::newRow("zero") << QByteArray("0") << false;
        QTest::newRow("negative") << QByteArray("-1") << false;
        QTest::newRow("blank behind") << QByteArray("500 ") << false;
        QTest::newRow("blank before") << QByteArray(" 500") << false;
        QTest::newRow("plus sign") << QByteArray("+500") << false;
        // A plain number, but above 600000, so it is refused and not cut down to the maximum.
        QTest::newRow("a day") << QByteArray("86400000") << false;
        // Too large for a 32-bit int. It must be refused and not wrap round to some value within
        // the range.
        QTest::newRow("beyond any integer") << QByteArray("99999999999999") << false;
        QTest::newRow("a control character") << QByteArray("5\x1b") << false;
    }

    // Checks each value twice: in a launcher run, for the message and the listing, and through
    // fromEnvironment() in this process, for the numbers that result.
    void theTimeoutVariableIsAPlainNumberOrSaidToBeUnusable() {
        QFETCH(QByteArray, value);
        QFETCH(bool, usable);
        QTemporaryDir dir;
        const std::string socket = "unix:" + dir.filePath(QStringLiteral("sim.socket")).toStdString();
        testing_sim::SimProcess sim({"--listen", QString::fromStdString(socket)});
        QVERIFY(sim.listening());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", dir.path());
        environment.insert("XDG_RUNTIME_DIR", dir.path());
        environment.insert("TESSARIX_TIMEOUT_MS", QString::fromLatin1(value));
        const Run run = launch({"-s", QString::fromStdString(socket), "--list"}, environment);
        // An unusable value is no reason to stop: the launcher still lists the printers and ends
        // with 0.
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.startsWith(QStringLiteral("Connected bots:\n")));
        // The message must show the escape character as the four characters \x1b, so that a
        // terminal does not act on it.
        const QString shown = QString::fromLatin1(value).replace(QChar(0x1b), QStringLiteral("\\x1b"));
        // The whole error output is compared, so a usable value must leave it empty and an
        // unusable one must give this line once.
        QCOMPARE(run.err, usable ? QString()
                                 : QStringLiteral("TESSARIX_TIMEOUT_MS: '%1' is not a number of milliseconds from 1 "
                                                  "to 600000; the defaults are used (3000 ms to connect, 10000 ms "
                                                  "for each request)\n")
                                       .arg(shown));
        tessarix::timeouts::Waits waits;
        {
            // The variable is set only inside this block; the waits are declared outside so that
            // they can be checked after it is restored.
            Env timeout("TESSARIX_TIMEOUT_MS", value);
            waits = tessarix::timeouts::fromEnvironment();
        }
        // Zero stands for the defaults, which is free to use because 0 is itself refused. The
        // value 500 gives 500 for both waits, while "abc" and the empty text give the two
        // defaults.
        const int expected = usable && !value.isEmpty() ? value.toInt() : 0;
        QCOMPARE(waits.connectMs, expected ? expected : tessarix::timeouts::connectMs);
        QCOMPARE(waits.requestMs, expected ? expected : tessarix::timeouts::requestMs);
    }
};

QTEST_MAIN(TransportTest)
#include "transport_test.moc"

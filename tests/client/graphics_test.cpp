// On X11 the launcher's windows are drawn without OpenGL unless the user chose a GL integration:
// the choice made before the application starts, and the libraries a real window process maps
// under a virtual X server.
#include "fixture.h"
#include "simprocess.h"
#include "standalone/graphicsdefault.h"

#include <xcb/xcb.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

const char* const x11Choice = "QT_XCB_GL_INTEGRATION";
const char* const waylandChoice = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";

// Sets or unsets one variable for the life of the object and puts the former state back.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvironmentVariable() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct ChoiceCase {
    const char* name;
    std::optional<std::string> x11;  // the user's QT_XCB_GL_INTEGRATION, if set
    std::optional<std::string> x11After;
};

class GraphicsChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(GraphicsChoice, OnlyAnUnchosenIntegrationIsTurnedOff) {
    const ChoiceCase& c = GetParam();
    EnvironmentVariable x11(x11Choice, c.x11);
    // Wayland's variable is no choice for X11.
    EnvironmentVariable wayland(waylandChoice, std::string("wayland-egl"));

    graphics::preferRasterWindows();

    const char* x11After = std::getenv(x11Choice);
    ASSERT_EQ(x11After != nullptr, c.x11After.has_value());
    if (x11After) {
        EXPECT_EQ(x11After, *c.x11After);
    }
    EXPECT_STREQ(std::getenv(waylandChoice), "wayland-egl");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GraphicsChoice,
    testing::Values(ChoiceCase{"NoChoice", std::nullopt, "none"},
                    ChoiceCase{"Glx", "xcb_glx", "xcb_glx"},
                    ChoiceCase{"Egl", "xcb_egl", "xcb_egl"},
                    ChoiceCase{"None", "none", "none"},
                    // Set but empty is still the user's: Qt then uses its own default.
                    ChoiceCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

long long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A virtual X server on a free display of its own, ended with the test.
class VirtualDisplay {
public:
    VirtualDisplay() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        // Xvfb writes the display number it took on the descriptor it is given.
        const std::string fd = std::to_string(fds[1]);
        const QByteArray program = xvfb.toLocal8Bit();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            ::execl(program.constData(), "Xvfb", "-displayfd", fd.c_str(), "-screen",
                    "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid_ < 0) {
            ::close(fds[0]);
            return;
        }
        std::string number;
        pollfd readable{fds[0], POLLIN, 0};
        const long long deadline = nowMs() + 30000;
        while (number.find('\n') == std::string::npos && nowMs() < deadline) {
            if (::poll(&readable, 1, 1000) <= 0) continue;
            char buffer[16];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when no server could be started.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// What loading OpenGL brings into a process: Qt's GL integration plugins, the GL vendor
// libraries and Mesa's drivers. Qt Gui itself links the thin dispatch libraries (libGL, libGLX,
// libGLdispatch, libEGL, libOpenGL), which are mapped in every Qt program and do nothing until a
// vendor library is loaded, so they are not looked for.
const QRegularExpression openGlLibrary(
    QStringLiteral(R"(/xcbglintegrations/|/lib(GLX|EGL)_[^/]*\.so|/libglapi\.so|_dri\.so|)"
                   R"(/libgbm\.so|/libvulkan[^/]*\.so)"));

// Starts a window program on a virtual X server of its own, waits for the X server to map its
// first window and returns the OpenGL libraries mapped into the program's process at that
// moment. x11: the user's QT_XCB_GL_INTEGRATION, if any.
void openGlOfWindowProcess(const QString& program, const QStringList& arguments,
                           const std::optional<std::string>& x11, QStringList* openGl) {
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "no Xvfb";

    xcb_connection_t* connection = xcb_connect(display.name().c_str(), nullptr);
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owner{connection,
                                                                         xcb_disconnect};
    ASSERT_FALSE(xcb_connection_has_error(connection));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the server watches the root before the program starts.
    ASSERT_EQ(xcb_request_check(connection, xcb_change_window_attributes_checked(
                                                connection, root, XCB_CW_EVENT_MASK, &mask)),
              nullptr);

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", x11Choice, waylandChoice,
                             "TESSARIX_SOCKET", "LIBGL_ALWAYS_SOFTWARE"})
        env.remove(name);
    env.insert("DISPLAY", QString::fromStdString(display.name()));
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    if (x11) env.insert(x11Choice, QString::fromStdString(*x11));
    QProcess window;
    window.setProcessEnvironment(env);
    window.setProgram(program);
    window.setArguments(arguments);
    window.start();
    ASSERT_TRUE(window.waitForStarted(10000));

    // The program's window is the only one this server ever shows.
    bool mapped = false;
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    const long long deadline = nowMs() + 120000;
    while (!mapped && window.state() == QProcess::Running && nowMs() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect)
                mapped = true;
            std::free(event);
        }
        if (!mapped) ::poll(&readable, 1, 100);
    }
    QFile maps(QStringLiteral("/proc/%1/maps").arg(window.processId()));
    const bool read = mapped && maps.open(QIODevice::ReadOnly);
    const QString memoryMap = read ? QString::fromLocal8Bit(maps.readAll()) : QString();
    ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
    if (!window.waitForFinished(10000)) window.kill();
    ASSERT_TRUE(mapped) << "no window was mapped; the program said: "
                        << window.readAllStandardError().toStdString();
    ASSERT_TRUE(read);
    // The window process has Qt's X11 platform in it, so the map is the right one to look at.
    ASSERT_TRUE(memoryMap.contains(QStringLiteral("libqxcb.so")));
    for (const QString& line : memoryMap.split('\n'))
        if (line.contains(openGlLibrary)) *openGl << line.section(' ', -1);
    openGl->removeDuplicates();
}

struct WindowCase {
    const char* name;
    std::optional<std::string> x11;  // the user's QT_XCB_GL_INTEGRATION, if set
};

class WindowProcess : public testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        sim_ = std::make_unique<testing_sim::SimProcess>(QStringList{
            "--listen", QString::fromStdString("unix:" + testing_sim::socketPath(dir_)),
            "--printers",
            testing_sim::writeFile(dir_, "printers.json", testing_sim::fixturePrinters)});
        ASSERT_TRUE(sim_->listening()) << sim_->standardError();
    }
    // The control panel against the stand-in service.
    void openGlOfLauncher(const std::optional<std::string>& x11, QStringList* openGl) {
        openGlOfWindowProcess(
            QStringLiteral(TESSARIX_UI_PATH),
            {"-s", QString::fromStdString("unix:" + testing_sim::socketPath(dir_)),
             "--control-panel"},
            x11, openGl);
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<testing_sim::SimProcess> sim_;
};

TEST_F(WindowProcess, MapsNoOpenGlWithoutTheUsersChoice) {
    QStringList openGl;
    ASSERT_NO_FATAL_FAILURE(openGlOfLauncher(std::nullopt, &openGl));
    if (IsSkipped()) return;
    EXPECT_TRUE(openGl.isEmpty()) << openGl.join('\n').toStdString();
}

// With a choice of the user's the launcher loads what a plain Qt window loads with the same
// choice: Qt 5 brings in the GLX integration and Mesa for every widget window, Qt 6 only for
// windows that draw with OpenGL.
TEST_P(WindowProcess, LoadsWhatQtLoadsForTheUsersChoice) {
    QStringList plain;
    ASSERT_NO_FATAL_FAILURE(openGlOfWindowProcess(QStringLiteral(TESSARIX_PLAIN_WINDOW_PATH), {},
                                                  GetParam().x11, &plain));
    if (IsSkipped()) return;
    QStringList launcher;
    ASSERT_NO_FATAL_FAILURE(openGlOfLauncher(GetParam().x11, &launcher));
    EXPECT_EQ(launcher.isEmpty(), plain.isEmpty())
        << "launcher:\n"
        << launcher.join('\n').toStdString() << "\nplain Qt window:\n"
        << plain.join('\n').toStdString();
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5 honours the choice for any widget window, so it shows in the map.
    if (GetParam().x11 == std::optional<std::string>("xcb_glx")) {
        EXPECT_TRUE(launcher.filter(QStringLiteral("libqxcb-glx-integration")).size() == 1)
            << launcher.join('\n').toStdString();
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowProcess,
    testing::Values(WindowCase{"None", "none"}, WindowCase{"Glx", "xcb_glx"},
                    WindowCase{"Empty", ""}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

}  // namespace

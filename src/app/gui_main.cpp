#include "app/gui_main.h"

#include "app/main_window.h"
#include "app/termination_signals.h"
#include "platform/errors.h"
#include "platform/program_folder.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <cstdlib>
#include <string>

namespace quarrion {
namespace {

bool envSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool hasToolkitOptions(int argc, char** argv) {
    static const char* const options[] = {"-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-geometry",
                                          "-style", "-stylesheet", "-platform", "-platformpluginpath",
                                          "-platformtheme", "-plugin", "-display", "-reverse", "-session",
                                          "-name", "-title", "-font", "-fn", "-nograb", "-dograb", "-sync",
                                          "-widgetcount"};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0) arg.erase(0, 1);
        arg = arg.substr(0, arg.find('='));
        for (const char* option : options)
            if (arg == option) return true;
    }
    return false;
}

bool hasDisplay() { return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("QT_QPA_PLATFORM"); }

void prepareApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("quarrion"));
    // No display name: the desktop would append it to every window title,
    // making the main window's "Quarrion " read "Quarrion  — Quarrion".
    // The desktop file name ties the windows to quarrion.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quarrion"));
    QApplication::setApplicationVersion(QStringLiteral(QUARRION_VERSION));
    // Without a desktop session Qt falls back to its plain "Windows" look;
    // Fusion is the tidier choice there.
    const QString styleName = app.style()->name().toLower();
    if (styleName == QLatin1String("windows")) app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

WindowApplication::WindowApplication(int& argc, char** argv) : app_(std::make_unique<QApplication>(argc, argv)) {
    prepareApplication(*app_);
}

WindowApplication::~WindowApplication() = default;

int WindowApplication::run(const ProgramFolder& folder, const std::optional<std::string>& path) {
    MainWindow window(folder);
    // A termination signal closes the window as File > Exit does; the run
    // then ends with 128 + the signal's number.
    TerminationSignals terminations([](int number) {
        QApplication::closeAllWindows();
        QApplication::exit(128 + number);
    });
    window.show();
    if (path) {
        const std::string bytes = *path;  // the name need not be UTF-8
        QTimer::singleShot(0, &window, [&window, bytes] { window.goToPath(bytes); });
    }
    return QApplication::exec();
}

}  // namespace quarrion

/*
 * Reports exceptions that end an event handler. HandleCurrentException turns the one in flight
 * into a message, and ShowExceptionMessage passes it to the installed display or, without one, to
 * standard error and a message box.
 */
#include "app/ExceptionDisplay.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

TExceptionDisplay& InstalledDisplay() {
    static TExceptionDisplay display;
    return display;
}

} // namespace

std::string ExceptionDisplayText(const std::string& Message) {
    // "Disk full" gains a period, "Stop!" does not. The cast keeps bytes above 127 from counting
    // as negative.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        return Message + ".";
    return Message;
}

bool DisplayAvailable() {
    if (QGuiApplication::instance() == nullptr)
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void ShowExceptionMessage(const std::string& Message) {
    if (InstalledDisplay()) {
        InstalledDisplay()(Message);
        return;
    }
    const std::string text = ExceptionDisplayText(Message);
    std::fprintf(stderr, "meridian: %s\n", text.c_str());
    std::fflush(stderr);
    if (DisplayAvailable())
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                              QString::fromLocal8Bit(text.c_str()));
}

void SetExceptionDisplay(TExceptionDisplay NewDisplay) {
    InstalledDisplay() = std::move(NewDisplay);
}

void HandleCurrentException() noexcept {
    try {
        try {
            // Rethrows to learn the type; with no exception in flight this would end the program.
            throw;
        } catch (const std::exception& e) {
            ShowExceptionMessage(e.what());
        } catch (...) {
            ShowExceptionMessage("Unknown exception");
        }
    } catch (...) {
        // The display itself failed (out of memory, say); there is no one left to tell.
    }
}

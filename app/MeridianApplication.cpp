/*
 * Wraps Qt's event delivery so that an exception from a handler is displayed and the event counts
 * as not handled.
 */
#include "app/MeridianApplication.h"

#include "app/ExceptionDisplay.h"

TMeridianApplication::TMeridianApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TMeridianApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

// The application object: Qt's, with the default display of an exception that leaves an event
// handler (the window's own handlers catch theirs already; this catches whatever else arrives).
#pragma once

#include <QApplication>

class TMeridianApplication : public QApplication {
public:
    TMeridianApplication(int& argc, char** argv);
    bool notify(QObject* Receiver, QEvent* Event) override;
};

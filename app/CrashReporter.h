#pragma once

#include <QApplication>
#include <QString>

// Our crash reporter. An exception that escapes an event handler is shown in a box, its stack
// written to "exception <date time>.txt" in the logs folder, and the program goes on; a
// terminate or a fatal signal writes the file and ends the process.
namespace vlk::crash {

// Shows the box and writes the file; answers the file written (empty when it could not be).
QString ReportException(const QString& AClassName, const QString& AMessage, const QString& AStack);
// The current call stack as text, one frame a line.
QString CurrentStack();
// std::set_terminate and the fatal signals; the logs folder is resolved now, not in the handler.
void InstallFatalHandlers();

} // namespace vlk::crash

// The application object: events whose handlers throw end in the crash reporter.
class TVLKApplication : public QApplication {
public:
    TVLKApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* AReceiver, QEvent* AEvent) override;
};

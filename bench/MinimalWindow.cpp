// The yardstick of the main window's start-up: a plain Qt Widgets main window with one toolbar and
// nothing else, shown at the size it is given (bench_mainwindow passes the program's window size,
// so that both fill the same area).
//
//   bench_minimal_window [--size WIDTHxHEIGHT]
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QToolBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Minimal window"));
    QToolBar* bar = window.addToolBar(QStringLiteral("Toolbar"));
    bar->addAction(QStringLiteral("Open file..."));
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--size"));
    if (at > 0 && at + 1 < args.size()) {
        const QStringList size = args[at + 1].split(QLatin1Char('x'));
        if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
            window.resize(size[0].toInt(), size[1].toInt());
    }
    window.show();
    return app.exec();
}

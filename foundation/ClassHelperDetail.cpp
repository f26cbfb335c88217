/*
 * Path-text splitting, a check for any entry at a path, truncation of a time to an even second,
 * and a wait on a running process that keeps the thread's event loop turning. The functions are
 * independent and keep no state.
 */
#include "foundation/ClassHelperDetail.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace classhelper {

QString extensionOf(const QString& filename)
{
    // lastIndexOf gives -1 for an absent separator, so a bare name starts at 0; a dot before
    // nameStart lies in a folder, as in "dir.v2/track", which has no extension.
    qsizetype nameStart = 0;
    for (const QChar separator : { QChar(u'/'), QChar(u'\\'), QChar(u':') })
        nameStart = std::max(nameStart, filename.lastIndexOf(separator) + 1);
    const qsizetype dot = filename.lastIndexOf(u'.');
    return dot < nameStart ? QString() : filename.mid(dot);
}

QString withExtension(const QString& name, const QString& ext)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)) + ext;
}

QString withTrailingSeparator(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

bool pathOccupied(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QDateTime toEvenSecond(const QDateTime& local)
{
    const QTime t = local.time();
    // Rebuilding from hours, minutes and seconds also drops the milliseconds: 13:05:37.450 becomes
    // 13:05:36.000.
    return QDateTime(local.date(), QTime(t.hour(), t.minute(), t.second() - t.second() % 2), Qt::LocalTime);
}

void waitWhileEventsFlow(QProcess& process)
{
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // errorOccurred also fires for a process that keeps running; only one that left it stopped
    // ends the wait.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop, &process](QProcess::ProcessError) {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    if (process.state() == QProcess::Running)
        loop.exec();
}

} // namespace classhelper

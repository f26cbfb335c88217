#pragma once

#include "foundation/QtPrinters.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace proptest {

// The generated audio files of the property-window tests, made once per run; empty when the
// outside programs are missing (the test then skips, or fails under VLK_REQUIRE_TOOLS=1).
inline QString fixtureFolder()
{
    static const vlktest::TempDir dir;
    static const bool made = [] {
        if (!vlktest::missingTools({ QStringLiteral("ffmpeg"), QStringLiteral("ffprobe") }).isEmpty())
            return false;
        const vlktest::ToolResult r = vlktest::runTool(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(VLK_SOURCE_DIR "/tests/app/make_property_fixtures.py"), dir.path() });
        if (r.exitCode != 0)
            ADD_FAILURE() << r.err.constData();
        return r.exitCode == 0;
    }();
    return made ? dir.path() + QLatin1Char('/') : QString();
}

#define PROPTEST_REQUIRE_FIXTURES(folder)                                                                          \
    const QString folder = proptest::fixtureFolder();                                                              \
    if (folder.isEmpty()) {                                                                                        \
        if (vlktest::toolsRequired())                                                                              \
            FAIL() << "ffmpeg, ffprobe or python3-mutagen missing";                                                \
        GTEST_SKIP() << "ffmpeg, ffprobe or python3-mutagen missing";                                              \
    }

// Runs AWork on the next modal dialog of type T once it shows; the dialog must be closed by AWork.
template <typename T> void onNextModal(std::function<void(T&)> AWork)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, AWork] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            AWork(*dialog);
        }
    });
    timer->start();
}

// Writes a picture of a window for a person to look at into <build>/screenshots/app/.
void saveScreenshot(QWidget& AWidget, const QString& AName);

} // namespace proptest

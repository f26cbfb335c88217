#pragma once

#include "app/TerminationSignals.h"
#include "app/VLKMainForm.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

// A desktop's logout during a long job (or Ctrl+C, with ASignal SIGINT). In a child process (a
// quit cannot be taken back in this one): AWindow answers ASignal as the program does, AStart
// starts the job from the program's event loop and, once AUnderWay says the job works, the
// process sends itself ASignal. Passes when the event loop ended with 128 + ASignal without
// waiting for the job, whose counterpart never ends on its own (the program promises a second;
// the bound is kPromptMs, so that a busy machine meets it), and ALeftOver then finds nothing of
// the job.
inline void ExpectSigtermEndsTheJobWithoutWaitingForIt(const std::function<TVLKMainForm&()>& AWindow,
    const std::function<void(TVLKMainForm&)>& AStart, const std::function<bool()>& AUnderWay,
    const std::function<QStringList()>& ALeftOver, int ASignal = SIGTERM)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const vlktest::ChildTempFolder childTemp;
    EXPECT_EXIT(
        {
            alarm(vlktest::kHangGuardSeconds); // a hang ends the child with SIGALRM
            TVLKMainForm& window = AWindow();
            vlk::app::EndOnTerminationSignals(window);
            QElapsedTimer clock;
            clock.start();
            qint64 sentAt = -1;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (sentAt < 0 && AUnderWay()) {
                    sentAt = clock.elapsed();
                    ::kill(::getpid(), ASignal);
                }
            });
            poll.start(5);
            QTimer::singleShot(0, &window, [&] { AStart(window); });
            const int code = QCoreApplication::exec();
            const qint64 took = clock.elapsed() - sentAt;
            const QStringList left = ALeftOver();
            std::fprintf(stderr, "signal sent: %s; the loop ended with %d after %lld ms; left over: %s\n",
                sentAt >= 0 ? "yes" : "no", code, static_cast<long long>(took), qPrintable(left.join(u' ')));
            std::fflush(stderr);
            std::_Exit(sentAt >= 0 && code == 128 + ASignal && took < vlktest::kPromptMs && left.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

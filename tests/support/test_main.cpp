#ifdef VLK_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    // Offscreen so that no display is needed, here and in the programs the tests start.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("SDL_AUDIODRIVER", qgetenv("SDL_AUDIODRIVER").isEmpty() ? "dummy" : qgetenv("SDL_AUDIODRIVER"));
#ifdef VLK_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    // The layers below the windows have no widgets to show, and their tests must not need any.
    QCoreApplication app(argc, argv);
#endif
    // Qt sets the C locale from the environment; numbers in tests are written with ".".
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

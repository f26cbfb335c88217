#ifdef VLK_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

// ctest runs a long program as several shards, each told its part by GTEST_TOTAL_SHARDS and
// GTEST_SHARD_INDEX. Once gtest has chosen this shard's cases the variables go, so that a case
// which runs this program again for a case of its own (in a child with another screen) finds that
// case in the child instead of a shard of one case that runs nothing.
class ShardStaysHere : public ::testing::EmptyTestEventListener {
public:
    explicit ShardStaysHere(bool AList) : m_list(AList) {}

    void OnTestProgramStart(const ::testing::UnitTest& AUnit) override
    {
        qunsetenv("GTEST_TOTAL_SHARDS");
        qunsetenv("GTEST_SHARD_INDEX");
        if (!m_list)
            return;
        // The cases this process was to run, one "Suite.Case" a line: the shard check compares
        // them with the whole program's.
        for (int i = 0; i < AUnit.total_test_suite_count(); ++i) {
            const ::testing::TestSuite* suite = AUnit.GetTestSuite(i);
            for (int j = 0; j < suite->total_test_count(); ++j) {
                if (suite->GetTestInfo(j)->should_run())
                    std::printf("%s.%s\n", suite->name(), suite->GetTestInfo(j)->name());
            }
        }
        std::fflush(stdout);
    }

private:
    bool m_list;
};

} // namespace

int main(int argc, char** argv)
{
    // Offscreen so that no display is needed, here and in the programs the tests start.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("SDL_AUDIODRIVER", qgetenv("SDL_AUDIODRIVER").isEmpty() ? "dummy" : qgetenv("SDL_AUDIODRIVER"));
    // --list-selected: print the cases the filter and the shard select, and run none.
    bool listSelected = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list-selected") == 0) {
            listSelected = true;
            for (int j = i; j < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
#ifdef VLK_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    // The layers below the windows have no widgets to show, and their tests must not need any.
    QCoreApplication app(argc, argv);
#endif
    // Qt sets the C locale from the environment; numbers in tests are written with ".".
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    if (listSelected) {
        GTEST_FLAG_SET(repeat, 0);
        // Keep the listing the only output.
        delete ::testing::UnitTest::GetInstance()->listeners().Release(
            ::testing::UnitTest::GetInstance()->listeners().default_result_printer());
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new ShardStaysHere(listSelected));
    return RUN_ALL_TESTS();
}

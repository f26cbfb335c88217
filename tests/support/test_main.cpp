#ifdef VLK_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names the run's own temporary folder to the test programs this one starts (a death test's
// child, a child with a screen of its own): they make their files in it as well.
constexpr char kRunFolderVariable[] = "VLK_TEST_RUN_FOLDER";

// Every test program run gets a temporary folder of its own, so that what one run leaves behind
// shows whatever other programs do in the system's temporary folder at the same time: TMPDIR
// points into it for this process and every process it starts. The program under test reads the
// temporary folder through TMPDIR as well, so a test sees the system's default only as TMPDIR says.
// At the end, after every object of the program is gone, what is still in it was left behind, by
// this process or one it started: the run fails and says what, and the folder goes either way.
class RunFolder {
public:
    bool Make(const char* AProgram)
    {
        const char* inherited = std::getenv(kRunFolderVariable);
        if (inherited && std::filesystem::is_directory(inherited))
            return true; // a child of a run: its files go into the run's folder, which the run checks
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vlk-tests-"
            + std::filesystem::path(AProgram).filename().string() + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("the run's temporary folder cannot be made");
            return false;
        }
        m_folder = pattern;
        m_owner = ::getpid();
        // Open to every user as the system's temporary folder is: a test's child that runs as
        // another user makes and reads its files there too.
        std::filesystem::create_directory(temp());
        ::chmod(m_folder.c_str(), 0755);
        ::chmod(temp().c_str(), 01777);
        ::setenv(kRunFolderVariable, m_folder.c_str(), 1);
        ::setenv("TMPDIR", temp().c_str(), 1);
        // Qt's runtime folder defaults to one in the temporary folder; it is no file of a test.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) {
            const std::string own = m_folder + "/runtime";
            ::mkdir(own.c_str(), 0700);
            ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
        }
        return true;
    }

    // Without Qt: it runs after Qt's own objects of static lifetime may be gone.
    ~RunFolder()
    {
        if (m_folder.empty() || ::getpid() != m_owner)
            return; // a forked child ending leaves the folder to its parent
        std::error_code error;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(temp(), error)) {
            // Each thing left with what it holds, which tells which test made it.
            std::string line = entry.path().filename().string();
            if (entry.is_directory(error)) {
                std::vector<std::string> inside;
                for (const auto& sub : std::filesystem::directory_iterator(entry.path(), error))
                    inside.push_back(sub.path().filename().string());
                std::sort(inside.begin(), inside.end());
                line += "/ (";
                for (size_t i = 0; i < inside.size() && i < 6; ++i)
                    line += (i ? ", " : "") + inside[i];
                line += inside.size() > 6 ? ", ...)" : ")";
            }
            left.push_back(line);
        }
        std::filesystem::remove_all(m_folder, error);
        if (left.empty())
            return;
        std::sort(left.begin(), left.end());
        std::fflush(stdout);
        std::fprintf(stderr, "[  FAILED  ] The run left %zu things in its temporary folder:\n", left.size());
        for (const std::string& line : left)
            std::fprintf(stderr, "    %s\n", line.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }

private:
    std::string temp() const { return m_folder + "/tmp"; }

    std::string m_folder;
    pid_t m_owner = 0;
};

// Made before every other object of static lifetime in the program and so gone after them all,
// the objects of the tests (a fixture made once per run) and the program's own private folder.
__attribute__((init_priority(101))) RunFolder g_runFolder;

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
    if (!g_runFolder.Make(argv[0]))
        return 1;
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

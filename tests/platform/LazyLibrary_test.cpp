#include "platform/LazyLibrary.h"
#include "platform/audio/FFmpegCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every dlopen of this program passes through the one below: it counts the openings by name, and
// an opening of the name held waits there until it is let go, so that a test can act while a
// preload is in the middle of opening.
struct Openings {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::map<std::string, int> Count;
    std::string HeldPrefix; // an opening of a name beginning with it waits; empty: none does
    bool Holding = false;
    bool LetGo = false;

    void Hold(const std::string& APrefix)
    {
        const std::lock_guard lock(Mutex);
        HeldPrefix = APrefix;
        Holding = LetGo = false;
    }
    void WaitUntilHolding()
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [this] { return Holding; });
    }
    void LetItGo()
    {
        const std::lock_guard lock(Mutex);
        LetGo = true;
        Changed.notify_all();
    }
    int Opened(const std::string& AName)
    {
        const std::lock_guard lock(Mutex);
        return Count[AName];
    }
};

// Never destroyed: libraries are opened until the very end of the program.
Openings& openings()
{
    static Openings* all = new Openings;
    return *all;
}

// Stands in for the library's function of the same type, as the forwarding sources' own
// definitions do; it is never called itself.
double ownCos(double)
{
    return -2;
}

} // namespace

extern "C" void* dlopen(const char* AFile, int AMode) noexcept
{
    static const auto real = reinterpret_cast<void* (*)(const char*, int)>(dlsym(RTLD_NEXT, "dlopen"));
    if (AFile) {
        Openings& o = openings();
        std::unique_lock lock(o.Mutex);
        ++o.Count[AFile];
        if (!o.HeldPrefix.empty() && std::string(AFile).starts_with(o.HeldPrefix)) {
            o.HeldPrefix.clear();
            o.Holding = true;
            o.Changed.notify_all();
            o.Changed.wait(lock, [&o] { return o.LetGo; });
        }
    }
    return real(AFile, AMode);
}

namespace {

TEST(LazyLibrary, HandsTheCallOnToTheLibrarysOwnFunction)
{
    vlk::platform::LazyLibrary libm { "libm.so.6" };
    EXPECT_DOUBLE_EQ(vlk::platform::CallInto<ownCos>(libm, "cos", 0.5), std::cos(0.5));
}

TEST(LazyLibrary, EndsTheProgramNamingWhatIsMissing)
{
    struct Case {
        const char* Soname;
        const char* Function;
        bool Preloaded;
        const char* Said;
    };
    for (const Case& c : { Case { "libvlk-not-installed.so.1", "cos", false, "libvlk-not-installed.so.1" },
             Case { "libvlk-not-installed.so.1", "cos", true, "libvlk-not-installed.so.1" },
             Case { "libm.so.6", "vlk_no_such_function", false, "vlk_no_such_function: the function is missing" },
             Case { "libm.so.6", "vlk_no_such_function", true, "vlk_no_such_function: the function is missing" } }) {
        EXPECT_EXIT(
            {
                vlk::platform::LazyLibrary library { c.Soname };
                if (c.Preloaded)
                    library.Preload();
                library.Symbol(c.Function);
            },
            testing::ExitedWithCode(127), c.Said)
            << c.Soname << (c.Preloaded ? ", preloaded" : "");
    }
}

TEST(LazyLibrary, APreloadLeavesAMissingLibraryToTheFirstCallIntoIt)
{
    // The program runs on until it calls in: the preload's thread must not end it.
    EXPECT_EXIT(
        {
            {
                vlk::platform::LazyLibrary library { "libvlk-not-installed.so.1" };
                library.Preload();
            } // waits for the preload to finish
            std::fputs("still running", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^still running$");
}

TEST(LazyLibrary, CallsFromSeveralThreadsDuringAPreloadWaitForItsOpening)
{
    vlk::platform::LazyLibrary libm { "libm.so.6" };
    const int before = openings().Opened("libm.so.6");
    openings().Hold("libm.so.6");
    libm.Preload();
    openings().WaitUntilHolding();
    std::vector<double> results(4, 0.0);
    std::vector<std::thread> callers;
    for (double& result : results)
        callers.emplace_back([&libm, &result] { result = reinterpret_cast<double (*)(double)>(libm.Symbol("cos"))(0.5); });
    openings().LetItGo();
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(openings().Opened("libm.so.6") - before, 1);
    for (const double result : results)
        EXPECT_DOUBLE_EQ(result, std::cos(0.5));
    libm.Preload(); // once started, never again
    EXPECT_EQ(openings().Opened("libm.so.6") - before, 1);
}

TEST(LazyLibrary, TheProgramEndsCleanlyDuringThePreloadOfFFmpeg)
{
    // A process of its own, which has loaded none of FFmpeg's libraries yet: the program ends while
    // the engine's preload is loading them, and the end must neither crash nor report a leak.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            openings().Hold("libavformat.so.");
            vlk::platform::PreloadFFmpeg();
            openings().WaitUntilHolding();
            // Run as the program's end begins, before the libraries' own end.
            std::atexit([] { openings().LetItGo(); });
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}

} // namespace

#pragma once

// A system library the program opens at its first call into it rather than at its start. FFmpeg,
// SDL2 and libcurl pull in some 150 shared libraries between them, whose loading took longer than
// a plain Qt window's whole start-up; the main window needs none of them to appear.
//
// The calling code keeps calling the library's functions by their own names: one source per
// library defines each function the program uses with the library header's own signature and hands
// the call on to the library's definition through CallInto (the compiler checks every signature
// against the header).
//
// A library the user will soon need can be preloaded: opened on a thread of its own while the
// program waits for its user, so that the first call finds it open.

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace vlk::platform {

class LazyLibrary {
public:
    // The libraries by their sonames, searched in this order for each function.
    LazyLibrary(std::initializer_list<const char*> ASonames)
        : FSonames(ASonames)
    {
    }

    // A preload still running when the program ends is waited for: a library half loaded while the
    // process unloads the others, or a thread still writing into this object, could crash the end.
    ~LazyLibrary()
    {
        if (FPreload.joinable())
            FPreload.join();
    }

    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Starts opening the libraries on a thread of their own and returns at once; later calls do
    // nothing. A call into them meanwhile waits for that opening rather than opening them again. A
    // library that cannot be found is told by the first call into it, on the caller's thread, as
    // without a preload.
    void Preload()
    {
        std::call_once(FPreloadStarted, [this] { FPreload = std::thread([this] { std::call_once(FOpened, [this] { open(); }); }); });
    }

    // Returns once the libraries are open: opens them, or waits for a preload opening them. A
    // missing one ends the program with the reason, as a missing library ended it at its start before.
    void Open()
    {
        std::call_once(FOpened, [this] { open(); });
        if (FMissing)
            fail(FMissing, FReason.c_str());
    }

    // The library's own definition of the function; a library or function that cannot be found
    // ends the program with the reason.
    void* Symbol(const char* AName)
    {
        Open();
        for (void* handle : FHandles) {
            if (void* symbol = dlsym(handle, AName))
                return symbol;
        }
        fail(AName, "the function is missing");
    }

private:
    // Runs once, on the first caller's thread or the preload's; a failure is kept for the callers,
    // so that a preload never ends the program itself.
    void open()
    {
        for (const char* soname : FSonames) {
            void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* reason = dlerror(); // the opening thread's own
                FMissing = soname;
                FReason = reason ? reason : "";
                return;
            }
            FHandles.push_back(handle);
        }
    }

    [[noreturn]] static void fail(const char* AWhat, const char* AReason)
    {
        // Threads failing together: the first says why and ends the program, the others wait for that.
        static std::mutex ending;
        ending.lock();
        std::fprintf(stderr, "error while loading shared libraries: %s: %s\n", AWhat, AReason);
        std::fflush(stderr);
        std::_Exit(127);
    }

    std::vector<const char*> FSonames;
    std::vector<void*> FHandles;
    const char* FMissing = nullptr;
    std::string FReason;
    std::once_flag FOpened;
    std::once_flag FPreloadStarted;
    std::thread FPreload;
};

// Calls the library's definition of the function OwnDefinition stands in for (looked up once).
template <auto OwnDefinition, typename... Args>
auto CallInto(LazyLibrary& ALibrary, const char* AName, Args... AArgs)
{
    using Function = decltype(OwnDefinition);
    static const Function real = reinterpret_cast<Function>(ALibrary.Symbol(AName));
    return real(AArgs...);
}

} // namespace vlk::platform

#pragma once

// A system library the program opens at its first call into it rather than at its start. FFmpeg,
// SDL2 and libcurl pull in some 150 shared libraries between them, whose loading took longer than
// a plain Qt window's whole start-up; the main window needs none of them to appear.
//
// The calling code keeps calling the library's functions by their own names: one source per
// library defines each function the program uses with the library header's own signature and hands
// the call on to the library's definition through CallInto (the compiler checks every signature
// against the header).

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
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

    // The library's own definition of the function; a library or function that cannot be found
    // ends the program with the reason, as a missing library ended it at its start before.
    void* Symbol(const char* AName)
    {
        std::call_once(FOpened, [this] { open(); });
        for (void* handle : FHandles) {
            if (void* symbol = dlsym(handle, AName))
                return symbol;
        }
        fail(AName, "the function is missing");
    }

private:
    void open()
    {
        for (const char* soname : FSonames) {
            void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                fail(soname, dlerror());
            FHandles.push_back(handle);
        }
    }

    [[noreturn]] static void fail(const char* AWhat, const char* AReason)
    {
        std::fprintf(stderr, "error while loading shared libraries: %s: %s\n", AWhat, AReason ? AReason : "");
        std::fflush(stderr);
        std::_Exit(127);
    }

    std::vector<const char*> FSonames;
    std::vector<void*> FHandles;
    std::once_flag FOpened;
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

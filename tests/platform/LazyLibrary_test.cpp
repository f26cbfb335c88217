#include "platform/LazyLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Stands in for the library's function of the same type, as the forwarding sources' own
// definitions do; it is never called itself.
double ownCos(double)
{
    return -2;
}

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
        const char* Said;
    };
    for (const Case& c :
        { Case { "libvlk-not-installed.so.1", "cos", "libvlk-not-installed.so.1" },
            Case { "libm.so.6", "vlk_no_such_function", "vlk_no_such_function: the function is missing" } }) {
        EXPECT_EXIT(
            {
                vlk::platform::LazyLibrary library { c.Soname };
                library.Symbol(c.Function);
            },
            testing::ExitedWithCode(127), c.Said)
            << c.Soname;
    }
}

} // namespace

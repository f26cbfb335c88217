// Stands in for libFuzzer in the ordinary build: feeds every file of the folders (or files) named
// on the command line to the target once, so that the seed corpus and every input a fuzzer ever
// broke on are replayed by ctest.

#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    if (std::filesystem::is_regular_file(root, error)) {
        found.push_back(root);
    } else if (std::filesystem::is_directory(root, error)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
            if (entry.is_regular_file())
                found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    // A folder that does not exist yet (no fault found so far) is not an error.
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& path : inputsOf(argv[i])) {
            std::ifstream in(path, std::ios::binary);
            const std::vector<char> bytes { std::istreambuf_iterator<char>(in), {} };
            const auto start = std::chrono::steady_clock::now();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            // A sanitizer build is slower; only a real hang is worth failing the run for.
            if (spent.count() > 5000) {
                std::fprintf(stderr, "%s took %lld ms\n", path.c_str(),
                    static_cast<long long>(spent.count()));
                return 1;
            }
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return 0;
}

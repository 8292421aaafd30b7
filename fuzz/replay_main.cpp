// The main of a fuzz target in builds without libFuzzer: runs the target once on each file
// named, or on each file of each folder named, in name order. CTest runs every target so over
// its seed corpus and its findings, as regression tests.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

void run_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::cerr << "input " << file.string() << " (" << bytes.size() << " bytes)\n";
    // Copied to a block of exactly its size, so that a read past the end is seen.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    static uint8_t nothing = 0;
    LLVMFuzzerTestOneInput(input.empty() ? &nothing : input.data(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path given = argv[i];
        std::vector<fs::path> files;
        if (fs::is_directory(given)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(given)) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
            std::sort(files.begin(), files.end());
        } else if (fs::exists(given)) {
            files.push_back(given);
        } else {
            std::cerr << given.string() << ": no such file or folder\n";
            return 2;
        }
        for (const fs::path& file : files) run_file(file);
        inputs += files.size();
    }
    std::cout << inputs << " input(s) ran\n";
    return inputs == 0 ? 2 : 0;
}

// Runs a fuzz target's entry point once on every file of the corpus
// folders (or files) given, as libFuzzer does when it replays a corpus,
// but built with any compiler: the test build runs each kept corpus this
// way. A target's abort or a sanitizer report ends the run; the input it
// was working on is the last one named on the standard error stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Only some targets prepare shared state once, before the first input.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The regular files of a folder (not recursive), or the file itself.
bool CollectInputs(const std::filesystem::path& given, std::vector<std::filesystem::path>& inputs) {
    std::error_code error;
    if (std::filesystem::is_regular_file(given, error)) {
        inputs.push_back(given);
        return true;
    }
    if (!std::filesystem::is_directory(given, error)) {
        return false;
    }
    for (const auto& entry : std::filesystem::directory_iterator(given, error)) {
        if (entry.is_regular_file(error)) {
            inputs.push_back(entry.path());
        }
    }
    return !error;
}

bool ReadInput(const std::filesystem::path& path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER-OR-FILE...\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (!CollectInputs(argv[i], inputs)) {
            std::fprintf(stderr, "%s: no such corpus folder or file\n", argv[i]);
            return 2;
        }
    }
    // An empty corpus would make a case that tests nothing look green.
    if (inputs.empty()) {
        std::fprintf(stderr, "the corpus holds no inputs\n");
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    std::vector<char> bytes;
    for (const auto& input : inputs) {
        if (!ReadInput(input, bytes)) {
            std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
            return 2;
        }
        std::fprintf(stderr, "Running %s (%zu bytes)\n", input.c_str(), bytes.size());
        // A buffer of exactly the input's size, so that a read past its end
        // is a sanitizer report, as under libFuzzer.
        const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::printf("%zu inputs ran\n", inputs.size());
    return 0;
}

/*
 * Helpers shared by the engine tests: whole-file byte reads and writes, running a program and
 * collecting its output, and building the length-prefixed text that a 'C' field holds.
 */
#include "EngineTestSupport.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <random>

#include "tests/support/ProgramRun.h"

namespace xbase::test {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string RunProgram(const std::vector<std::string>& arguments, int* exitCode) {
    const testsupport::ProgramResult result = testsupport::RunProgram(arguments);
    std::cerr << result.err;
    if (exitCode != nullptr) {
        *exitCode = result.exitCode;
    }
    return result.out;
}

// The result is two length bytes, high byte first, then the text, then spaces up to width, or cut
// at width; "ab" with width 6 gives 00 02 'a' 'b' ' ' ' '.
std::string Counted(const std::string& text, size_t width) {
    std::string value;
    value.push_back(static_cast<char>(text.size() >> 8));
    value.push_back(static_cast<char>(text.size() & 0xFF));
    value += text;
    value.resize(width, ' ');
    return value;
}

}  // namespace xbase::test

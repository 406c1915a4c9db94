/*
 * Reads a file whole, in binary mode so no bytes are translated, through its stream buffer.
 */
#include "tests/support/TextFile.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace testsupport

// Feeds arbitrary bytes to the XML tag reader; it must end without reading
// outside the text and every token must lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/logging/XmlTagReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    XmlTagReader reader(text, size);
    size_t tokens = 0;
    while (reader.Next()) {
        const std::string token = reader.Text();
        if (token.size() > size || reader.LocalName().size() > token.size()) {
            std::abort();
        }
        reader.IsStartTag("response");
        reader.IsEndTag("href");
        if (++tokens > size + 1) {
            std::abort();  // more tokens than bytes: no progress
        }
    }
    // The zero-terminated form reads the same text up to its first zero.
    const std::string terminated(text, size);
    XmlTagReader again(terminated.c_str());
    while (again.Next()) {
    }
    return 0;
}

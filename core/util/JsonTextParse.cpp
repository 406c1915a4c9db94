#include "core/util/JsonTextParse.h"

#include <json/reader.h>

#include <cstdint>
#include <memory>

bool ParseJsonText(const std::string& text, Json::Value& value, std::string& errors, bool collectComments) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = collectComments;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    } catch (const Json::Exception& failure) {
        value = Json::Value();
        errors = failure.what();
        return false;
    }
}

bool JsonTextEndsEarly(const std::string& text) {
    int64_t depth = 0;
    bool inString = false;
    bool escaped = false;
    bool begun = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case ' ':
            case '\t':
            case '\r':
            case '\n':
                break;
            case '"':
                inString = true;
                begun = true;
                break;
            case '{':
            case '[':
                ++depth;
                begun = true;
                break;
            case '}':
            case ']':
                // More closed than opened: broken, not short.
                if (--depth < 0) return false;
                break;
            default:
                begun = true;
        }
    }
    return inString || depth > 0 || !begun;
}

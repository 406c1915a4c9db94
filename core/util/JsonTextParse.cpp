#include "core/util/JsonTextParse.h"

#include <json/reader.h>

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

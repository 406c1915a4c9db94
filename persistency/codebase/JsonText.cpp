/*
 * Writes JSON values as compact text and reads them back, using jsoncpp's builders with comments
 * switched off both ways.
 */
#include "persistency/codebase/JsonText.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

std::string CompactJsonText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    // The line feed is added after the writer's output, so every stored text ends in exactly one.
    return Json::writeString(builder, value) + "\n";
}

bool ParseJsonText(const std::string& text, Json::Value& value) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    // The parse fills a local value, so on failure the caller's value is left as it was.
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) {
        return false;
    }
    value = std::move(parsed);
    return true;
}

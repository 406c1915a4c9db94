#include "HelpersTestSupport.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>

namespace helperstest {

namespace {

std::vector<std::string>& RecordedTexts() {
    static std::vector<std::string> texts;
    return texts;
}

void Record(const char*, int, const char* expression) { RecordedTexts().emplace_back(expression ? expression : ""); }

}  // namespace

AssertionLog::AssertionLog() {
    RecordedTexts().clear();
    SetAssertionCallback(&Record);
}

AssertionLog::~AssertionLog() { SetAssertionCallback(nullptr); }

const std::vector<std::string>& AssertionLog::Texts() const { return RecordedTexts(); }

void AssertionLog::Clear() { RecordedTexts().clear(); }

Json::Value ParseJson(const std::string& text) {
    Json::Value json;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &json, &errors)) << text;
    return json;
}

}  // namespace helperstest

/*
 * Parses a text with jsoncpp and returns the value. A parse failure is recorded as a test failure
 * naming the text, and the test continues.
 */
#include "HelpersTestSupport.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>

namespace helperstest {

Json::Value ParseJson(const std::string& text) {
    Json::Value json;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &json, &errors)) << text;
    return json;
}

}  // namespace helperstest

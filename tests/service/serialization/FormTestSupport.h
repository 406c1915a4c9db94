#pragma once

#include <json/reader.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Exception.h"
#include "model/json/JsonValues.h"

namespace formtest {

inline Json::Value Parse(const std::string& text) {
    Json::Value json;
    EXPECT_TRUE(Json::Reader().parse(text, json)) << text;
    return json;
}

// The compact text a writer gives, without the final line feed.
template <typename Record, typename Writer>
std::string Written(const Record& record, Writer write) {
    Json::Value json;
    write(record, json);
    std::string text = JsonSerialization::WriteCompactText(json);
    text.pop_back();
    return text;
}

// The text of the failure a read raises, or "no failure".
template <typename Read>
std::string ReadFailure(Read read) {
    try {
        read();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

}  // namespace formtest

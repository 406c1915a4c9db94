#pragma once

#include <json/reader.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Exception.h"
#include "model/json/JsonValues.h"
#include "tests/support/ErrorText.h"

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

}  // namespace formtest

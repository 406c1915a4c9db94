#pragma once

#include <json/value.h>

#include <string>

// The stored JSON text of memo fields: one line without blanks, members in
// key order, then a line feed ("null\n" for a null value).
std::string CompactJsonText(const Json::Value& value);
// False (value untouched) when the text is no JSON.
bool ParseJsonText(const std::string& text, Json::Value& value);

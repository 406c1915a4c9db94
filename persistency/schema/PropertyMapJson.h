#pragma once

#include <json/value.h>

#include <map>
#include <string>

// A name-to-text map as an array of [name, text] pairs. Reading: null is
// no pair, the map is not cleared, and the first text of a name wins.
// Writing: pairs in name order; an empty map leaves the value null.
void PropertyMapFromJson(const Json::Value& json, std::map<std::string, std::string>& map);
void PropertyMapToJson(const std::map<std::string, std::string>& map, Json::Value& json);

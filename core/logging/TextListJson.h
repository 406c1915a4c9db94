#pragma once

#include <string>
#include <vector>

// A list of texts as the JSON object {"certificates":[...]}, written on one
// line by jsoncpp's fast writer and ended by a line feed.
std::string SerializeTextListToJson(const std::vector<std::string>& texts);
// The texts of the "certificates" array. Empty or unparsable text gives the
// empty list; documents of another shape raise what jsoncpp raises
// (Json::LogicError).
std::vector<std::string> ParseTextListFromJson(const std::string& json);

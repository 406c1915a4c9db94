/*
 * Converts a name-to-text map to and from an array of two-element [name, text] arrays.
 */
#include "persistency/schema/PropertyMapJson.h"

#include "model/json/JsonMembers.h"

void PropertyMapFromJson(const Json::Value& json, std::map<std::string, std::string>& map) {
    JsonSerialization::RequireArray(json);
    for (const Json::Value& pair : json) {
        JsonSerialization::RequireArraySize(pair, 2);
        std::string name;
        std::string text;
        // Unlike the pair reads in PartnerJsonColumns, a ReadString failure here propagates
        // unwrapped.
        JsonSerialization::ReadString(pair[0], name);
        JsonSerialization::ReadString(pair[1], text);
        map.emplace(std::move(name), std::move(text));
    }
}

void PropertyMapToJson(const std::map<std::string, std::string>& map, Json::Value& json) {
    for (const auto& [name, text] : map) {
        // Pairs are appended to json, so any elements already in json stay ahead of them.
        Json::Value pair(Json::arrayValue);
        pair.append(name);
        pair.append(text);
        json.append(std::move(pair));
    }
}

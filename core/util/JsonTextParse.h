#pragma once

#include <json/value.h>

#include <string>

// Parses a JSON text with the JSON library's reader. Every failure comes
// back as false with the reader's message in `errors`, a reply nested past
// the reader's depth limit too: the library throws for that one.
bool ParseJsonText(const std::string& text, Json::Value& value, std::string& errors, bool collectComments = false);

// Whether a JSON text that does not parse stops short of its end: it ends
// inside a string or an open object or array, or holds no value at all. A
// text whose brackets all close is broken rather than short.
bool JsonTextEndsEarly(const std::string& text);

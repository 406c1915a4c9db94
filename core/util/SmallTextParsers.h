#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/logging/UnixTime.h"

// Lines of name=value; the first occurrence of a name wins.
void ParseKeyValueLines(std::map<std::string, std::string>& values, const std::string& text);
// "None" 0, "HTTP" 1, "SOCKS4" 2, "SOCKS5" 3 (exact case); -1 otherwise.
int32_t ParseProxyType(const std::string& text);
void SplitHostPort(const std::string& text, std::string& host, std::string& port);
// The host of a URI text, with ":" and the port when it has one.
std::string GetHostAndPort(const std::string& uriText);
// Items separated by "," or ";", each reduced to host and port.
void ParseHostPortList(const std::string& text, std::vector<std::string>& list);
std::string UnixTimeToSecondsText(const UnixTime& time);
// Reads a leading signed integer; nothing readable gives 0.
UnixTime UnixTimeFromSecondsText(const std::string& text);
// Whole seconds since 1970 of a UTC reading given in microseconds.
int32_t GetSecondsSince1970(int64_t microsecondsSince1970);

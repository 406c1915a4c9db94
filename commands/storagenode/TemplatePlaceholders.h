#pragma once

#include <map>
#include <string>

// The placeholders of the storage node's configuration templates: "@@",
// a name, "@@", mapped to their values, in ascending byte order of the
// placeholder (the order in which they are replaced).
using TemplatePlaceholders = std::map<std::string, std::string>;

// Fills the table from the section of the storage node's private
// configuration (keys written "%40%40NAME%40%40"), the branding file and the
// program's folders. Fails (105) naming the file when the configuration
// cannot be read, and (101) naming the placeholder when a value holds a
// line break or another control character.
TemplatePlaceholders LoadTemplatePlaceholders(const std::string& privateConfigPath,
                                              const std::string& section);

// The text with every placeholder replaced, table order, left to right.
std::string RenderTemplateText(std::string text, const TemplatePlaceholders& placeholders);

std::string ToForwardSlashes(std::string text);
// The branding's management address without "https://" and ":443".
std::string GetDefaultManagementServerAddress();
// "resolver " and the branding's resolver list (";" made blanks), ";".
std::string MakeDnsResolverDirective();
// A location block that closes the LiveBR folder to the web when it lies
// inside the storage folder; empty otherwise.
std::string MakeLiveBRLocationBlock(const std::string& storageFolder, const std::string& liveBRFolder);

#pragma once

#include <cstdint>
#include <string>

#include "core/logging/UnixTime.h"
#include "model/ShortLinkInfo.h"

// Short words (verbs) standing for client download links.
class IDownloadLinkPersistency {
public:
    // Stores a new word with every other member 0 or empty; returns its Id.
    // A word already stored is a unique-constraint failure.
    virtual int32_t AddDownloadLink(const std::string& verb) = 0;
    // Writes the specified members into the record with the record's Id.
    virtual void ModifyDownloadLink(const ShortLinkInfo& link) = 0;
    virtual ShortLinkInfo GetDownloadLinkByVerb(const std::string& verb) = 0;
    // A word handed out more than 15 minutes before `now`, to be reused.
    // Whether it is banned is not looked at.
    virtual ShortLinkInfo GetUnusedDownloadLink(const UnixTime& now) = 0;
    virtual ~IDownloadLinkPersistency() = default;

    // Other names callers use for the operations above.
    int32_t AddDownloadLinkVerb(const std::string& verb) { return AddDownloadLink(verb); }
    void UpdateDownloadLink(const ShortLinkInfo& link) { ModifyDownloadLink(link); }
};

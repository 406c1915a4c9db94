#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/util/SynchronizationException.h"
#include "core/util/Win32Helpers.h"

// A listing that was read whole but names entries that cannot be taken as
// they are (a name that could leave its folder or would not show as what
// it is). A caller that can go on without them takes the other entries
// from it and fails the refused ones alone; any other caller sees the
// listing fail, its text naming the first refused entry.
class RefusedEntriesException : public GeneralSynchronizationException {
public:
    struct Refused {
        std::string name;    // as listed: for comparison only, never shown
        std::string shown;   // printable, with "?" for what cannot be shown
        std::string reason;  // why it was refused, naming it as shown
        bool folder = false;
        uint64_t size = 0;
    };

    RefusedEntriesException(const std::string& message, int32_t code, std::vector<FileInfo> accepted,
                            std::vector<Refused> refused)
        : GeneralSynchronizationException(message, code),
          m_listing(std::make_shared<const Listing>(Listing{std::move(accepted), std::move(refused)})) {}

    const std::vector<FileInfo>& Accepted() const { return m_listing->accepted; }
    const std::vector<Refused>& RefusedEntries() const { return m_listing->refused; }

private:
    struct Listing {
        std::vector<FileInfo> accepted;
        std::vector<Refused> refused;
    };
    // Shared, so that a copy of the failure does not copy a long listing.
    std::shared_ptr<const Listing> m_listing;
};

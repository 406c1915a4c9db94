#pragma once

#include <cstdint>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/IDownloadLinkPersistency.h"

// The download links (verbs) in the table "ShortLink". Updates read the
// link, take the set members and write it back (two statements). The
// connection is borrowed.
class DownloadLinkPersistencySql : public IDownloadLinkPersistency {
public:
    explicit DownloadLinkPersistencySql(db::Connection& connection);

    int32_t AddDownloadLink(const std::string& verb) override;
    // Id and verb keep their stored values.
    void ModifyDownloadLink(const ShortLinkInfo& link) override;
    ShortLinkInfo GetDownloadLinkByVerb(const std::string& verb) override;
    // The oldest link without a time or handed out more than 15 minutes
    // before `now`; like the other side, banned links and links of an
    // account are not passed over.
    ShortLinkInfo GetUnusedDownloadLink(const UnixTime& now) override;

    ShortLinkInfo GetDownloadLinkById(int32_t id);

private:
    db::Connection* m_connection;
};

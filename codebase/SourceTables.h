#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "codebase/CodeBaseTableFactory.h"

class PrivateRunFolder;

// Tables of a folder that a command only reads from (a migration source).
// Their files are never created, repaired, converted or re-indexed in
// place: a table is opened read-only; a missing table, a data file cut
// short or a conversion left unfinished fails the open naming the file; a
// table that needs converting to the structure asked for, or tags it lacks,
// is copied into a private scratch folder and changed there. The scratch
// folder lies in the data folder's "Temp" folder, owner-only (0700, every
// file in it 0600: the copies and what is converted or indexed on them), named after
// the process ("quindle-source-<pid>-XXXXXX", a PrivateRunFolder); it goes
// with the last table of the factory or when INT or TERM ends the process,
// and a run that was killed leaves it for the next run to remove
// (RemoveStaleSourceStagings, also called before a scratch folder is made).
class SourceTableStaging {
public:
    explicit SourceTableStaging(std::string sourceFolder);
    ~SourceTableStaging();
    SourceTableStaging(const SourceTableStaging&) = delete;
    SourceTableStaging& operator=(const SourceTableStaging&) = delete;

    const std::string& SourceFolder() const { return m_sourceFolder; }
    // The scratch folder, made on first use.
    std::string ScratchFolder();
    // The scratch folder when one was made, else "".
    std::string MadeScratchFolder() const;
    // Whether the copy of a table is in the scratch folder in the
    // structure its first open asked for.
    bool IsStaged(const std::string& table) const;
    void MarkStaged(const std::string& table);

private:
    std::string m_sourceFolder;
    std::unique_ptr<PrivateRunFolder> m_scratch;
    std::set<std::string> m_staged;
    mutable std::mutex m_mutex;
};

// The folder that holds the source stagings: the data folder's "Temp".
std::string SourceStagingParent();
// Removes the stagings that processes which no longer run left in the
// parent folder (a killed run's copies, passwords among them); a live
// process's staging is left alone. Returns how many it removed.
size_t RemoveStaleSourceStagings(const std::string& parent = SourceStagingParent());

// What is wrong with a data file that a read would silently cut: "" when
// its length holds every record its header counts.
std::string DescribeDataFileDamage(const std::string& dataPath);

// The table source of a folder that is only read from.
class CodeBaseSourceTableFactory : public CodeBaseTableFactory {
public:
    explicit CodeBaseSourceTableFactory(std::string folder);
    std::shared_ptr<CodeBaseTable> CreateTable(CodeBaseEnvironment& environment,
                                               const std::string& name) const override;

private:
    std::shared_ptr<SourceTableStaging> m_staging;
};

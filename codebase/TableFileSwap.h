#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codebase/engine/IFileSystem.h"

// Replacing a table's files by those of a converted copy, and rewriting a
// data file's header in place, so that a crash at any point leaves one
// complete table: either the old one or the new one.
//
// Both write a journal "<table>.swap" first (through "<table>.swap.tmp",
// synced, renamed, folder synced): its presence is the commit point. Then
// the files are moved or the header is written, and the journal is
// removed. RecoverTableFiles, which every open runs first, finishes a
// journaled change that a crash cut short, and removes the copy of a
// conversion that never reached its journal.
//
// The table must not be open in this process while these run; the data
// file is locked against other processes for the duration.
namespace tablefiles {

// The files of table `table` in `folder`: "<table>.d", ".e", ".x".
std::string ComponentPath(const std::string& folder, const std::string& table, char suffix);
std::string JournalPath(const std::string& folder, const std::string& table);

// Moves "<copy>.d/.e/.x" over "<table>.d/.e/.x" (a component the copy lacks
// is removed from the table). The copy's files are synced first.
void ReplaceTableFiles(const std::string& folder, const std::string& table, const std::string& copy,
                       xbase::IFileSystem& fileSystem = xbase::DefaultFileSystem());

// Writes header (a whole data file header of the same length as the one in
// the file) over the start of "<table>.d" and removes the index file, whose
// tags may name the old fields.
void RewriteDataHeader(const std::string& folder, const std::string& table, const std::vector<uint8_t>& header,
                       xbase::IFileSystem& fileSystem = xbase::DefaultFileSystem());

// Finishes or undoes what a crash left behind for table `table`, whose
// conversion copy is named `copy`. Returns what was done, "" for nothing.
// Does nothing while another process holds the table's data file.
std::string RecoverTableFiles(const std::string& folder, const std::string& table, const std::string& copy,
                              xbase::IFileSystem& fileSystem = xbase::DefaultFileSystem());

}  // namespace tablefiles

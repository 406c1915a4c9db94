#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace db {

// A statement text with its numbered placeholders found: "?101" binds
// parameter 101 wherever it occurs; a bare "?" takes the number one above
// the largest seen so far (as SQLite numbers them). Quoted texts, quoted
// names and comments are skipped.
struct StatementText {
    std::string text;                // as rendered, with "?<n>"
    std::string positionalText;      // every placeholder written "?"
    std::vector<int32_t> positions;  // the parameter number of each "?" in order
    std::vector<size_t> offsets;     // where each "?" stands in positionalText
    std::vector<bool> used;          // used[n]: the text holds parameter n
    int32_t maxNumber = 0;
    // For an insert that the program described (an InsertQuery): the table,
    // its columns and how many rows the statement writes, so that a refusal
    // can name the value it was about; empty for any other statement.
    std::string insertTable;
    std::vector<std::string> insertColumns;
    int32_t insertRows = 0;

    bool Holds(int32_t number) const {
        return number > 0 && number <= maxNumber && used[static_cast<size_t>(number)];
    }
};

// Throws db::DbException for a placeholder number outside 1..65535.
StatementText ParseStatementText(const std::string& text);

}  // namespace db

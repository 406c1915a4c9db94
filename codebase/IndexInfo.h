#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a table's tags are written. Compatible: integer keys as decimal text
// (STR(field,10,0)) and tag names as given. Binary: integer keys as
// 4 comparable bytes (ASCEND(field)) and tag names whose last character is
// '#'. Callers always use the Compatible tag names; the table picks the
// alias.
enum class IndexMode { Compatible = 0, Binary = 1 };

// The stored name of a tag in a mode: in Binary mode the last character
// becomes '#'.
std::string TagNameInMode(const std::string& compatibleName, IndexMode mode);

// A tag description: name, key expression, filter and flags.
class IIndexInfo {
public:
    enum Flags : uint32_t {
        SkipDeleted = 1,            // filter ".NOT. DELETED()"
        PreserveNaturalOrder = 2,   // key + ASCEND(RECNO())
        InvertNaturalOrder = 4,     // key + DESCEND(RECNO())
        Unique = 8,                 // a duplicate key fails with -340
    };
    static constexpr int FlagsCount = 4;

    virtual ~IIndexInfo() = default;
    // The name in its Compatible form.
    virtual const std::string& GetName() const = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual std::string GetExpression(IndexMode mode) const = 0;
    virtual std::string GetFilter() const = 0;
    bool IsUnique() const { return (GetFlags() & Unique) != 0; }
};

// A tag built from items (AddItem) or from an expression text given whole.
class IndexInfo : public IIndexInfo {
public:
    enum Direction { None = 0, Ascending = 1, Descending = 2 };

    IndexInfo(std::string name, uint32_t flags);
    IndexInfo(std::string name, std::string filter, uint32_t flags);
    IndexInfo(std::string name, std::string filter, uint32_t flags, std::string expression);

    // One key item. firstCharacter counts from 1, -1 for the whole field;
    // length 0 for none; keepCase 1 keeps the letters' case, 0 upper-cases
    // (text items only). Items join with "+":
    //   text item (firstCharacter > 0): SUBSTR(f,first,length), or
    //     UPPER(SUBSTR(f,first,length)) when keepCase is 0;
    //   descending item: DESCEND(f);
    //   ascending item without length: ASCEND(f);
    //   whole-field item with a length: STR(f,length,0), except length 10
    //     in Binary mode: ASCEND(f);
    //   anything else: the field itself.
    IndexInfo& AddItem(const std::string& field, int direction, int firstCharacter, int length, int keepCase);

    const std::string& GetName() const override { return m_name; }
    uint32_t GetFlags() const override { return m_flags; }
    std::string GetExpression(IndexMode mode) const override;
    std::string GetFilter() const override;

private:
    struct Item {
        std::string field;
        int direction;
        int firstCharacter;
        int length;
        int keepCase;
    };

    std::string m_name;
    std::string m_filter;
    uint32_t m_flags;
    std::string m_expression;
    std::vector<Item> m_items;
};

class TableStructure;

// A tag over one integer field (item: field, 0, -1, 10, 1) that skips
// deleted records; mode 2 also makes it unique.
void AddSingleFieldIndex(TableStructure& structure, const std::string& tagName, const std::string& fieldName,
                         int mode);
// A tag over the text of a counted-string field (item: field, 0, 3,
// length, 1) that skips deleted records; unique unless the mode is 1.
void AddSubstringIndex(TableStructure& structure, const std::string& tagName, const std::string& fieldName, int mode,
                       int length);

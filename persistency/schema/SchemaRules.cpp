/*
 * Derives rules from a parsed table declaration that both back-ends turn into constraints: the
 * foreign keys, the value bounds and lengths, and the columns an update must leave alone. Each
 * function walks the table's columns in declaration order and returns one rule per qualifying
 * column, so the output order follows the declaration. ForeignKeysOf also needs the whole schema,
 * because a reference is kept only when its target is declared there. DeclaredLength is shared
 * with the check builder.
 */
#include "persistency/schema/SchemaRules.h"

namespace {

// Equal to 2^32 - 1, the largest INT UNSIGNED value.
constexpr int64_t kUnsigned32Maximum = 4294967295LL;
// Equal to 2^31 - 1, the largest signed INT value.
constexpr int64_t kSigned32Maximum = 2147483647LL;

}  // namespace

std::optional<int64_t> DeclaredLength(const ColumnDefinition& column) {
    // Any non-integer argument yields no length, for example the text argument that names an
    // Enumeration column's enumeration.
    if (column.TypeArgument.GetKind() != Variant::Integer) return std::nullopt;
    return column.TypeArgument.ToInt64();
}

std::vector<ForeignKeyRule> ForeignKeysOf(const SchemaDefinition& schema, const TableDefinition& table) {
    std::vector<ForeignKeyRule> keys;
    for (const ColumnDefinition& column : table.Columns) {
        ForeignKeyRule key;
        // The rule is filled in before the code knows whether it will be kept. For example, table
        // "Job" and column "ParentJobId" give the name "FK_Job_ParentJobId".
        key.Name = "FK_" + table.Name + "_" + column.Name;
        key.Column = column.Name;
        if (column.ForeignKey.has_value()) {
            if (schema.FindTable(column.ForeignKey->Table) == nullptr) continue;
            key.Target = *column.ForeignKey;
            // An Immutable column, or one marked CheckedAtStatement, gets an immediate check
            // instead.
            key.Deferred = column.Mutability == Mutable && !column.CheckedAtStatement;
        } else if (column.Type == FieldType::Enumeration &&
                   column.TypeArgument.GetKind() == Variant::Text) {
            const std::string enumeration = column.TypeArgument.ToString();
            if (schema.FindEnumeration(enumeration) == nullptr) continue;
            // Points at the "Id" column that SqliteEnumerationTexts gives every enumeration table.
            key.Target = TableColumnReference(enumeration, "Id");
        } else {
            continue;
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

std::vector<ValueCheckRule> ValueChecksOf(const TableDefinition& table) {
    std::vector<ValueCheckRule> checks;
    for (const ColumnDefinition& column : table.Columns) {
        ValueCheckRule check;
        check.Column = column.Name;
        const std::string prefix = table.Name + "." + column.Name;
        switch (column.Type) {
            case FieldType::Id:
                // For example, the nullable, unreferenced ProfileId gets a minimum of 0, while the
                // "Id" key column gets 1.
                check.Minimum = (column.PrimaryKey || column.ForeignKey.has_value()) ? 1 : 0;
                break;
            case FieldType::Time:
            case FieldType::Quantity:
                check.Minimum = 0;
                check.Maximum = kUnsigned32Maximum;
                break;
            case FieldType::Size:
                check.Minimum = 0;
                break;
            case FieldType::Flags:
                check.Minimum = 0;
                check.Maximum = kSigned32Maximum;
                break;
            case FieldType::Boolean:
                check.Minimum = 0;
                check.Maximum = 1;
                break;
            case FieldType::Text:
                // A Text column without an integer length ends with nothing set, so the continue
                // below drops it.
                check.MaximumLength = DeclaredLength(column);
                break;
            case FieldType::Hash:
                check.MaximumLength = DeclaredLength(column);
                check.LengthInBytes = true;
                break;
            default:
                break;
        }
        // Text and Hash set only a length, and the other types set only bounds, so exactly one
        // message form applies to each kept rule.
        if (check.MaximumLength.has_value()) {
            check.Message = prefix + " is longer than " + std::to_string(*check.MaximumLength);
        } else if (check.Minimum.has_value() || check.Maximum.has_value()) {
            check.Message = prefix + " is out of range";
        } else {
            // Integer, Json, Blob and Enumeration columns reach this point and produce no rule.
            continue;
        }
        checks.push_back(std::move(check));
    }
    return checks;
}

std::vector<std::string> ImmutableColumnsOf(const TableDefinition& table) {
    std::vector<std::string> columns;
    for (const ColumnDefinition& column : table.Columns) {
        if (column.Mutability == Immutable) columns.push_back(column.Name);
    }
    return columns;
}

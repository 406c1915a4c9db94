#include "db/Binders.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

#include "core/logging/AssertionHook.h"
#include "db/DbExceptions.h"

namespace db {

namespace {

// One line without blanks, then a line feed: the stored JSON form.
std::string CompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    return Json::writeString(builder, value) + "\n";
}

}  // namespace

void BindVariant(int32_t number, const Variant& value, Statement& statement) {
    switch (value.GetKind()) {
        case Variant::Undefined: statement.SetNull(number); return;
        case Variant::Text: statement.SetString(number, value.ToString()); return;
        case Variant::Integer: statement.SetInt64(number, value.ToInt64()); return;
    }
    QUINDLE_ASSERT_TEXT("!\"Unsupported variant type\"");
}

void ReadVariant(int32_t column, Variant& value, const ResultSet& results) {
    const ColumnValueType type = results.GetColumnTypes().at(static_cast<size_t>(column));
    switch (type) {
        case ColumnValueType::Boolean:
        case ColumnValueType::Integer:
        case ColumnValueType::BigInteger: {
            const OptionalValue<int64_t> integer = results.GetInt64(column);
            value = integer.IsPresent() ? Variant(integer.Value()) : Variant();
            return;
        }
        case ColumnValueType::Text:
        case ColumnValueType::Blob: {
            const OptionalValue<std::string> text = results.GetString(column);
            value = text.IsPresent() ? Variant(text.Value()) : Variant();
            return;
        }
        case ColumnValueType::Null: value = Variant(); return;
        default: break;
    }
    throw DbException("Database value type #" + std::to_string(static_cast<int32_t>(type)) +
                      " is not supported by Variant.");
}

void BindBool(int32_t number, bool value, Statement& statement) { statement.SetBool(number, value); }

void BindTime(int32_t number, UnixTime value, Statement& statement) {
    statement.SetTime(number, value.Seconds());
}

void BindJson(int32_t number, const Json::Value& value, Statement& statement) {
    if (value.isNull() || ((value.isObject() || value.isArray()) && value.empty())) {
        statement.SetNull(number);
        return;
    }
    statement.SetString(number, CompactJson(value));
}

void ReadJson(int32_t column, Json::Value& value, const ResultSet& results) {
    const OptionalValue<std::string> text = results.GetString(column);
    if (!text.IsPresent()) {
        value = Json::Value();
        return;
    }
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string& raw = text.Value();
    std::string errors;
    Json::Value parsed;
    if (!reader->parse(raw.data(), raw.data() + raw.size(), &parsed, &errors)) {
        throw CorruptDatabaseException("Value '" + raw + "' isn't Json value");
    }
    value = std::move(parsed);
}

void ReadString(int32_t column, std::string& value, const ResultSet& results) {
    const OptionalValue<std::string> text = results.GetString(column);
    value = text.IsPresent() ? text.Value() : std::string();
}

void ReadOptionalText(int32_t column, OptionalValue<std::string>& value, const ResultSet& results) {
    value = results.GetString(column);
}

void ReadOptionalString(int32_t column, OptionalNonEmptyString& value, const ResultSet& results) {
    const OptionalValue<std::string> text = results.GetString(column);
    value = text.IsPresent() ? OptionalNonEmptyString(text.Value()) : OptionalNonEmptyString();
}

void ReadOptionalString(int32_t column, OptionalValue<OptionalNonEmptyString>& value,
                        const ResultSet& results) {
    const OptionalValue<std::string> text = results.GetString(column);
    if (text.IsPresent()) {
        value = OptionalNonEmptyString(text.Value());
    } else {
        value.Reset();
    }
}

void ReadRequiredNonEmptyString(int32_t column, OptionalNonEmptyString& value, const ResultSet& results) {
    std::string text;
    ReadString(column, text, results);
    value = text;
}

void BindRequiredNonEmptyString(int32_t number, const OptionalNonEmptyString& value, Statement& statement) {
    statement.SetString(number, value.Get());
}

void BindOptionalNonEmptyString(int32_t number, const OptionalNonEmptyString& value, Statement& statement) {
    if (value.IsSpecified()) {
        statement.SetString(number, value.Get());
    } else {
        statement.SetNull(number);
    }
}

void BindOptionalNonEmptyString(int32_t number, const OptionalValue<OptionalNonEmptyString>& value,
                                Statement& statement) {
    if (value.IsPresent()) {
        statement.SetString(number, value.Value().Get());
    } else {
        statement.SetNull(number);
    }
}

void BindOptionalString(int32_t number, const OptionalValue<std::string>& value, Statement& statement) {
    if (value.IsPresent()) {
        statement.SetString(number, value.Value());
    } else {
        statement.SetNull(number);
    }
}

void ReadBool(int32_t column, OptionalValue<bool>& value, const ResultSet& results) {
    value = results.GetBool(column);
}

void ReadRequiredBool(int32_t column, bool& value, const ResultSet& results) {
    const OptionalValue<bool> flag = results.GetBool(column);
    value = flag.IsPresent() && flag.Value();
}

void ReadIntegerAs(int32_t column, UnixTime& value, const ResultSet& results) {
    value = UnixTime::FromSeconds(results.GetTime(column).Value());
}

void ReadOptionalInt32(int32_t column, OptionalValue<int32_t>& value, const ResultSet& results) {
    value = results.GetInt32(column);
}

void ReadOptionalInt64(int32_t column, OptionalValue<int64_t>& value, const ResultSet& results) {
    value = results.GetInt64(column);
}

void ReadOptionalTime(int32_t column, OptionalValue<UnixTime>& value, const ResultSet& results) {
    const OptionalValue<int64_t> seconds = results.GetTime(column);
    if (seconds.IsPresent()) {
        value = UnixTime::FromSeconds(seconds.Value());
    } else {
        value.Reset();
    }
}

void BindOptionalInt32(int32_t number, const OptionalValue<int32_t>& value, Statement& statement) {
    if (value.IsPresent()) {
        statement.SetInt64(number, value.Value());
    } else {
        statement.SetNull(number);
    }
}

void BindOptionalUInt32(int32_t number, const OptionalValue<uint32_t>& value, Statement& statement) {
    if (value.IsPresent()) {
        statement.SetInt64(number, static_cast<int64_t>(value.Value()));
    } else {
        statement.SetNull(number);
    }
}

void BindOptionalInt64(int32_t number, const OptionalValue<int64_t>& value, Statement& statement) {
    if (value.IsPresent()) {
        statement.SetInt64(number, value.Value());
    } else {
        statement.SetNull(number);
    }
}

void BindOptionalTime(int32_t number, const OptionalValue<UnixTime>& value, Statement& statement) {
    if (value.IsPresent()) {
        statement.SetTime(number, value.Value().Seconds());
    } else {
        statement.SetNull(number);
    }
}

}  // namespace db

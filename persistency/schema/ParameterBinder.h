#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "db/QueryDescription.h"
#include "db/Statement.h"

// Binds the condition parameters (?101, ?102, ...) of one statement run from
// the caller's variables. A binder keeps references, not copies: the
// variables must live until the statement has run. Temporaries are refused
// at compile time for that reason.
class ParameterBinder {
public:
    virtual ~ParameterBinder() = default;
    virtual void Bind(db::Statement& statement) const = 0;
};

using ParameterBinderPtr = std::unique_ptr<ParameterBinder>;

// The number of the first condition parameter.
inline constexpr int32_t kFirstConditionParameter = 101;

// How one condition value is bound: 32-bit integers sign-extended, texts as
// texts, booleans as booleans, times as their seconds, optional values as
// NULL when unset.
void BindConditionValue(int32_t number, const int32_t& value, db::Statement& statement);
void BindConditionValue(int32_t number, const int64_t& value, db::Statement& statement);
void BindConditionValue(int32_t number, const std::string& value, db::Statement& statement);
void BindConditionValue(int32_t number, const bool& value, db::Statement& statement);
void BindConditionValue(int32_t number, const UnixTime& value, db::Statement& statement);
void BindConditionValue(int32_t number, const OptionalValue<int32_t>& value, db::Statement& statement);
void BindConditionValue(int32_t number, const OptionalValue<std::string>& value, db::Statement& statement);

// Binds the referenced values in order to ?101, ?102, ...
template <typename... Values>
class BoundValuesBinder : public ParameterBinder {
public:
    explicit BoundValuesBinder(const Values&... values) : m_values(&values...) {}

    void Bind(db::Statement& statement) const override {
        BindAll(statement, std::index_sequence_for<Values...>());
    }

private:
    template <std::size_t... Index>
    void BindAll([[maybe_unused]] db::Statement& statement, std::index_sequence<Index...>) const {
        (BindConditionValue(kFirstConditionParameter + static_cast<int32_t>(Index), *std::get<Index>(m_values),
                            statement),
         ...);
    }

    std::tuple<const Values*...> m_values;
};

// Binds nothing: statements without condition parameters.
ParameterBinderPtr MakeNoValueNode();

ParameterBinderPtr MakeIntValueNode(const int32_t& value);
ParameterBinderPtr MakeStringValueNode(const std::string& value);
ParameterBinderPtr MakeOptionalValueNode(const OptionalValue<int32_t>& value);
ParameterBinderPtr MakeTimeValueNode(const UnixTime& value);
ParameterBinderPtr MakeIntValueNode(const int32_t&& value) = delete;
ParameterBinderPtr MakeStringValueNode(const std::string&& value) = delete;
ParameterBinderPtr MakeOptionalValueNode(const OptionalValue<int32_t>&& value) = delete;
ParameterBinderPtr MakeTimeValueNode(const UnixTime&& value) = delete;

// ?101 = first, ?102 = second; forms in use: (text, int32), (int32, text),
// (int32, int32) and (int32, bool).
template <typename First, typename Second>
ParameterBinderPtr MakeBoundPairNode(const First& first, const Second& second) {
    return std::make_unique<BoundValuesBinder<First, Second>>(first, second);
}
template <typename First, typename Second>
ParameterBinderPtr MakeBoundPairNode(const First&& first, const Second& second) = delete;
template <typename First, typename Second>
ParameterBinderPtr MakeBoundPairNode(const First& first, const Second&& second) = delete;

// Statement descriptions over one of our tables; the caller sets condition,
// order and limit afterwards.
std::unique_ptr<db::DeleteQuery> MakeTableNode(const std::string& table);
std::unique_ptr<db::SelectQuery> MakeColumnListNode(const std::string& table, const std::vector<std::string>& columns);
std::unique_ptr<db::UpdateQuery> MakeTableColumnsNode(const std::string& table,
                                                      const std::vector<std::string>& columns);

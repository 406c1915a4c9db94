#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "cli/Names.h"

namespace CommandLine {

// Converts a value text and stores it in an argument record. The record is
// passed untyped; each setter knows the record type it was made for.
class ISetter {
public:
    virtual ~ISetter() = default;
    virtual void Set(void* record, const std::string& value) const = 0;
};

// Converter shape: (argument name, value text, target member).
template <typename T>
using Converter = void (*)(const std::string& name, const std::string& value, T& target);

// The setter used for every argument: a member of the record and a converter.
template <typename Record, typename T>
class MemberSetter : public ISetter {
public:
    MemberSetter(std::string name, T Record::*member, Converter<T> converter)
        : m_name(std::move(name)), m_member(member), m_converter(converter) {}

    void Set(void* record, const std::string& value) const override {
        m_converter(m_name, value, static_cast<Record*>(record)->*m_member);
    }

private:
    std::string m_name;
    T Record::*m_member;
    Converter<T> m_converter;
};

class Arguments {
public:
    struct ArgumentInfo {
        std::function<std::string()> description = [] { return std::string(); };
        // Empty: the argument is a flag and takes no value.
        std::string valueName;
        bool optional = false;
        bool repeatable = false;
        bool hidden = false;
        // A password or other secret: an error about its value shows "***".
        bool secret = false;

        // Chainable settings for registrations.
        ArgumentInfo& Description(const char* text);
        ArgumentInfo& ValueName(const char* name);
        ArgumentInfo& Optional(bool value = true);
        ArgumentInfo& Repeatable(bool value = true);
        ArgumentInfo& Hidden(bool value = true);
        ArgumentInfo& Secret(bool value = true);
    };

    virtual ~Arguments() = default;

    // Registers under an already normalised name; returns the info for settings.
    ArgumentInfo& AddArgument(const std::string& normalizedName, std::shared_ptr<ISetter> setter);

    // Unique-prefix lookups; throw UnknownArgumentException or
    // AmbiguousArgumentException (exit code 1) with the name as typed.
    virtual const ArgumentInfo& FindArgumentInfo(const std::string& name, bool includeHidden) const;
    virtual const ISetter& FindArgumentSetter(const std::string& name, bool includeHidden) const;
    std::string FindArgumentName(const std::string& name, bool includeHidden) const;

    virtual std::unique_ptr<INameEnumerator> CreateNameEnumerator(const std::string& prefix,
                                                                  bool includeHidden) const;

    // The registered info of a full name, or null.
    const ArgumentInfo* InfoOf(const std::string& fullName) const;

private:
    struct Entry {
        std::shared_ptr<ISetter> setter;
        ArgumentInfo info;
    };

    const Entry& FindEntry(const std::string& name, bool includeHidden) const;

    std::map<std::string, Entry> m_arguments;
};

// Registers a member of a record as an argument; the name is normalised.
template <typename Record, typename T>
Arguments::ArgumentInfo& AddMemberArgument(Arguments& arguments, const std::string& name,
                                           T Record::*member, Converter<T> converter) {
    const std::string normalized = NormalizeName(name);
    return arguments.AddArgument(
        normalized, std::make_shared<MemberSetter<Record, T>>(normalized, member, converter));
}

// The framework's converters: booleans as "1"/"0", texts copied.
void ConvertBoolean(const std::string& name, const std::string& value, bool& target);
void ConvertString(const std::string& name, const std::string& value, std::string& target);

// Convenience registrations for the two framework converters.
template <typename Record>
Arguments::ArgumentInfo& AddStringArgument(Arguments& arguments, const std::string& name,
                                           std::string Record::*member) {
    return AddMemberArgument<Record, std::string>(arguments, name, member, &ConvertString);
}

template <typename Record>
Arguments::ArgumentInfo& AddFlagArgument(Arguments& arguments, const std::string& name,
                                         bool Record::*member) {
    return AddMemberArgument<Record, bool>(arguments, name, member, &ConvertBoolean);
}

// The full name that a typed name selects; anything but a single match
// trips an assertion and yields an empty text. An empty name stays empty.
std::string ResolveArgumentName(const Arguments& arguments, const std::string& name);

}  // namespace CommandLine

#include "cli/Arguments.h"

#include <vector>

#include "cli/ArgumentValueError.h"
#include "cli/Exceptions.h"
#include "core/logging/AssertionHook.h"

namespace CommandLine {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

Arguments::ArgumentInfo& Arguments::ArgumentInfo::Description(const char* text) {
    description = [text] { return std::string(text); };
    return *this;
}

Arguments::ArgumentInfo& Arguments::ArgumentInfo::ValueName(const char* name) {
    valueName = name;
    return *this;
}

Arguments::ArgumentInfo& Arguments::ArgumentInfo::Optional(bool value) {
    optional = value;
    return *this;
}

Arguments::ArgumentInfo& Arguments::ArgumentInfo::Repeatable(bool value) {
    repeatable = value;
    return *this;
}

Arguments::ArgumentInfo& Arguments::ArgumentInfo::Hidden(bool value) {
    hidden = value;
    return *this;
}

Arguments::ArgumentInfo& Arguments::ArgumentInfo::Secret(bool value) {
    secret = value;
    return *this;
}

Arguments::ArgumentInfo& Arguments::AddArgument(const std::string& normalizedName,
                                                std::shared_ptr<ISetter> setter) {
    QUINDLE_ASSERT(setter != nullptr);
    QUINDLE_ASSERT(m_arguments.find(normalizedName) == m_arguments.end());
    Entry& entry = m_arguments[normalizedName];
    entry.setter = std::move(setter);
    entry.info = ArgumentInfo();
    return entry.info;
}

std::unique_ptr<INameEnumerator> Arguments::CreateNameEnumerator(const std::string& prefix,
                                                                 bool includeHidden) const {
    std::vector<std::string> names;
    for (auto it = m_arguments.lower_bound(prefix);
         it != m_arguments.end() && StartsWith(it->first, prefix); ++it) {
        if (includeHidden || !it->second.info.hidden) {
            names.push_back(it->first);
        }
    }
    return CreateListNameEnumerator(std::move(names));
}

const Arguments::Entry& Arguments::FindEntry(const std::string& name, bool includeHidden) const {
    const std::string normalized = NormalizeName(name);
    auto enumerator = CreateNameEnumerator(normalized, includeHidden);
    std::string fullName;
    switch (FindUniquePrefix(*enumerator, normalized, fullName)) {
    case SearchResult::NoMatch: throw UnknownArgumentException(name, 1);
    case SearchResult::MultipleMatches: throw AmbiguousArgumentException(name, 1);
    case SearchResult::SingleMatch: break;
    }
    auto argumentIt = m_arguments.find(fullName);
    if (!QUINDLE_ASSERT(argumentIt != m_arguments.end())) {
        throw UnknownArgumentException(name, 1);
    }
    return argumentIt->second;
}

const Arguments::ArgumentInfo& Arguments::FindArgumentInfo(const std::string& name,
                                                           bool includeHidden) const {
    return FindEntry(name, includeHidden).info;
}

const ISetter& Arguments::FindArgumentSetter(const std::string& name, bool includeHidden) const {
    return *FindEntry(name, includeHidden).setter;
}

std::string Arguments::FindArgumentName(const std::string& name, bool includeHidden) const {
    const std::string normalized = NormalizeName(name);
    auto enumerator = CreateNameEnumerator(normalized, includeHidden);
    std::string fullName;
    switch (FindUniquePrefix(*enumerator, normalized, fullName)) {
    case SearchResult::NoMatch: throw UnknownArgumentException(name, 1);
    case SearchResult::MultipleMatches: throw AmbiguousArgumentException(name, 1);
    case SearchResult::SingleMatch: break;
    }
    return fullName;
}

const Arguments::ArgumentInfo* Arguments::InfoOf(const std::string& fullName) const {
    auto it = m_arguments.find(fullName);
    return it == m_arguments.end() ? nullptr : &it->second.info;
}

void ConvertBoolean(const std::string& name, const std::string& value, bool& target) {
    if (value == "1") {
        target = true;
    } else if (value == "0") {
        target = false;
    } else {
        ArgumentValueError error(name, value);
        error.Throw();
    }
}

void ConvertString(const std::string&, const std::string& value, std::string& target) {
    target = value;
}

std::string ResolveArgumentName(const Arguments& arguments, const std::string& name) {
    if (name.empty()) {
        return name;
    }
    const std::string normalized = NormalizeName(name);
    auto enumerator = arguments.CreateNameEnumerator(normalized, true);
    std::string fullName;
    const SearchResult searchResult = FindUniquePrefix(*enumerator, normalized, fullName);
    QUINDLE_ASSERT(searchResult == SearchResult::SingleMatch);
    return searchResult == SearchResult::SingleMatch ? fullName : std::string();
}

}  // namespace CommandLine

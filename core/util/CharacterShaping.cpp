#include "core/util/CharacterShaping.h"

#include <locale>
#include <sstream>

#include "core/logging/AssertionHook.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

char CharacterRange::At(size_t index) const {
    const auto i = static_cast<int64_t>(index);
    QUINDLE_ASSERT(m_from + i <= m_to);
    return static_cast<char>((m_from + i) & 0xFF);
}

void CharacterSet::Add(std::shared_ptr<CharacterRange> range) {
    const size_t end = Size() + range->Size();
    m_ranges.emplace_back(std::move(range), end);
}

bool CharacterSet::Contains(char c) const {
    for (const auto& entry : m_ranges) {
        if (entry.first->Contains(c)) return true;
    }
    return false;
}

char CharacterSet::At(size_t index) const {
    for (const auto& [range, end] : m_ranges) {
        if (end > index) return range->At(index - (end - range->Size()));
    }
    QUINDLE_ASSERT(false);
    return '\0';
}

std::shared_ptr<CharacterSet> ParseCharacterSet(const std::string& classText) {
    auto set = std::make_shared<CharacterSet>();
    for (const std::string& item : Split(classText, ',')) {
        if (item.empty() || item[0] == '-') continue;  // no first part
        const size_t dash = item.find('-');
        const auto first = static_cast<signed char>(item[0]);
        auto last = first;
        if (dash != std::string::npos && dash + 1 < item.size()) {
            last = static_cast<signed char>(item[dash + 1]);
        }
        set->Add(std::make_shared<CharacterRange>(static_cast<char>(std::min(first, last)),
                                                  static_cast<char>(std::max(first, last))));
    }
    return set->Size() == 0 ? nullptr : set;
}

ShapingRecipe::ShapingRecipe(const std::string& recipeText, std::unique_ptr<NumberSource> source)
    : m_source(std::move(source)) {
    if (recipeText.empty()) return;
    for (const std::string& ruleText : Split(recipeText, '|')) {
        // The last ':' ends the class text, so ':' itself can be a class member.
        const size_t colon = ruleText.rfind(':');
        if (colon == std::string::npos) continue;
        std::istringstream countText(ruleText.substr(colon + 1));
        countText.imbue(std::locale::classic());
        int32_t count = 0;
        countText >> count;
        // A rule without a positive count asks for nothing.
        if (countText.fail() || count <= 0) continue;
        auto characters = ParseCharacterSet(ruleText.substr(0, colon));
        if (characters) m_rules.push_back({std::move(characters), count});
    }
}

std::string ShapingRecipe::Apply(const std::string& text) {
    m_source->Seed(text);
    std::string result = text;
    for (const Rule& rule : m_rules) {
        int32_t missing = rule.count;
        for (size_t i = 0; i < result.size() && missing > 0; ++i) {
            if (rule.characters->Contains(result[i])) --missing;
        }
        const auto size = static_cast<int32_t>(rule.characters->Size());
        for (; missing > 0; --missing) {
            const int32_t position = m_source->NextInRange(0, static_cast<int32_t>(result.size()));
            int32_t index = m_source->NextInRange(0, size);
            // The draw reaches the class size only for the largest hash value;
            // take the class's last character then.
            if (index >= size) index = size - 1;
            result.insert(result.begin() + position, rule.characters->At(static_cast<size_t>(index)));
        }
    }
    return result;
}

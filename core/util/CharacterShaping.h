#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/util/RandomSources.h"

// A class of single-byte characters (compared as signed 8-bit values).
class CharacterClass {
public:
    virtual ~CharacterClass() = default;
    virtual bool Contains(char c) const = 0;
    virtual size_t Size() const = 0;
    virtual char At(size_t index) const = 0;
};

// first <= c <= last.
class CharacterRange : public CharacterClass {
public:
    CharacterRange(char first, char last) : m_from(first), m_to(last) {}
    bool Contains(char c) const override { return m_from <= c && c <= m_to; }
    size_t Size() const override { return static_cast<size_t>(m_to - m_from + 1); }
    char At(size_t index) const override;

private:
    signed char m_from;
    signed char m_to;
};

// Ranges in order; At counts through them one after another.
class CharacterSet : public CharacterClass {
public:
    void Add(std::shared_ptr<CharacterRange> range);
    bool Contains(char c) const override;
    size_t Size() const override { return m_ranges.empty() ? 0 : m_ranges.back().second; }
    char At(size_t index) const override;

private:
    std::vector<std::pair<std::shared_ptr<CharacterRange>, size_t>> m_ranges;  // range, cumulative end
};

// "a-z,A-Z,_": ranges from the smaller to the larger first character of the
// two parts, or single characters; null when the text yields no range.
std::shared_ptr<CharacterSet> ParseCharacterSet(const std::string& classText);

// Makes a text meet a composition rule ("a-z,A-Z:2|0-9:1" asks for two
// letters and one digit) by inserting characters of the required classes at
// places drawn from the number source, the same way on every run.
class ShapingRecipe {
public:
    ShapingRecipe(const std::string& recipeText, std::unique_ptr<NumberSource> source);
    std::string Apply(const std::string& text);

private:
    struct Rule {
        std::shared_ptr<CharacterSet> characters;
        int32_t count;
    };
    std::vector<Rule> m_rules;
    std::unique_ptr<NumberSource> m_source;
};

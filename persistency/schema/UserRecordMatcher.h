#pragma once

#include <cstdint>
#include <string>

#include "core/logging/OptionalValue.h"
#include "model/UserInfo.h"

// The criterion of a user lookup by login name or e-mail address, within one
// partner or across all. A copy keeps the partner identifier only when it is
// set (0 otherwise).
class OptionalIntMatch {
public:
    explicit OptionalIntMatch(std::string text) : m_text(std::move(text)) {}
    OptionalIntMatch(std::string text, int32_t partnerId)
        : m_text(std::move(text)), m_partnerId(partnerId), m_partnerIdSet(true) {}
    OptionalIntMatch(std::string text, const OptionalValue<int32_t>& partnerId)
        : m_text(std::move(text)),
          m_partnerId(partnerId.IsPresent() ? partnerId.Value() : 0),
          m_partnerIdSet(partnerId.IsPresent()) {}
    OptionalIntMatch(const OptionalIntMatch& other)
        : m_text(other.m_text), m_partnerId(other.m_partnerIdSet ? other.m_partnerId : 0),
          m_partnerIdSet(other.m_partnerIdSet) {}
    OptionalIntMatch& operator=(const OptionalIntMatch& other) {
        m_text = other.m_text;
        m_partnerId = other.m_partnerIdSet ? other.m_partnerId : 0;
        m_partnerIdSet = other.m_partnerIdSet;
        return *this;
    }

    const std::string& Text() const { return m_text; }
    bool IsPartnerIdSet() const { return m_partnerIdSet; }
    // 0 when not set.
    int32_t PartnerId() const { return m_partnerIdSet ? m_partnerId : 0; }

private:
    std::string m_text;
    int32_t m_partnerId = 0;
    bool m_partnerIdSet = false;
};

// Decides whether a user is the one a name-or-e-mail lookup meant: within
// the partner when one is given (a user without a partner counts as partner
// -1), the user's name equal to the text (case counts), or else the user's
// e-mail address equal to it ignoring ASCII letter case.
class UserRecordMatcher {
public:
    explicit UserRecordMatcher(const OptionalIntMatch& criterion) : m_criterion(criterion) {}
    UserRecordMatcher(std::string text, const OptionalValue<int32_t>& partnerId)
        : m_criterion(std::move(text), partnerId) {}

    bool Matches(const UserInfo& user) const { return Matches(m_criterion, user); }
    static bool Matches(const OptionalIntMatch& criterion, const UserInfo& user);

private:
    OptionalIntMatch m_criterion;
};

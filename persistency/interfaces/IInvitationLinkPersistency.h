#pragma once

#include <cstdint>
#include <string>

// A partner's invitation link: one per partner, added once, never changed.
class IInvitationLinkPersistency {
public:
    // A second link for the partner is a unique-constraint failure.
    virtual void AddInvitationLink(int32_t partnerId, const std::string& link) = 0;
    // A partner without a link is db::EntityNotFoundException.
    virtual std::string GetInvitationLink(int32_t partnerId) = 0;
    virtual ~IInvitationLinkPersistency() = default;
};

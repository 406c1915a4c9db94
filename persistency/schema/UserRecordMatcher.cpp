/*
 * Checks a user against the lookup criterion in a fixed order: a set partner is compared first and
 * rejects on mismatch before any text is compared, then the name is tried, and the e-mail is
 * compared only when the name fails.
 */
#include "persistency/schema/UserRecordMatcher.h"

#include "core/util/TextUtilities.h"

bool UserRecordMatcher::Matches(const OptionalIntMatch& criterion, const UserInfo& user) {
    if (criterion.IsPartnerIdSet()) {
        const int32_t userPartner = user.PartnerId.IsPresent() ? user.PartnerId.Value() : -1;
        if (userPartner != criterion.PartnerId()) {
            return false;
        }
    }
    if (user.Name.IsPresent() && user.Name.Value() == criterion.Text()) {
        return true;
    }
    return user.EmailAddress.IsPresent() && CompareStrings(user.EmailAddress.Value(), criterion.Text(), 1) == 0;
}

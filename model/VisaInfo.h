#pragma once

#include <cstdint>
#include <string>

// The facts the program reads out of a visa: partner, user and role first,
// then a number, a stamp (newer layout only) and up to five text tokens.
struct VisaInfo {
    int32_t PartnerId = 0;
    int32_t UserId = 0;
    int32_t RoleId = 0;
    int64_t Number4 = 0;
    int64_t Stamp = 0;
    std::string Text1;
    std::string Text2;
    std::string Text3;
    std::string Text4;
    std::string Text5;
    // 1: the older layout (and an empty visa); 2: the newer one, with a stamp.
    int32_t Format = 0;
};

// Never fails: malformed numbers read as their leading digits or 0, missing
// tokens leave the defaults.
VisaInfo ParseVisa(const std::string& visa);

// True when the visa starts with three plain positive decimal numbers
// (partner, user, role may be 0 only for the role). A visa that fails this
// must not be used to address requests: its ids would read as partner 0.
bool HasVisaIdentity(const std::string& visa);

#include "platform/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace platform;

TEST(SystemErrorTest, ErrnoMapsToTheCodesTheProgramBranchesOn) {
    struct Case {
        int errnoValue;
        int32_t code;
    };
    const Case cases[] = {
        {0, 0},           {ENOENT, 2},     {ENOTDIR, 3},   {EACCES, 5},     {EPERM, 5},
        {EBUSY, 32},      {EDEADLK, 33},   {ENOSPC, 112},  {EEXIST, 183},   {ENOTEMPTY, 145},
        {EHOSTUNREACH, 53}, {ESTALE, 64},  {ENOBUFS, 1450}, {ECANCELED, 995},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win32CodeFromErrno(c.errnoValue), c.code) << c.errnoValue;
    }
}

TEST(SystemErrorTest, TextsComeFromTheSystemAndUnmappedErrnoKeepsItsOwn) {
    EXPECT_EQ(SystemErrorText(5), std::strerror(EACCES));
    EXPECT_EQ(SystemErrorText(2), std::strerror(ENOENT));
    EXPECT_EQ(SystemErrorText(12345), "");
    const int32_t unmapped = Win32CodeFromErrno(ENOTBLK);
    EXPECT_EQ(unmapped & 0x20000000, 0x20000000);
    EXPECT_EQ(ErrnoFromWin32Code(unmapped), ENOTBLK);
    EXPECT_EQ(SystemErrorText(unmapped), std::strerror(ENOTBLK));
}

TEST(SystemErrorTest, EveryCodeHasOneTextRow) {
    for (int errnoValue = 0; errnoValue < 140; ++errnoValue) {
        const int32_t code = Win32CodeFromErrno(errnoValue);
        const int back = ErrnoFromWin32Code(code);
        ASSERT_GE(back, 0) << errnoValue;
        EXPECT_EQ(Win32CodeFromErrno(back), code) << errnoValue;
    }
}

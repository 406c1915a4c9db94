#include <gtest/gtest.h>

#include <string>

#include "core/util/Scrambler.h"
#include "core/util/Uri.h"

namespace {

TEST(UriSignature, SignsUnescapedQueryInNameOrderWithTheKey) {
    Uri uri = Uri::Parse("https://node.example/auth?b=2&a=1");
    uri.AddSignature("signature", "k");
    std::string signature;
    ASSERT_TRUE(uri.GetQueryParameter("signature", signature));
    EXPECT_EQ(signature, Scrambler().Sign("a1b2k", ""));
    EXPECT_EQ(signature.size(), 20u);

    // Escaped texts are signed unescaped; repeated names keep their order.
    Uri escaped = Uri::Parse("https://node.example/auth?n=x%20y&n=z&m=%3D");
    escaped.AddSignature("sig", "key");
    ASSERT_TRUE(escaped.GetQueryParameter("sig", signature));
    EXPECT_EQ(signature, Scrambler().Sign("m=nx ynzkey", ""));

    Uri empty = Uri::Parse("https://node.example/auth");
    empty.AddSignature("signature", "k");
    ASSERT_TRUE(empty.GetQueryParameter("signature", signature));
    EXPECT_EQ(signature, Scrambler().Sign("k", ""));
}

}  // namespace

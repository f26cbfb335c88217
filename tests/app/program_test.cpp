#include "support/test_support.h"

#include <gtest/gtest.h>

TEST(Program, StartsAndSaysItsVersion)
{
    const auto r = vlktest::runTool(QStringLiteral(VLK_BINARY_DIR "/velkin-audio-diradudo"), {}, 30000);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith("Velkin Audio Diradudo ")) << r.out.constData();
}

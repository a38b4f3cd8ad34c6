#include <gtest/gtest.h>

TEST(StackTest, Builds) { SUCCEED(); }

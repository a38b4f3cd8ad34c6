/*
 * Smoke test that only checks the stack and tokenizer headers compile together.
 */
#include "kivsql/stack.h"

#include <gtest/gtest.h>

#include "kivsql/tokenizer.h"

TEST(StackTest, Builds) { SUCCEED(); }

/*
 * Drives the handle-based regex pool in the order it needs: Create gives a handle, SetExpression
 * sets its pattern, Exec runs it on a text, Match reads the groups of the current match and
 * ExecNext moves on to the next match. Exec answers 0 for empty input and otherwise one more than
 * the highest group that took part, so 1 means no match or only the whole match; Match is null
 * above that group. Unknown handles answer 0, false or null, and matching must go on while the
 * pool grows.
 */
#include "RegExPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Quotes a present group and writes absent ones as null, so an empty group and a missing one stay
// apart in the expected lists.
std::string Show(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "null"; }

}  // namespace

// For "(a)|(b)" on "b", group 2 is the highest so Exec gives 3; group 1 took no part yet reads as
// empty text, and only index 3 is null. An invalid pattern answers 1, like a pattern that found
// nothing.
TEST(RegExPool, ExecAnswersOneMoreThanTheHighestGroupThatTookPart) {
  struct Case {
    const char *name, *pattern, *input;
    bool dotAll;
    int32_t result;
    std::vector<std::string> groups;  // Match(0..), "null" above the highest
  } const kCases[] = {
      {"empty input", "a", "", false, 0, {"null"}},
      {"no match", "x(y)", "abc", false, 1, {"\"\"", "null"}},
      {"whole match only", "b", "abc", false, 1, {"\"b\"", "null"}},
      {"second alternative", "(a)|(b)", "b", false, 3, {"\"b\"", "\"\"", "\"b\"", "null"}},
      {"first alternative", "(a)|(b)", "a", false, 2, {"\"a\"", "\"a\"", "null"}},
      {"groups are trimmed", "<t>(.*?)</t>", "<t> \tTitle\r\n </t>", true, 2,
       {"\"<t> \tTitle\r\n </t>\"", "\"Title\""}},
      {"dot stops at CR without DotAll", "a.b", "a\rb", false, 1, {"\"\"", "null"}},
      {"dot stops at LF without DotAll", "a.b", "a\nb", false, 1, {"\"\""}},
      {"dot takes CR with DotAll", "a.b", "a\rb", true, 1, {"\"a\rb\""}},
      {"counted repetition and classes", "(\\d{5}) ([a-z]+)", "00101 deu\n", false, 3,
       {"\"00101 deu\"", "\"00101\"", "\"deu\""}},
      {"escaped brackets", "\\[(\\w+)\\]", "x [abc] y", false, 2, {"\"[abc]\"", "\"abc\""}},
      {"case-sensitive", "ABC", "abc", false, 1, {"\"\""}},
      {"a dot is one UTF-8 character", "Gr(.).", "Grüße", false, 2, {"\"Grüß\"", "\"ü\""}},
      {"word characters are ASCII", "Gr\\w", "Grüße", false, 1, {"\"\""}},
      {"invalid pattern counts as no match", "(unclosed", "unclosed", false, 1, {"\"\""}},
  };
  TRegExPool pool;
  int32_t h = pool.Create();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    pool.SetExpression(h, c.pattern, c.dotAll);
    EXPECT_EQ(pool.Exec(h, c.input), c.result);
    for (size_t g = 0; g < c.groups.size(); ++g)
      EXPECT_EQ(Show(pool.Match(h, static_cast<int32_t>(g))), c.groups[g]) << "group " << g;
  }
}

TEST(RegExPool, ExecNextWalksTheMatchesAndThenHasNone) {
  TRegExPool pool;
  int32_t h = pool.Create();
  pool.SetExpression(h, "<c id=\"(\\d+)\"", false);
  ASSERT_EQ(pool.Exec(h, "<c id=\"1\"/>\n<c id=\"22\"/>\n<c id=\"333\"/>"), 2);
  // Exec already holds the first match, so its id is read before the loop; ExecNext then yields 22
  // and 333 before it fails.
  std::vector<std::string> ids{*pool.Match(h, 1)};
  while (pool.ExecNext(h)) ids.push_back(*pool.Match(h, 1));
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "22", "333"}));
  EXPECT_EQ(Show(pool.Match(h, 0)), "null") << "nothing after a failed ExecNext";
  EXPECT_FALSE(pool.ExecNext(h));

  pool.SetExpression(h, "x", false);
  EXPECT_EQ(pool.Exec(h, "abc"), 1);
  EXPECT_FALSE(pool.ExecNext(h)) << "no current match after a miss";
  EXPECT_EQ(pool.Exec(h, ""), 0);
  EXPECT_FALSE(pool.ExecNext(h));
}

TEST(RegExPool, AnEmptyMatchMovesOnByOneCharacter) {
  TRegExPool pool;
  int32_t h = pool.Create();
  pool.SetExpression(h, "x*", false);
  // "x*" matches empty text at each position; ExecNext steps one whole UTF-8 character, so the
  // two-byte ä counts once, and the cap of 10 ends the loop if it would never stop.
  ASSERT_EQ(pool.Exec(h, "äb"), 1);
  int matches = 1;
  while (pool.ExecNext(h) && matches < 10) ++matches;
  EXPECT_EQ(matches, 3) << "before ä, before b, at the end";
}

TEST(RegExPool, UnknownHandlesAnswerNothing) {
  TRegExPool pool;
  EXPECT_EQ(pool.Exec(0, "abc"), 0);
  EXPECT_FALSE(pool.ExecNext(-1));
  EXPECT_EQ(pool.Match(5, 0), std::nullopt);
  // Setting an expression on an unknown handle creates nothing: the next Create still returns 0.
  pool.SetExpression(3, "a", false);
  EXPECT_FALSE(pool.ValidHandle(0));
  EXPECT_EQ(pool.Create(), 0);
  EXPECT_EQ(pool.Create(), 1);
  EXPECT_TRUE(pool.ValidHandle(1));
}

// The worker counts only complete, correct answers while the main thread adds 3000 handles, then
// waits through up to 5000 one-millisecond sleeps for at least one.
TEST(RegExPool, GrowsSafelyWhileAnotherThreadMatches) {
  TRegExPool pool;
  int32_t h = pool.Create();
  pool.SetExpression(h, "(\\d+)", false);
  std::atomic<bool> stop{false};
  std::atomic<int> found{0};
  std::thread epg([&] {
    while (!stop) {
      if (pool.Exec(h, "event 4711") == 2 && pool.Match(h, 1) == "4711") ++found;
    }
  });
  for (int i = 0; i < 3000; ++i) {
    int32_t n = pool.Create();
    pool.SetExpression(n, "y", false);
    if (i % 100 == 0) std::this_thread::yield();
  }
  for (int i = 0; i < 5000 && found == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop = true;
  epg.join();
  EXPECT_GT(found.load(), 0);
  EXPECT_EQ(pool.Count(), 3001);
}

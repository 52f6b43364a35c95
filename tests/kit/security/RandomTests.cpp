/*
 * Checks randomBytes and randomString, which signal failure by returning an empty optional. It
 * covers sizes from zero to several kilobytes, distinct draws across threads, and a forked child
 * that must not repeat the parent's stream. randomString must use only its alphabet, spread picks
 * roughly evenly, and reject an empty alphabet or one longer than 256 characters.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <thread>

#include "kit/security/Random.h"

namespace {

TEST(Random, BytesOfAnyCount) {
  // Includes zero and sizes just above 1024.
  for (std::size_t n : {0u, 1u, 16u, 1024u, 1025u, 5000u}) {
    auto bytes = kit::randomBytes(n);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), n);
  }
  // Long draws span several generator requests; none of them is left zero.
  auto big = kit::randomBytes(5000);
  ASSERT_TRUE(big);
  // Samples 32-byte windows at offsets 0, 1024, 2048, 3072 and 4096; the next offset, 5120, is
  // past the 5000-byte draw.
  for (std::size_t offset = 0; offset + 32 <= big->size(); offset += 1024) {
    EXPECT_NE(kit::Bytes(big->begin() + offset, big->begin() + offset + 32), kit::Bytes(32, 0)) << offset;
  }
}

TEST(Random, DrawsDifferAcrossCallsAndThreads) {
  std::vector<kit::Bytes> draws(16);
  std::vector<std::thread> threads;
  for (auto& draw : draws) {
    // A failed draw becomes empty bytes, which the checks below catch.
    threads.emplace_back([&draw] { draw = kit::randomBytes(16).value_or(kit::Bytes{}); });
  }
  for (auto& t : threads) t.join();
  std::set<kit::Bytes> distinct(draws.begin(), draws.end());
  // Sixteen 16-byte draws; a set of the same size means no two matched.
  EXPECT_EQ(distinct.size(), draws.size());
  EXPECT_EQ(distinct.count(kit::Bytes{}), 0u);
}

TEST(Random, ForkedChildDrawsItsOwnStream) {
  // Drawing before the fork gives the child generator state it could inherit.
  ASSERT_TRUE(kit::randomBytes(8));  // the parent's generator is seeded before the fork
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto bytes = kit::randomBytes(32);
    const bool ok = bytes && write(fds[1], bytes->data(), bytes->size()) == 32;
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  auto mine = kit::randomBytes(32);
  kit::Bytes theirs(32);
  std::size_t got = 0;
  while (got < theirs.size()) {
    const ssize_t n = read(fds[0], theirs.data() + got, theirs.size() - got);
    // EOF or error ends the loop; got then falls short and the check below reports it.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, 32u);
  // Equal bytes would mean the child replayed the parent's stream.
  EXPECT_NE(mine, theirs);
}

TEST(Random, StringsFromAnAlphabet) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890";
  auto text = kit::randomString(16, alphabet);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 16u);
  EXPECT_EQ(text->find_first_not_of(alphabet), std::string::npos);
  EXPECT_NE(kit::randomString(32, alphabet), kit::randomString(32, alphabet));

  // Every character turns up, and none far more often than the others.
  auto many = kit::randomString(62000, alphabet);
  ASSERT_TRUE(many);
  std::map<char, int> counts;
  for (char c : *many) ++counts[c];
  EXPECT_EQ(counts.size(), alphabet.size());
  for (const auto& [c, count] : counts) {
    EXPECT_GT(count, 700) << c;
    EXPECT_LT(count, 1300) << c;
  }

  EXPECT_EQ(kit::randomString(0, alphabet), std::string());
  // A one-character alphabet gives that character repeated.
  EXPECT_EQ(kit::randomString(5, "x"), std::string("xxxxx"));
  EXPECT_FALSE(kit::randomString(4, ""));
  // An alphabet of 257 characters is over the 256 limit and gives nullopt.
  EXPECT_FALSE(kit::randomString(4, std::string(257, 'a')));
}

}  // namespace

/*
 * Feeds damaged PDF bytes to WorkerDocument and checks that opening ends either in a readable
 * document or in an error value. The parameterised suite opens fixtures from disk and reads,
 * renders and exercises those that MuPDF can repair. A second test follows a repaired document
 * through both kinds of save. The last one derives variants in memory with a seeded generator and
 * hands each to test::exercise, counting how many still open.
 */
#include <gtest/gtest.h>

#include <random>

#include "exercise.h"
#include "fixtures.h"

namespace vellumor::pdf {
namespace {

std::vector<std::uint8_t> fixture(const std::string& name) { return test::readFile(test::fixtureDir() + "/" + name); }

struct Damaged {
  const char* file;
  bool opens;       // MuPDF's repair gets it back
  int pages;        // when it opens
};

class PdfDamagedTest : public ::testing::TestWithParam<Damaged> {};

TEST_P(PdfDamagedTest, RepairsOrFailsWithAFormatError) {
  auto ctx = std::move(*Context::create());
  auto bytes = fixture(GetParam().file);
  // readFile gives an empty vector for a path it cannot open, and empty input also fails with a
  // Format error. Without this check a missing truncated.pdf would pass as the expected failure.
  ASSERT_FALSE(bytes.empty()) << "missing fixture " << GetParam().file;
  auto d = WorkerDocument::openBytes(*ctx, bytes);
  if (!GetParam().opens) {
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().kind, ErrorKind::Format);
    return;
  }
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_EQ((*d)->pageCount(), GetParam().pages);
  auto page = (*d)->loadPage(0);
  ASSERT_TRUE(page);
  auto text = (*page)->text();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text.substr(0, 6), u"Page 1");
  EXPECT_TRUE((*page)->render(RenderRequest{.fullWidth = 300, .fullHeight = 200}));
  EXPECT_TRUE(test::exercise(*ctx, bytes));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PdfDamagedTest,
                         ::testing::Values(Damaged{"plain.pdf", true, 1}, Damaged{"annotated.pdf", true, 1},
                                           Damaged{"broken-xref.pdf", true, 1},
                                           Damaged{"garbage-after-eof.pdf", true, 1},
                                           Damaged{"bad-startxref.pdf", true, 1},
                                           Damaged{"truncated.pdf", false, 0}),
                         [](const auto& info) {
                           // GoogleTest does not accept dots or hyphens in parameter names, so
                           // "broken-xref.pdf" becomes "broken_xref_pdf".
                           std::string n = info.param.file;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(PdfRepairTest, RepairedFileCannotBeUpdatedIncrementallyButCanBeSavedWhole) {
  auto ctx = std::move(*Context::create());
  auto d = WorkerDocument::openBytes(*ctx, fixture("bad-startxref.pdf"));
  ASSERT_TRUE(d);
  EXPECT_TRUE((*d)->wasRepaired());
  auto inc = (*d)->saveIncrementalToBytes();
  ASSERT_FALSE(inc);
  EXPECT_EQ(inc.error().kind, ErrorKind::Unsupported);
  auto full = (*d)->saveToBytes();
  ASSERT_TRUE(full);
  // The whole save writes a new file structure, so reopening its bytes must need no repair.
  auto again = WorkerDocument::openBytes(*ctx, std::move(*full));
  ASSERT_TRUE(again);
  EXPECT_FALSE((*again)->wasRepaired());
}

// Bit flips, cuts and inserted bytes over the fixtures: each variant opens or fails cleanly and
// everything readable is read, without a crash or hang (this binary also runs under ASan).
TEST(PdfMutationTest, MutatedFixturesNeverCrash) {
  auto ctx = std::move(*Context::create());
  // The fixed seed makes every run with the same standard library produce the same variants, so a
  // failure can be reproduced.
  std::mt19937 rng(20261231);
  int opened = 0, total = 0;
  const std::vector<std::vector<std::uint8_t>> bases = {fixture("annotated.pdf"), fixture("plain.pdf"),
                                                       test::makeImagePdf()};
  for (const auto& base : bases) {
    ASSERT_FALSE(base.empty());
    for (int i = 0; i < 60; ++i) {
      auto v = base;
      std::uniform_int_distribution<std::size_t> at(0, v.size() - 1);
      // The three kinds of damage take turns, which gives 20 variants of each per base.
      switch (i % 3) {
        case 0:
          for (int k = 0; k < 1 + i % 7; ++k) v[at(rng)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
          break;
        case 1:
          // The new length is at most size - 1, so a cut drops at least one byte and can leave
          // none.
          v.resize(at(rng));
          break;
        default: {
          std::vector<std::uint8_t> junk(1 + rng() % 64);
          for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
          v.insert(v.begin() + static_cast<long>(at(rng)), junk.begin(), junk.end());
        }
      }
      ++total;
      if (test::exercise(*ctx, std::move(v))) ++opened;
    }
  }
  // Most small changes are repaired.
  EXPECT_GT(opened, total / 3);
}

}  // namespace
}  // namespace vellumor::pdf

/*
 * Runs the homology computation on pairs of small integer maps whose groups can be worked out by
 * hand. A helper owns both maps, two Smith storages and one work buffer; its construct step fills
 * the storages, and its verify step reads the same storages back as certificates. Some tests alter
 * a storage before one of these calls to see a misshapen or forged one turned down.
 */
#include <gtest/gtest.h>

#include "integer_lattice/homology.hpp"
#include "lattice_fixtures.hpp"
#include "printing.hpp"

namespace quorvatrine::integer_lattice {
namespace {

using testing::matrix;
using testing::OwnedMatrix;
using testing::SmithStorage;
using testing::text;

struct Complex {
  OwnedMatrix outgoing, incoming;
  // Members are initialised in declaration order, so the maps have to stay above the storages and
  // the work buffer, which take their sizes from them.
  SmithStorage out{outgoing.rows, outgoing.cols};
  SmithStorage in{incoming.rows, incoming.cols};
  std::vector<i128> work = std::vector<i128>(std::max(outgoing.data.size(), incoming.data.size()));

  Complex(OwnedMatrix o, OwnedMatrix i) : outgoing(std::move(o)), incoming(std::move(i)) {}
  auto construct(std::uint64_t limit = 10000) {
    return homology::construct(outgoing.view(), incoming.view(), HomologyScratch{out.scratch(), in.scratch()}, work,
                               limit);
  }
  auto verify() {
    return homology::verify(outgoing.view(), incoming.view(),
                            HomologyCertificates{out.certificate(), in.certificate()}, work);
  }
};

TEST(Homology, RanksAndTorsion) {
  // Under the zero map every integer is a cycle, and the boundaries are the even integers, which
  // leaves Z/2.
  Complex plane(matrix({{0}}), matrix({{2}}));
  auto h = plane.construct();
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->cycle_rank(), 1u);
  EXPECT_EQ(h->boundary_rank, 1u);
  EXPECT_EQ(h->free_rank(), 0u);
  EXPECT_EQ(std::vector<i128>(h->torsion.begin(), h->torsion.end()), (std::vector<i128>{2}));
  auto replayed = plane.verify();
  ASSERT_TRUE(replayed.ok() && replayed->has_value());
  EXPECT_EQ((*replayed)->boundary_rank, 1u);

  // The kernel of (1 1) is spanned by (1, -1), which also spans the image, so nothing is left.
  Complex line(matrix({{1, 1}}), matrix({{1}, {-1}}));
  auto g = line.construct();
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->cycle_rank(), 1u);
  EXPECT_EQ(g->free_rank(), 0u);
  EXPECT_TRUE(g->torsion.empty());

  Complex torsion(matrix({{0, 0, 0, 0}}), matrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 12}}));
  auto t = torsion.construct();
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(std::vector<i128>(t->torsion.begin(), t->torsion.end()), (std::vector<i128>{4, 12}));
}

TEST(Homology, Failures) {
  Complex identity(matrix({{1}}), matrix({{1}}));
  EXPECT_EQ(text(identity.construct().error()), "NotChainComplex");
  // The composite 1 * 1 = 1 is not zero, which is an error for construct but only an empty result
  // for verify.
  auto verified = identity.verify();
  ASSERT_TRUE(verified.ok());
  EXPECT_FALSE(verified->has_value());

  Complex mismatched(matrix({{1, 0, 0}, {0, 1, 0}}), matrix({{1}, {0}}));
  EXPECT_EQ(text(mismatched.construct().error()), "Lattice(Lattice(DimensionMismatch))");
  EXPECT_EQ(text(mismatched.verify().error()), "Lattice(Lattice(DimensionMismatch))");

  // The outgoing map needs no work; the incoming one needs more than one unit.
  Complex costly(matrix({{0, 0}}), matrix({{2, 0}, {0, 3}}));
  EXPECT_EQ(text(costly.construct(1).error()), "Lattice(WorkLimit)");

  // The composite is I128_MAX + 2, past the signed range, so the answer is Capacity and not
  // NotChainComplex.
  Complex overflow(matrix({{I128_MAX, 2}}), matrix({{1}, {1}}));
  EXPECT_EQ(text(overflow.construct().error()), "Lattice(Lattice(Capacity))");

  // A scratch of the wrong length is refused before anything is written.
  Complex short_scratch(matrix({{0}}), matrix({{2}}));
  short_scratch.in.diagonal.clear();
  EXPECT_EQ(text(short_scratch.construct().error()), "Lattice(Lattice(DimensionMismatch))");
  EXPECT_EQ(short_scratch.out.left, std::vector<i128>{0});

  // On a valid complex, an incoming certificate that claims D = (1) for the
  // map 2 fails its own replay although every other test holds.
  Complex forged(matrix({{0}}), matrix({{2}}));
  ASSERT_TRUE(forged.construct().ok());
  // With 1 in place of 2 the claimed torsion would vanish.
  forged.in.diagonal[0] = 1;
  auto rejected = forged.verify();
  ASSERT_TRUE(rejected.ok());
  EXPECT_FALSE(rejected->has_value());
}

}  // namespace
}  // namespace quorvatrine::integer_lattice

/*
 * Tests two things: which coils the grid-fit check accepts, with the exact reason it gives for the
 * others, and how a very small sphere is drawn. A table of small changes is applied to one coil
 * that fits, and the whole table runs once per edition. The last test skips the fit check and
 * looks at the drawn cells themselves.
 */
#include "run/grid_fit.h"
#include "tests/editions.h"

#include <gtest/gtest.h>

namespace coilfreq {
namespace {

// A coil already in cells: room 40 by 60, secondary of radius 3 from 10 to
// 30, a sphere on top, a flat primary at 10.
template <class E>
CoilParametersT<E> CoilInCells() {
  CoilParametersT<E> c;
  c.Mult = 1;
  c.AcF = 1;
  c.Wall = 40;
  c.Ceil = 60;
  c.PriH = 10;
  c.PriD0 = 8;
  c.PriD = 16;
  c.PriH1 = 10;
  c.SecB = 10;
  c.SecD = 6;
  c.SecL = 20;
  c.SecInd = 0.05f;
  // The winding ends at 10 + 20 = 30; a sphere of radius 3 centred at 34 spans 31 to 37, clear of
  // the winding and well under the ceiling at 60.
  c.TermH = 34;
  c.TermR = 3;
  c.TermH2 = 34;
  c.TermV = 1;
  return c;
}

template <class E>
void ExpectFitProblems() {
  struct Case {
    const char* what;
    void (*change)(CoilParametersT<E>&);
    // Empty for a coil that fits; otherwise the whole expected message, compared word for word.
    const char* problem;
  };
  const Case cases[] = {
      {"fits", [](CoilParametersT<E>&) {}, ""},
      // A sphere under two cells across: its inner half falls at column -1
      // in the classic edition and is left out, not refused.
      {"small sphere", [](CoilParametersT<E>& c) { c.TermR = 0.8f; }, ""},
      {"terminal in the margin", [](CoilParametersT<E>& c) { c.TermH = c.TermH2 = 60; }, ""},
      {"terminal above the margin", [](CoilParametersT<E>& c) { c.TermH = c.TermH2 = 61; },
       "the first terminal does not fit in the grid: it reaches above the ceiling"},
      {"second terminal below the floor",
       [](CoilParametersT<E>& c) {
         // 36 - 40 = -4, so the lower edge falls under the floor at 0.
         c.TermH2 = 36;
         c.TermR2 = 40;
       },
       "the second terminal does not fit in the grid: it reaches below the floor"},
      {"primary beyond the walls", [](CoilParametersT<E>& c) { c.PriD = 90; },
       "the primary does not fit in the grid: it reaches beyond the walls"},
      {"secondary against the wall", [](CoilParametersT<E>& c) { c.SecD = 86; },
       "the secondary does not fit in the grid: it reaches beyond the walls"},
      {"sphere above the room", [](CoilParametersT<E>& c) { c.PriH = 40; },
       "the Gauss sphere does not fit in the grid: it reaches above the ceiling"},
      {"coil above the room's middle",
       [](CoilParametersT<E>& c) {
         c.SecB = 60;  // a one-cell winding at the ceiling
         c.SecL = 1;
         c.TermH = c.TermH2 = 61;
         // Height 61 with radius 3 is refused as a terminal in an earlier row; radius 0 lets the
         // check get as far as the sphere.
         c.TermR = 0;
       },
       "the Gauss sphere round the coil has no radius: the coil stands above the middle of the room"},
  };
  for (const Case& k : cases) {
    // A fresh coil for each row, so no change carries over to the next.
    CoilParametersT<E> c = CoilInCells<E>();
    k.change(c);
    std::string why;
    // The one string gives both expectations: when it is empty the check must return true and also
    // leave the reason empty.
    EXPECT_EQ(CoilFitsGrid<E>(c, &why), *k.problem == '\0') << k.what;
    EXPECT_EQ(why, k.problem) << k.what;
  }
}

template <class E>
class GridFitByEdition : public ::testing::Test {};
TYPED_TEST_SUITE(GridFitByEdition, testing::BothEditions);

TYPED_TEST(GridFitByEdition, SaysWhichPartDoesNotFit) { ExpectFitProblems<TypeParam>(); }

TEST(GridFit, ASmallSphereIsDrawnWithoutItsMirroredPoints) {
  ClassicCoilParameters c = CoilInCells<ClassicEdition>();
  c.TermR = 0.8f;
  FieldGrid g = *AllocateFieldGrid(c.Wall, c.Ceil);
  RasterizeElectrodes<ClassicEdition>(g, c);
  // Column first, then height: the axis and the column beside it must both hold 1 at the sphere's
  // centre height.
  EXPECT_EQ(g.P(0, 34), 1);
  EXPECT_EQ(g.P(1, 34), 1);
}

}  // namespace
}  // namespace coilfreq

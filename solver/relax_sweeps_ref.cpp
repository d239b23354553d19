#include "solver/relax_sweeps.h"

namespace coilfreq {

void RelaxSweepsReference(FieldGrid& g, int Wall, int Ceil, int sweeps) {
  for (int zz = 1; zz <= sweeps; ++zz) {
    for (int y = 1; y <= Ceil - 1; ++y) {
      for (int x = 1; x <= Wall - 1; ++x) {
        if (g.P(x, y) > 0) continue;
        // Mean of the four neighbours: west and south already hold this
        // sweep's values, east and north the previous sweep's.
        g.A(x, y) = static_cast<float>(
            0.25 * (((double(g.A(x - 1, y)) + double(g.A(x + 1, y))) + double(g.A(x, y + 1))) +
                    double(g.A(x, y - 1))));
        // Radial term of the cylindrical Laplacian, east minus west.
        const float divisor = static_cast<float>(8.0 * double(x));
        g.A(x, y) = static_cast<float>(
            double(g.A(x, y)) + (double(g.A(x + 1, y)) - double(g.A(x - 1, y))) / double(divisor));
      }
    }
    // On the axis the radial term becomes 4 a[1] against 2 a[0] neighbours.
    for (int z = 1; z <= Ceil - 1; ++z) {
      if (g.P(0, z) > 0) continue;
      g.A(0, z) = static_cast<float>(
          (4.0 * double(g.A(1, z)) + double(g.A(0, z - 1)) + double(g.A(0, z + 1))) / 6.0);
    }
  }
}

}  // namespace coilfreq

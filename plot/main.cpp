// coilfreq-plot: pictures of a run's geometry, potential and field.
#include <iostream>

#include "plot/plot_main.h"

int main(int argc, char** argv) { return coilfreq::plot::PlotMain(argc, argv, std::cout, std::cerr); }

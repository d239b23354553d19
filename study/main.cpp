// coilfreq-study: parametric studies of a coil with the standard edition.
#include <iostream>

#include "study/study_main.h"

int main(int argc, char** argv) { return coilfreq::study::StudyMain(argc, argv, std::cout, std::cerr); }

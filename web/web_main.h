#pragma once
// coilfreq-web: the calculator in the browser, served from this machine.

namespace coilfreq::web {

// The whole program; returns the exit status.
int WebMain(int argc, const char* const* argv);

}  // namespace coilfreq::web

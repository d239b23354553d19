// The classic edition's dialogue fed arbitrary bytes as its typed lines, up
// to the drawn grid (see grid_preparation.h).  The console reads a file
// descriptor: the bytes are put in an in-memory file; the screen is
// /dev/null, so no terminal modes or colours are involved.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "fuzz/grid_preparation.h"
#include "run/classic_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int screen = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int keyboard = ::memfd_create("answers", MFD_CLOEXEC);
  if (screen < 0 || keyboard < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(keyboard, data + done, size - done);
    if (n <= 0) std::abort();
    done += std::size_t(n);
  }
  ::lseek(keyboard, 0, SEEK_SET);
  {
    std::ostringstream out, err;
    coilfreq::ClassicConsole con(keyboard, screen, out, err);
    coilfreq::fuzz::PrepareGrid<coilfreq::ClassicEdition>(con);
  }
  ::close(keyboard);
  return 0;
}

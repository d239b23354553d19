#pragma once
// Both editions as the type list of a typed test, each named in the test's
// name, so that a failure says which edition it is in.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "core/edition.h"

namespace coilfreq::testing {

using BothEditions = ::testing::Types<StandardEdition, ClassicEdition>;

struct EditionNames {
  template <class E>
  static std::string GetName(int) {
    return std::is_same_v<E, StandardEdition> ? "Standard" : "Classic";
  }
};

// The standard edition's value or the classic edition's, for the edition E.
template <class E, class T>
T PerEdition(T standard, T classic) {
  if constexpr (std::is_same_v<E, StandardEdition>) {
    return standard;
  } else {
    return classic;
  }
}

}  // namespace coilfreq::testing

#pragma once
// Both editions as the type list of a typed test: a failure says which
// edition it is in ("where TypeParam = coilfreq::ClassicEdition"), and so
// does the test's name in CTest ("Suite.Test<coilfreq::ClassicEdition>").

#include <gtest/gtest.h>

#include <type_traits>

#include "core/edition.h"

namespace coilfreq::testing {

using BothEditions = ::testing::Types<StandardEdition, ClassicEdition>;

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

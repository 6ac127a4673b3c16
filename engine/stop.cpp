// The stop's exception.
#include "engine/stop.h"

namespace zanvel {

CalculationStopped::CalculationStopped() : std::runtime_error("calculation stopped") {}

void CheckStop(const StopSource& source) {
  if (source.Requested()) detail::ThrowStopped();
}

namespace detail {
void ThrowStopped() {
  throw CalculationStopped();
}
}  // namespace detail

}  // namespace zanvel

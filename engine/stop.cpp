// The stop request behind CheckStop.
#include "engine/stop.h"

namespace zanvel {

CalculationStopped::CalculationStopped() : std::runtime_error("calculation stopped") {}

namespace detail {
std::atomic<bool> stopRequested{false};

void ThrowStopped() {
  throw CalculationStopped();
}
}  // namespace detail

}  // namespace zanvel

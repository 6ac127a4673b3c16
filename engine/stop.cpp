// The stop sources behind CheckStop.
#include "engine/stop.h"

namespace zanvel {

CalculationStopped::CalculationStopped() : std::runtime_error("calculation stopped") {}

namespace detail {
StopSource defaultStop;
StopSource* currentStop = &defaultStop;

void ThrowStopped() {
  throw CalculationStopped();
}
}  // namespace detail

}  // namespace zanvel

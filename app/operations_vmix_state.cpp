#include "app/service.h"

namespace cuvelo::app {

void registerVmixStateOperations(OperationContext&) {}

}  // namespace cuvelo::app

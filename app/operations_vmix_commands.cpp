#include "app/service.h"

namespace cuvelo::app {

void registerVmixCommandOperations(OperationContext&) {}

}  // namespace cuvelo::app

#include "app/service.h"

namespace cuvelo::app {

void registerVmixActsOperations(OperationContext&) {}

}  // namespace cuvelo::app

#pragma once

// The Stay Awake guard: what it blocks while a show runs and how each refusal reads. Its own
// header, so that the plan documents, which ask the guard, need not see the application object.

namespace cuvelo::app {

// The operations that Stay Awake blocks while a show runs.
enum class StayAwakeGuard { Quit, CreatePlan, OpenFile, LoadPlan, ClosePlan };

struct StayAwakeRefusal {
  const char* title;
  const char* message;
  const char* error;  // empty: the operation answers "not done" instead of an error
};
const StayAwakeRefusal& stayAwakeRefusal(StayAwakeGuard guard);

}  // namespace cuvelo::app

/*
 * Gives each guarded operation the fixed title, message and error text of its refusal. The records
 * are constant function-local statics made of string literals, so callers can keep the returned
 * reference and need not copy it.
 */
#include "app/stay_awake.h"

namespace cuvelo::app {

const StayAwakeRefusal& stayAwakeRefusal(StayAwakeGuard guard) {
  static const StayAwakeRefusal kQuit{
      "Cannot Quit",
      "Cannot quit while Stay Awake is active.\n\nPlease disable the Stay Awake button (☕) in "
      "the timeline first.",
      ""};
  // app/tests/documents_test.cpp compares the error texts of kCreate, kOpen and kLoad and the
  // title of kClose word for word, so new wording here must be repeated there.
  static const StayAwakeRefusal kCreate{
      "Cannot Create New Plan",
      "Cannot create a new plan while playback is running or scheduled.\n\nPlease stop playback "
      "and disable Stay Awake (☕) first.",
      "cannot create plan while stay awake is active"};
  static const StayAwakeRefusal kOpen{
      "Cannot Open File",
      "Cannot open a new file while playback is running or scheduled.\n\nPlease stop playback "
      "and disable Stay Awake (☕) first.",
      "cannot open file while stay awake is active"};
  static const StayAwakeRefusal kLoad{
      "Cannot Load Plan",
      "Cannot load a plan while playback is running or scheduled.\n\nPlease stop playback and "
      "disable Stay Awake (☕) first.",
      "cannot load plan while stay awake is active"};
  static const StayAwakeRefusal kClose{
      "Cannot Close Plan",
      "Cannot close plan while playback is running or scheduled.\n\nPlease stop playback and "
      "disable Stay Awake (☕) first.",
      ""};
  switch (guard) {
    case StayAwakeGuard::Quit:
      return kQuit;
    case StayAwakeGuard::CreatePlan:
      return kCreate;
    case StayAwakeGuard::OpenFile:
      return kOpen;
    case StayAwakeGuard::LoadPlan:
      return kLoad;
    case StayAwakeGuard::ClosePlan:
      return kClose;
  }
  // Reached only by a value outside the enumerators, such as a cast integer. Since there is no
  // default label, a compiler can warn about a new guard without a case.
  return kQuit;
}

}  // namespace cuvelo::app

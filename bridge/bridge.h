#pragma once

// The bridge between the UI and the backend: operations by exact name with positional JSON
// arguments, each call on a worker thread, and the event bus.

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "bridge/event_bus.h"
#include "bridge/worker_pool.h"
#include "core/json_codec.h"
#include "platform/error.h"

namespace cuvelo::bridge {

// The bridge speaks the codec's JSON; its names stay reachable as bridge:: for the operations.
using codec::DecodeError;
using codec::decodeValue;
using codec::encodeValue;
using codec::IsOptional;
using codec::json;
using codec::kindName;

// The answer of one call: a result (null for "nothing") or the error's message.
struct Reply {
  bool ok = true;
  json result;
  std::string error;

  static Reply success(json result = nullptr) { return {true, std::move(result), {}}; }
  static Reply failure(std::string message) { return {false, nullptr, std::move(message)}; }
  // {"ok": true, "result": ...} or {"ok": false, "error": "..."}
  json toJson() const;
};

namespace detail {

template <class F>
struct FnTraits : FnTraits<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> {
  using Args = std::tuple<std::decay_t<A>...>;
};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...)> {
  using Args = std::tuple<std::decay_t<A>...>;
};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
  using Args = std::tuple<std::decay_t<A>...>;
};

template <class T>
struct IsExpected : std::false_type {};
template <class T, class E>
struct IsExpected<std::expected<T, E>> : std::true_type {};

template <class R>
Reply toReply(R&& r) {
  using D = std::decay_t<R>;
  if constexpr (IsExpected<D>::value) {
    if (!r) return Reply::failure(r.error().message());
    if constexpr (std::is_void_v<typename D::value_type>) {
      return Reply::success();
    } else {
      return Reply::success(encodeValue(*r));
    }
  } else {
    return Reply::success(encodeValue(r));
  }
}

// Trailing std::optional parameters may be left out by the caller; they arrive as nullopt.
template <class Args, size_t... I>
constexpr size_t requiredArgs(std::index_sequence<I...>) {
  constexpr bool kOptional[] = {IsOptional<std::tuple_element_t<I, Args>>::value..., false};
  size_t n = sizeof...(I);
  while (n > 0 && kOptional[n - 1]) --n;
  return n;
}

}  // namespace detail

// Whether an operation waits on a person (a dialog) or a device (vMix, cameras, HTTP targets;
// time-outs of up to several seconds). Said where the operation is registered, so that a
// subsystem's operations carry their own mark.
enum class Waits { No, OnPersonOrDevice };

class Bridge {
 public:
  using Handler = std::function<Reply(const json& args)>;

  static constexpr size_t kWorkers = 16;
  static constexpr size_t kMaxQueuedCalls = 1024;
  // Calls that wait on a person (dialogs) or a device (vMix, cameras, HTTP targets; time-outs of
  // up to several seconds) run on threads of their own, started as needed up to this many, so
  // that plan, file and settings calls always find a free worker.
  static constexpr size_t kMaxWaitingThreads = 64;

  // `max_workers` bounds how far the ordinary pool grows when every worker waits (0: four times
  // `workers`).
  explicit Bridge(size_t workers = kWorkers, size_t max_queued = kMaxQueuedCalls,
                  size_t max_workers = 0);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Registers `fn` under `name`, replacing an earlier registration. The parameter types of `fn`
  // say how the positional arguments are decoded (trailing std::optional ones may be left out);
  // its return type says what the call answers:
  // void (nothing), T (a result), Result<> (an error or nothing), Result<T> (an error or T).
  template <class F>
  void add(const std::string& name, F fn) {
    addTyped(name, std::move(fn), Waits::No);
  }
  // The same for an operation that waits on a person or a device: its calls run on the threads
  // kept for those (kMaxWaitingThreads).
  template <class F>
  void addWaiting(const std::string& name, F fn) {
    addTyped(name, std::move(fn), Waits::OnPersonOrDevice);
  }

  void addHandler(const std::string& name, Handler handler, Waits waits = Waits::No);
  bool has(const std::string& name) const;
  bool isWaiting(const std::string& name) const;
  std::vector<std::string> names() const;

  // Runs the call on a worker thread and hands its reply to `done` there.
  void call(const std::string& name, json args, std::function<void(Reply)> done);
  // Runs the call on the calling thread (the worker's body; tests).
  Reply callNow(const std::string& name, const json& args) const;

  EventBus& events() { return events_; }

  // Stops the workers and the event bus; calls after this fail.
  void stop();

 private:
  template <class F>
  void addTyped(const std::string& name, F fn, Waits waits) {
    using Args = typename detail::FnTraits<std::decay_t<F>>::Args;
    addHandler(
        name,
        [fn = std::move(fn), name](const json& args) -> Reply {
          return invoke<Args>(fn, name, args, std::make_index_sequence<std::tuple_size_v<Args>>{});
        },
        waits);
  }

  template <class Args, class F, size_t... I>
  static Reply invoke(const F& fn, const std::string& name, const json& args,
                      std::index_sequence<I...>) {
    constexpr size_t kCount = sizeof...(I);
    constexpr size_t kRequired = detail::requiredArgs<Args>(std::index_sequence<I...>{});
    if (args.size() < kRequired || args.size() > kCount) {
      const std::string expected =
          kRequired == kCount ? std::to_string(kCount)
                              : std::to_string(kRequired) + " to " + std::to_string(kCount);
      return Reply::failure("received " + std::to_string(args.size()) + " arguments to '" + name +
                            "', expected " + expected);
    }
    // Decode every argument first: a value of the wrong kind anywhere means the operation
    // never runs.
    Args decoded;
    size_t index = 0;
    try {
      ((index = I, I < args.size() ? decodeValue(args[I], std::get<I>(decoded), {}) : void()), ...);
    } catch (const DecodeError& e) {
      return Reply::failure(decodeFailure(name, e, index));
    }
    using R = decltype(fn(std::get<I>(std::move(decoded))...));
    if constexpr (std::is_void_v<R>) {
      fn(std::get<I>(std::move(decoded))...);
      return Reply::success();
    } else {
      return detail::toReply(fn(std::get<I>(std::move(decoded))...));
    }
  }

  static std::string decodeFailure(const std::string& name, const DecodeError& e, size_t index);

  struct Entry {
    Handler handler;
    Waits waits = Waits::No;
  };

  mutable std::shared_mutex handlers_mutex_;
  std::map<std::string, Entry> handlers_;
  WorkerPool pool_;
  WorkerPool waiting_pool_;
  EventBus events_;
};

}  // namespace cuvelo::bridge

#pragma once

// The bridge between the UI and the backend: operations by exact name with positional JSON
// arguments, each call on a worker thread, and the event bus.

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "bridge/event_bus.h"
#include "bridge/worker_pool.h"
#include "core/json_codec.h"
#include "core/json_text.h"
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
  // toJson()'s text, as nlohmann's dump writes it (invalid UTF-8 replaced).
  std::string toText(codec::text::Ascii ascii) const;
};

// The parts of a call request found without building a tree: {"name": "<operation>",
// "args": [...]} as the browser host receives it, with "type" and "id" as the window's script
// sends them. nullopt when the text is not such an object, when "name" or "type" is there but
// not text, or when anything is unusual (the caller then parses it as before, to answer in its
// own words).
struct CallText {
  std::optional<std::string> name;
  std::string_view args = "null";      // the arguments' text
  std::string type;                    // "" when absent
  std::optional<std::string_view> id;  // the text of its value
};
std::optional<CallText> splitCallRequest(std::string_view request);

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

// The reply's text with a result already written: {"ok":true,"result":<text>}.
std::string successText(std::string_view result);

// `expected_size`: a guess of the reply's size, so that a large one is not grown step by step.
template <class T>
std::string resultText(const T& value, codec::text::Ascii ascii, size_t expected_size) {
  if constexpr (codec::text::kHasText<T>) {
    codec::text::Writer w(ascii);
    w.text().reserve(expected_size);
    w.raw(R"({"ok":true,"result":)");
    codec::text::writeValue(w, value);
    w.raw('}');
    return w.take();
  } else {
    return Reply::success(encodeValue(value)).toText(ascii);
  }
}

template <class R>
std::string toReplyText(R&& r, codec::text::Ascii ascii, size_t expected_size) {
  using D = std::decay_t<R>;
  if constexpr (IsExpected<D>::value) {
    if (!r) return Reply::failure(r.error().message()).toText(ascii);
    if constexpr (std::is_void_v<typename D::value_type>) {
      return successText("null");
    } else {
      return resultText(*r, ascii, expected_size);
    }
  } else {
    return resultText(r, ascii, expected_size);
  }
}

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
  // The same call on the arguments' JSON text, answering the reply's text; nullopt, before
  // anything ran, when the arguments are not read on this path (the tree path then takes them
  // and gives its message).
  using TextHandler =
      std::function<std::optional<std::string>(std::string_view args, codec::text::Ascii ascii)>;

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

  void addHandler(const std::string& name, Handler handler, Waits waits = Waits::No,
                  TextHandler text_handler = nullptr);
  bool has(const std::string& name) const;
  bool isWaiting(const std::string& name) const;
  std::vector<std::string> names() const;

  // Runs the call on a worker thread and hands its reply to `done` there.
  void call(const std::string& name, json args, std::function<void(Reply)> done);
  // Runs the call on the calling thread (the worker's body; tests).
  Reply callNow(const std::string& name, const json& args) const;

  // The same call from the arguments' JSON text to the reply's JSON text, the text toJson()
  // dumps to. An operation whose parameter types all have a text form (core/json_text.h) reads
  // them straight from the text and writes its result straight to text, so that a plan never
  // passes through a tree; any other call, and any argument this path does not take, goes the
  // tree's way with its messages.
  void callText(const std::string& name, std::string args, codec::text::Ascii ascii,
                std::function<void(std::string reply)> done);
  std::string callNowText(const std::string& name, std::string_view args,
                          codec::text::Ascii ascii) const;

  EventBus& events() { return events_; }

  // Stops the workers and the event bus; calls after this fail.
  void stop();

 private:
  template <class F>
  void addTyped(const std::string& name, F fn, Waits waits) {
    using Args = typename detail::FnTraits<std::decay_t<F>>::Args;
    constexpr auto kIndices = std::make_index_sequence<std::tuple_size_v<Args>>{};
    TextHandler text_handler;
    if constexpr (allHaveText<Args>(kIndices)) {
      text_handler = [fn, kIndices](std::string_view args, codec::text::Ascii ascii) {
        return invokeText<Args>(fn, args, ascii, kIndices);
      };
    }
    addHandler(
        name,
        [fn = std::move(fn), name, kIndices](const json& args) -> Reply {
          return invoke<Args>(fn, name, args, kIndices);
        },
        waits, std::move(text_handler));
  }

  template <class Args, size_t... I>
  static constexpr bool allHaveText(std::index_sequence<I...>) {
    return (codec::text::kHasText<std::tuple_element_t<I, Args>> && ...);
  }

  template <class Args, class F, size_t... I>
  static std::optional<std::string> invokeText(const F& fn, std::string_view args,
                                               codec::text::Ascii ascii,
                                               std::index_sequence<I...>) {
    constexpr size_t kCount = sizeof...(I);
    constexpr size_t kRequired = detail::requiredArgs<Args>(std::index_sequence<I...>{});
    Args decoded;
    codec::text::Reader r(args);
    size_t count = 0;
    bool ok = true;
    // null stands for no arguments, as on the tree path.
    if (!r.consumeNull()) {
      if (!r.consume('[')) return std::nullopt;
      bool closed = r.consume(']');
      auto next = [&](auto& slot) {
        if (!ok || closed) return;
        if (count > 0 && !r.consume(',')) {
          ok = false;
          return;
        }
        ok = codec::text::readValue(r, slot);
        ++count;
        if (ok && r.consume(']')) closed = true;
      };
      (next(std::get<I>(decoded)), ...);
      (void)next;
      // More arguments than parameters, or anything left over: the tree path says which.
      if (!ok || !closed) return std::nullopt;
    }
    if (!r.atEnd() || count < kRequired || count > kCount) return std::nullopt;
    using R = decltype(fn(std::get<I>(std::move(decoded))...));
    if constexpr (std::is_void_v<R>) {
      fn(std::get<I>(std::move(decoded))...);
      return detail::successText("null");
    } else {
      // Operations that take a plan answer one of about the same size.
      return detail::toReplyText(fn(std::get<I>(std::move(decoded))...), ascii, args.size() + 64);
    }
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
    TextHandler text_handler;
  };

  mutable std::shared_mutex handlers_mutex_;
  std::map<std::string, Entry> handlers_;
  WorkerPool pool_;
  WorkerPool waiting_pool_;
  EventBus events_;
};

}  // namespace cuvelo::bridge

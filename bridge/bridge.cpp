/*
 * Looks up an operation by name, runs it on one of two worker pools and turns the outcome into a
 * reply. call and callText pick the pool from the operation's mark and queue a task, which runs
 * callNow or callNowText and hands the reply to done. callNowText offers the raw text to the
 * operation's text handler first; failing that, it parses the text and goes through callNow. The
 * handler map sits behind a shared mutex that is not held while an operation runs.
 */
#include "bridge/bridge.h"

#include <cstdio>
#include <exception>
#include <mutex>

namespace cuvelo::bridge {

json Reply::toJson() const {
  if (ok) return {{"ok", true}, {"result", result}};
  return {{"ok", false}, {"error", error}};
}

std::string Reply::toText(codec::text::Ascii ascii) const {
  // The keys in nlohmann's (sorted) order.
  codec::text::Writer w(ascii);
  if (ok) {
    w.raw(R"({"ok":true,"result":)");
    w.json(result);
  } else {
    w.raw(R"({"error":)");
    w.string(error);
    w.raw(R"(,"ok":false)");
  }
  w.raw('}');
  return w.take();
}

namespace detail {
// The result goes in as it stands, unescaped, so it must already be JSON text: null gives
// {"ok":true,"result":null}.
std::string successText(std::string_view result) {
  std::string out = R"({"ok":true,"result":)";
  out.append(result);
  out.push_back('}');
  return out;
}
}  // namespace detail

// args and id are views into the request's text, which must therefore outlive the returned parts;
// name and type are copies. Without an args key, args stays the text null, which callNowText takes
// as no arguments.
std::optional<CallText> splitCallRequest(std::string_view request) {
  codec::text::Reader r(request);
  CallText call;
  const bool read = r.readObject([&](std::string_view key) {
    // A key given twice keeps its last value, as nlohmann's parser does.
    if (key == "name") {
      std::string text;
      if (!r.readString(text)) return false;
      call.name = std::move(text);
      return true;
    }
    if (key == "type") return r.readString(call.type);
    if (key == "args") return r.rawValue(call.args);
    if (key == "id") {
      std::string_view id;
      if (!r.rawValue(id)) return false;
      call.id = id;
      return true;
    }
    return r.skipValue();
  });
  if (!read || !r.atEnd()) return std::nullopt;
  return call;
}

// The ordinary pool grows too (up to four times its size): an operation not marked as waiting
// that still ends up waiting (a close question) must not stall the rest.
Bridge::Bridge(size_t workers, size_t max_queued, size_t max_workers)
    : pool_(workers, max_queued, max_workers == 0 ? workers * 4 : max_workers),
      waiting_pool_(0, max_queued, kMaxWaitingThreads) {}

Bridge::~Bridge() {
  stop();
}

void Bridge::addHandler(const std::string& name, Handler handler, Waits waits,
                        TextHandler text_handler) {
  std::unique_lock lock(handlers_mutex_);
  handlers_[name] = Entry{std::move(handler), waits, std::move(text_handler)};
}

bool Bridge::has(const std::string& name) const {
  std::shared_lock lock(handlers_mutex_);
  return handlers_.contains(name);
}

bool Bridge::isWaiting(const std::string& name) const {
  std::shared_lock lock(handlers_mutex_);
  auto it = handlers_.find(name);
  // An unknown name counts as not waiting, so its call goes to the ordinary pool and gets its
  // failure there.
  return it != handlers_.end() && it->second.waits == Waits::OnPersonOrDevice;
}

std::vector<std::string> Bridge::names() const {
  std::shared_lock lock(handlers_mutex_);
  std::vector<std::string> out;
  out.reserve(handlers_.size());
  for (const auto& [name, entry] : handlers_) out.push_back(name);
  return out;
}

// index counts from 0, the message from 1: index 0 with the path x reads "argument 1 at x".
std::string Bridge::decodeFailure(const std::string& name, const DecodeError& e, size_t index) {
  std::string where = "argument " + std::to_string(index + 1);
  if (!e.path().empty()) where += " at " + e.path();
  return "invalid arguments to '" + name + "': " + where + ": " + e.what();
}

Reply Bridge::callNow(const std::string& name, const json& args) const {
  Handler handler;
  {
    std::shared_lock lock(handlers_mutex_);
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return Reply::failure("unknown operation '" + name + "'");
    // Copied so that the operation runs without the lock; a slow one would otherwise hold up
    // addHandler, and one that registers a handler would wait for itself.
    handler = it->second.handler;
  }
  // null becomes an empty list, so an operation added with two required parameters answers that it
  // received 0 arguments, expected 2.
  const json& list = args.is_null() ? json::array() : args;
  if (!list.is_array()) return Reply::failure("arguments to '" + name + "' must be an array");
  // The last net: whatever escapes an operation becomes a failed call, never a dead app.
  try {
    return handler(list);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "operation %s failed: %s\n", name.c_str(), e.what());
    return Reply::failure("internal error in '" + name + "': " + e.what());
  } catch (...) {
    std::fprintf(stderr, "operation %s failed with an unknown exception\n", name.c_str());
    return Reply::failure("internal error in '" + name + "'");
  }
}

std::string Bridge::callNowText(const std::string& name, std::string_view args,
                                codec::text::Ascii ascii) const {
  TextHandler text_handler;
  {
    std::shared_lock lock(handlers_mutex_);
    auto it = handlers_.find(name);
    if (it != handlers_.end()) text_handler = it->second.text_handler;
  }
  if (text_handler) {
    // The same last net as callNow's, with its messages.
    try {
      // An empty answer means the operation has not run, so going on to the tree path cannot run
      // it twice.
      if (auto reply = text_handler(args, ascii)) return std::move(*reply);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "operation %s failed: %s\n", name.c_str(), e.what());
      return Reply::failure("internal error in '" + name + "': " + e.what()).toText(ascii);
    } catch (...) {
      std::fprintf(stderr, "operation %s failed with an unknown exception\n", name.c_str());
      return Reply::failure("internal error in '" + name + "'").toText(ascii);
    }
  }
  // The tree path: other operations, and arguments the text path left to it (its messages).
  json parsed = json::parse(args, nullptr, false);
  // parse is told not to throw, so malformed text arrives as a discarded value. The name is not
  // checked before this, so bad text for an unknown operation gets this message too.
  if (parsed.is_discarded()) {
    return Reply::failure("arguments to '" + name + "' must be an array").toText(ascii);
  }
  return callNow(name, parsed).toText(ascii);
}

void Bridge::callText(const std::string& name, std::string args, codec::text::Ascii ascii,
                      std::function<void(std::string)> done) {
  // done is copied, not moved, because a refused submit answers through it below, on the calling
  // thread.
  auto task = [this, name, args = std::move(args), ascii, done]() {
    done(callNowText(name, args, ascii));
  };
  WorkerPool& pool = isWaiting(name) ? waiting_pool_ : pool_;
  if (!pool.submit(std::move(task))) {
    done(Reply::failure("too many calls in progress; '" + name + "' was not run").toText(ascii));
  }
}

void Bridge::call(const std::string& name, json args, std::function<void(Reply)> done) {
  auto task = [this, name, args = std::move(args), done]() { done(callNow(name, args)); };
  WorkerPool& pool = isWaiting(name) ? waiting_pool_ : pool_;
  if (!pool.submit(std::move(task))) {
    done(Reply::failure("too many calls in progress; '" + name + "' was not run"));
  }
}

void Bridge::stop() {
  pool_.stop();
  waiting_pool_.stop();
  // The bus goes last: once stopped it discards events for listeners, and operations may still
  // emit while the pools stop.
  events_.stop();
}

}  // namespace cuvelo::bridge

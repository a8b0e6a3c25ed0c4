/*
 * Shows the UI in a GTK window with a WebKit view and connects its page to the bridge. The page
 * loads over the cuvelo scheme, and its requests are answered from the asset table handed to the
 * constructor. Messages from the page go to the bridge, while replies and events travel back as
 * small scripts run in the page. DesktopHost::run() makes its caller the GTK thread, builds the
 * window, blocks in the main loop and then tears everything down. Other threads never touch the
 * widgets directly: they queue work with post(), or use onGtk() when they need a result.
 */
#include "hosts/desktop/desktop_host.h"
#include "hosts/desktop/script_message.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <string_view>
#include <thread>

#include "core/text.h"
#include "hosts/page_policy.h"

namespace cuvelo::hosts {
namespace {

using bridge::json;

constexpr const char* kScheme = "cuvelo";
// Must stay under kScheme, because onDecidePolicy lets only that scheme load in the window.
// serveAsset sees just the path, here "/index.html".
constexpr const char* kStartPage = "cuvelo://app/index.html";
constexpr const char* kHandlerName = "cuvelo";

// WebKit's timer throttling, by feature identifier. A hidden window (minimized, or unmapped by
// the window manager) runs its page's timers about once a second instead of every 100 ms; auto-
// playback, its countdown and the scheduled start wait on those timers, so a show would stumble
// while the operator works in another window.
constexpr std::array<std::string_view, 2> kTimerThrottling{"HiddenPageDOMTimerThrottling",
                                                           "DOMTimersThrottling"};
// Set to 1, WebKit keeps its throttling: for measuring the window with and without it only.
constexpr const char* kKeepThrottlingVariable = "CUVELO_WEBKIT_TIMER_THROTTLING";

// Runs `fn` once on the GTK thread.
void post(std::function<void()> fn) {
  // GLib carries only a plain pointer, so the function lives on the heap until the destroy
  // callback deletes it. That happens after its single run, because the callback returns
  // G_SOURCE_REMOVE.
  auto* heap = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Switches WebKit's timer throttling off for one view and prints one line saying what was
// switched off. A feature this WebKit does not know is a warning: the window still works, only
// its timers may run slow while it is hidden.
void keepTimersOnTime(WebKitSettings* settings) {
  const char* keep = std::getenv(kKeepThrottlingVariable);
  if (keep != nullptr && std::string_view(keep) == "1") {
    std::cout << "WebKit timer throttling: kept as WebKit has it (" << kKeepThrottlingVariable
              << "=1)" << std::endl;
    return;
  }
  std::string switched_off;
#if WEBKIT_CHECK_VERSION(2, 42, 0)
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (const std::string_view wanted : kTimerThrottling) {
    WebKitFeature* found = nullptr;
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
      WebKitFeature* feature = webkit_feature_list_get(features, i);
      const char* id = webkit_feature_get_identifier(feature);
      // Identifiers are compared exactly, and a miss affects only that one name: the loop goes on
      // to the next wanted feature.
      if (id != nullptr && wanted == id) {
        found = feature;
        break;
      }
    }
    if (found == nullptr) {
      std::cerr << "Warning: this WebKit has no feature " << wanted
                << "; the page's timers may run slow while the window is hidden" << std::endl;
      continue;
    }
    webkit_settings_set_feature_enabled(settings, found, FALSE);
    switched_off += (switched_off.empty() ? "" : ", ") + std::string(wanted);
  }
  // The features found above belong to this list, so it is released only after the last one has
  // been used.
  webkit_feature_list_unref(features);
#else
  // Features can be set from WebKitGTK 2.42 on; an older one keeps its throttling.
  for (const std::string_view wanted : kTimerThrottling) {
    std::cerr << "Warning: this WebKit has no feature " << wanted
              << "; the page's timers may run slow while the window is hidden" << std::endl;
  }
#endif
  std::cout << "WebKit timer throttling: switched off "
            << (switched_off.empty() ? std::string("nothing") : switched_off) << std::endl;
}

}  // namespace

// The state shared by the GTK callbacks, which receive it as their raw `data` pointer, and by
// queued functions. It must therefore outlive both. The widgets, `closing` and `cors` are used on
// the GTK thread only, so they need no lock.
struct DesktopHost::Impl {
  bridge::Bridge& bridge;
  const net::AssetTable& page;
  DesktopHooks hooks;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Until run() sets it, this is the default id, which equals no running thread's. onGtk() then
  // goes on to test `running`.
  std::thread::id gtk_thread;
  // True from just before on_startup until the main loop has ended. It is atomic because onGtk()
  // reads it from other threads: with no loop to come, a queued function might never run and its
  // caller would wait forever.
  std::atomic<bool> running{false};
  // Set once the close is decided, by the user or by a signal, so that a further delete-event does
  // not ask on_before_close again.
  bool closing = false;
  bridge::EventBus::Id sink_id = 0;
  std::vector<std::string> cors;

  Impl(bridge::Bridge& b, const net::AssetTable& p) : bridge(b), page(p) {}

  // Runs `fn` on the GTK thread and waits for its answer. From the GTK thread itself it runs
  // directly (a dialog then spins a nested main loop, as GTK dialogs do).
  template <class R>
  Result<R> onGtk(std::function<Result<R>()> fn) {
    // Queuing here would deadlock: the GTK thread would wait for a function that only it can run.
    if (std::this_thread::get_id() == gtk_thread) return fn();
    if (!running) return fail("the window is not open");
    // Shared because std::function needs a copyable callable, and a promise can only be moved.
    auto promise = std::make_shared<std::promise<Result<R>>>();
    auto future = promise->get_future();
    post([fn = std::move(fn), promise] { promise->set_value(fn()); });
    return future.get();
  }

  // Can be called from any thread, as it only queues the script. The view is tested when the
  // script's turn comes, since run() may have cleared it in between. Nothing is told to the caller
  // about the script's result.
  void evalScript(const std::string& script) {
    post([this, script] {
      if (view == nullptr) return;
      webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
    });
  }

  // Takes one message of the page, in two ways. A call that splitCallRequest can take apart goes
  // on as text; whatever else arrives is read by readScriptMessage, and a message that it cannot
  // read is dropped without a reply.
  void onScriptMessage(const std::string& text) {
    // A plan of 2,000 cues is 7 MB of arguments: a call's text goes to the bridge as it came, and
    // the reply's text comes back written (escaped to ASCII for the script), with no tree.
    if (auto call = bridge::splitCallRequest(text); call && call->type == "call" && call->id) {
      // The id goes back in the JSON type it came in, so that the page can match it to its call: 7
      // returns as 7, and "7" as "7".
      const json id = json::parse(*call->id);
      bridge.callText(call->name.value_or(""), std::string(call->args), codec::text::Ascii::kEscape,
                      [this, id](std::string reply) {
                        // The reply's JSON text stands in the script as an expression. For id 7
                        // the page runs resolve(7,{...}), and the && test makes the script do
                        // nothing while the page has not set up __cuvelo_host.
                        evalScript("window.__cuvelo_host&&window.__cuvelo_host.resolve(" +
                                   id.dump(-1, ' ', true) + "," + reply + ")");
                      });
      return;
    }
    auto msg = readScriptMessage(text);
    if (!msg) return;
    if (msg->type == "call") {
      bridge.call(msg->name, std::move(msg->value).value_or(json()),
                  [this, id = msg->id](bridge::Reply reply) {
                    // Replace, not throw: a reply may carry text from vMix or a file that is not
                    // UTF-8.
                    evalScript("window.__cuvelo_host&&window.__cuvelo_host.resolve(" +
                               id.dump(-1, ' ', true) + "," +
                               reply.toJson().dump(-1, ' ', true, json::error_handler_t::replace) +
                               ")");
                  });
    } else {
      // Every type other than "call" is delivered as an event. A missing value stays missing here,
      // whereas a call without arguments passes null.
      bridge.events().deliverFromUi(msg->name, std::move(msg->value));
    }
  }
};

namespace {

// Answers one request of the page's own scheme. Only the path selects the asset; the "app" in the
// start address plays no part in the lookup.
void serveAsset(WebKitURISchemeRequest* request, gpointer data) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  const net::Asset* asset =
      static_cast<DesktopHost::Impl*>(data)->page.find(path != nullptr ? path : "/");
  if (asset == nullptr) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream neither copies nor frees the bytes, so the asset table's data must stay in place
  // for as long as WebKit may read from it.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(asset->data.data(), asset->data.size(), nullptr);
  // The response's content type is the bare type: "text/html; charset=utf-8" becomes "text/html".
  // Without a semicolon, find() gives npos and the whole text is kept. The header below carries
  // the full value.
  const std::string mime(asset->mime.substr(0, asset->mime.find(';')));
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->data.size()));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  // WebKit applies a policy from these headers to a page of our own scheme as to one from the
  // web. With headers it takes the type from them too: a style sheet without one is not parsed.
  static const std::string policy = pagePolicy(true);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(asset->mime).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request keeps its own references to what it still needs, so the ones created here are
  // given up.
  g_object_unref(response);
  g_object_unref(stream);
}

// Messages that are not strings are ignored. The text is a copy owned by this function, and Impl
// takes a std::string of it, so it can be freed as soon as the call returns.
void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  static_cast<DesktopHost::Impl*>(data)->onScriptMessage(text);
  g_free(text);
}

// Returning TRUE tells WebKit that the decision was made here; FALSE leaves it to WebKit's
// default, as for response decisions. A request for a new window is refused even for our own
// scheme, because only a navigation action passes the test below. A refused web address opens
// outside the window instead.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri != nullptr ? uri : "";
  // The window shows only our own pages; web links go to the system browser.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      target.starts_with(std::string(kScheme) + "://")) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (platform::isOpenableUrl(target)) {
    g_app_info_launch_default_for_uri(target.c_str(), nullptr, nullptr);
  }
  return TRUE;
}

// Runs the hook after each finished load, so a reload of the page calls on_dom_ready again.
void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* impl = static_cast<DesktopHost::Impl*>(data);
  if (event == WEBKIT_LOAD_FINISHED && impl->hooks.on_dom_ready) impl->hooks.on_dom_ready();
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* impl = static_cast<DesktopHost::Impl*>(data);
  if (impl->closing) return FALSE;
  // A true answer from on_before_close keeps the window open. Returning TRUE to GTK stops its
  // default handling, which would destroy the window.
  if (impl->hooks.on_before_close && impl->hooks.on_before_close()) return TRUE;
  impl->closing = true;
  gtk_main_quit();
  return TRUE;  // the window goes when the loop ends
}

gboolean onSignal(gpointer data) {
  // A signal comes from the system (logout, kill): close without questions.
  auto* impl = static_cast<DesktopHost::Impl*>(data);
  impl->closing = true;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// Splits a semicolon-separated filter and drops blank pieces: "*.json; *.xml;" gives "*.json" and
// "*.xml". With no semicolon left, `end` becomes the text's length and `pos` moves one past it,
// which ends the loop. An empty text gives an empty list.
std::vector<std::string> splitPatterns(const std::string& pattern) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= pattern.size()) {
    size_t end = pattern.find(';', pos);
    if (end == std::string::npos) end = pattern.size();
    const auto p = core::trim(std::string_view(pattern).substr(pos, end - pos), " ");
    if (!p.empty()) out.emplace_back(p);
    pos = end + 1;
  }
  return out;
}

// Runs a modal file dialog on the GTK thread and returns the chosen path. Cancelling is not an
// error: the result is then a successful empty string, and so it is when the choice has no local
// file name.
Result<std::string> runFileDialog(GtkWindow* parent, GtkFileChooserAction action,
                                  const platform::FileDialogOptions& o) {
  const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(o.title.c_str(), parent, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                  save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  if (!o.default_directory.empty()) {
    gtk_file_chooser_set_current_folder(chooser, o.default_directory.c_str());
  }
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!o.default_filename.empty()) {
      gtk_file_chooser_set_current_name(chooser, o.default_filename.c_str());
    }
  }
  for (const auto& f : o.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.display_name.c_str());
    for (const auto& p : splitPatterns(f.pattern)) gtk_file_filter_add_pattern(filter, p.c_str());
    // The chooser takes over the new filter's floating reference, so there is nothing to release
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
  std::string path;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(chooser)) {
      path = name;
      g_free(name);
    }
  }
  gtk_widget_destroy(dialog);
  return path;
}

}  // namespace

DesktopHost::DesktopHost(bridge::Bridge& bridge, const net::AssetTable& page)
    : impl_(new Impl(bridge, page)) {}

DesktopHost::~DesktopHost() {
  // The sink holds a reference to Impl, so it has to be removed before Impl is deleted.
  impl_->bridge.events().removeUiSink(impl_->sink_id);
  delete impl_;
}

// Initializes GTK as a side effect. run() makes the same call again, which is harmless once GTK is
// initialized.
bool DesktopHost::displayAvailable() {
  return gtk_init_check(nullptr, nullptr) == TRUE;
}

void DesktopHost::setCorsAllowlist(std::vector<std::string> patterns) {
  // Called before run(), this waits in the main context until the loop starts, by which time the
  // view exists. If it runs while there is no view, the patterns are only stored, and run()
  // applies them later.
  post([this, patterns = std::move(patterns)] {
    impl_->cors = patterns;
    if (impl_->view == nullptr) return;
    std::vector<const char*> list;
    for (const auto& p : impl_->cors) list.push_back(p.c_str());
    // WebKit expects a null-terminated array. Its pointers refer to the strings in `cors`, which
    // is why the list is built from the stored copy.
    list.push_back(nullptr);
    webkit_web_view_set_cors_allowlist(impl_->view, list.data());
  });
}

// Blocks until the window has closed and then returns 0. Without a display it returns 1 before any
// hook has run. The calling thread becomes the GTK thread.
int DesktopHost::run(const DesktopHooks& hooks) {
  Impl& impl = *impl_;
  impl.hooks = hooks;
  impl.gtk_thread = std::this_thread::get_id();
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "Error: cannot open a display for the window\n";
    return 1;
  }

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, kScheme, serveAsset, &impl, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The part after "::" must equal the registered handler name. Connecting before registering
  // means that no message can arrive without a receiver. The page posts through
  // window.webkit.messageHandlers under the same name.
  g_signal_connect(content, (std::string("script-message-received::") + kHandlerName).c_str(),
                   G_CALLBACK(onScriptMessage), &impl);
  webkit_user_content_manager_register_script_message_handler(content, kHandlerName);

  impl.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  WebKitSettings* settings = webkit_web_view_get_settings(impl.view);
  // Only the variable's presence counts, so even "0" turns the developer tools on. The console
  // variable below must be exactly "1".
  webkit_settings_set_enable_developer_extras(settings, std::getenv("CUVELO_DEVTOOLS") != nullptr);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  keepTimersOnTime(settings);
  // The window's tests read what the page reports (its policy's refusals among it).
  if (const char* console = std::getenv("CUVELO_WEBKIT_CONSOLE");
      console != nullptr && std::string_view(console) == "1") {
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  }
  // The same colour as the window's style below, so the area stays dark until the page has
  // painted.
  const GdkRGBA background{15 / 255.0, 15 / 255.0, 15 / 255.0, 1.0};
  webkit_web_view_set_background_color(impl.view, &background);
  g_signal_connect(impl.view, "decide-policy", G_CALLBACK(onDecidePolicy), &impl);
  g_signal_connect(impl.view, "load-changed", G_CALLBACK(onLoadChanged), &impl);

  impl.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(impl.window), "Stagora");
  gtk_window_set_default_size(GTK_WINDOW(impl.window), 1600, 1000);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window { background-color: rgb(15,15,15); }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(impl.window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_container_add(GTK_CONTAINER(impl.window), GTK_WIDGET(impl.view));
  g_signal_connect(impl.window, "delete-event", G_CALLBACK(onDelete), &impl);
  // GLib calls these handlers from the main loop and not inside the signal itself, which is what
  // allows onSignal to call GTK.
  g_unix_signal_add(SIGINT, onSignal, &impl);
  g_unix_signal_add(SIGTERM, onSignal, &impl);

  // Events may come from any thread, since evalScript() only queues. An event "x" with value 3
  // runs event("x",3); without a value it runs event("x"), so the page can tell a missing value
  // from null.
  impl.sink_id = impl.bridge.events().addUiSink(
      [&impl](const std::string& name, const bridge::EventBus::Value& value) {
        // Replace, not throw: an event may carry text from vMix or a file that is not UTF-8.
        std::string script = "window.__cuvelo_host&&window.__cuvelo_host.event(" +
                             json(name).dump(-1, ' ', true, json::error_handler_t::replace);
        if (value) script += "," + value->dump(-1, ' ', true, json::error_handler_t::replace);
        impl.evalScript(script + ")");
      });

  if (!impl.cors.empty()) setCorsAllowlist(impl.cors);
  // Set before on_startup so that threads started by the hook can already use onGtk(). Their
  // functions wait until gtk_main() runs, so the hook itself must not wait for such a thread.
  impl.running = true;
  if (hooks.on_startup) hooks.on_startup();
  webkit_web_view_load_uri(impl.view, kStartPage);
  gtk_widget_show_all(impl.window);
  gtk_main();
  // From here on, other threads get an error from onGtk() instead of queuing more work.
  impl.running = false;

  if (hooks.on_shutdown) hooks.on_shutdown();
  gtk_widget_destroy(impl.window);
  // Cleared before the remaining events are drained below: scripts, allowlists and show requests
  // still in the queue then find null and do nothing, instead of using a destroyed widget.
  impl.window = nullptr;
  impl.view = nullptr;
  while (gtk_events_pending()) gtk_main_iteration();
  return 0;
}

// Shows a modal message and returns the caption of the pressed button, or an empty string if the
// dialog was dismissed. Kinds other than Question have a single "OK".
Result<std::string> DesktopHost::message(const platform::MessageDialogOptions& o) {
  return impl_->onGtk<std::string>([this, o]() -> Result<std::string> {
    GtkMessageType type = GTK_MESSAGE_INFO;
    switch (o.kind) {
      case platform::DialogKind::Warning:
        type = GTK_MESSAGE_WARNING;
        break;
      case platform::DialogKind::Error:
        type = GTK_MESSAGE_ERROR;
        break;
      case platform::DialogKind::Question:
        type = GTK_MESSAGE_QUESTION;
        break;
      case platform::DialogKind::Info:
        break;
    }
    GtkWidget* dialog =
        gtk_message_dialog_new(impl_->window != nullptr ? GTK_WINDOW(impl_->window) : nullptr,
                               GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", o.title.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), o.title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", o.message.c_str());
    std::vector<std::string> captions{"OK"};
    // Response ids are the button's index plus one, which keeps them positive, as GTK's own
    // responses are negative. With "Ja" and "Nein" and the default "nein", the second button has
    // id 2 and becomes the default; pressing "Ja" gives 1 and so captions[0].
    int default_response = 1;
    if (o.kind == platform::DialogKind::Question) {
      captions = platform::questionButtons(o);
      // The button named as the default, in any case ("Nein" among "Ja"/"Nein"); else the first.
      const std::string d = core::toLowerAscii(o.default_button);
      for (size_t i = 0; i < captions.size(); ++i) {
        if (core::toLowerAscii(captions[i]) == d) default_response = static_cast<int>(i) + 1;
      }
    }
    for (size_t i = 0; i < captions.size(); ++i) {
      gtk_dialog_add_button(GTK_DIALOG(dialog), captions[i].c_str(), static_cast<int>(i) + 1);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), default_response);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Closing the dialog gives a negative id, which fails this test and never becomes an index.
    if (response >= 1 && response <= static_cast<int>(captions.size())) {
      return captions[static_cast<size_t>(response) - 1];
    }
    return std::string();  // closed or Escape
  });
}

Result<std::string> DesktopHost::openFile(const platform::FileDialogOptions& o) {
  return impl_->onGtk<std::string>([this, o] {
    return runFileDialog(impl_->window != nullptr ? GTK_WINDOW(impl_->window) : nullptr,
                         GTK_FILE_CHOOSER_ACTION_OPEN, o);
  });
}

Result<std::string> DesktopHost::saveFile(const platform::FileDialogOptions& o) {
  return impl_->onGtk<std::string>([this, o] {
    return runFileDialog(impl_->window != nullptr ? GTK_WINDOW(impl_->window) : nullptr,
                         GTK_FILE_CHOOSER_ACTION_SAVE, o);
  });
}

void DesktopHost::restoreAndShowWindow() {
  post([this] {
    // The window exists only while run() is at work; a request that is handled outside that time
    // is dropped.
    if (impl_->window == nullptr) return;
    gtk_window_deiconify(GTK_WINDOW(impl_->window));
    gtk_window_present(GTK_WINDOW(impl_->window));
  });
}

// Success means only that the address was accepted and queued. The launch happens later on the GTK
// thread, so its failure can only be printed. Unlike links in the page, folder addresses are
// allowed here too.
Result<> DesktopHost::openUrl(const std::string& url) {
  if (!platform::isOpenableUrl(url) && !platform::isOpenableFolderUrl(url)) {
    return fail("refusing to open " + url + ": not a web address or a folder");
  }
  post([url] {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      std::cerr << "cannot open " << url << ": " << (error ? error->message : "?") << "\n";
      if (error) g_error_free(error);
    }
  });
  return {};
}

}  // namespace cuvelo::hosts

// The request handler from the page's side: both transports, every outcome
// of the access gate, the invoke key, malformed requests, origins and the
// channel-data fetch command; and the rendered bridge itself, run by node,
// talking to the handler.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

#include "shell/access/gate.hpp"
#include "shell/bridge/origin.hpp"
#include "shell/bridge/request_handler.hpp"
#include "shell/bridge/scripts.hpp"
#include "startup/ipc_init_script.hpp"

namespace shell::bridge {
namespace {

constexpr std::string_view kKey = "a1b2c3d4e5f6g7h8i9j0";
constexpr std::string_view kLocalPage = "https://clock.example.com/?minimal=1";
constexpr std::string_view kRemotePage = "https://elsewhere.example.org/";
constexpr std::string_view kCallbackId = "0123456789abcdef0123456789abcdef";
constexpr std::string_view kErrorId = "fedcba9876543210fedcba9876543210";

enum class Transport { Http, Channel };
constexpr Transport kTransports[] = {Transport::Http, Transport::Channel};

std::string name_of(Transport transport) { return transport == Transport::Http ? "HTTP" : "channel"; }

url::Url parsed(std::string_view text) {
  auto url = url::Url::parse(text);
  EXPECT_TRUE(url.has_value()) << text;
  return std::move(url).value();
}

RequestHandler make_handler(access::AccessAuthority authority = {}, CommandHandler commands = default_command_handler()) {
  return RequestHandler(
      RequestHandlerSettings{
          .invoke_key = std::string(kKey),
          .frontend_url = parsed("https://clock.example.com/"),
          .custom_schemes = {},
          .command_groups = {"path", "event", "window", "webview", "app", "resources", "image", "menu", "__channel__"},
          .command_handler = std::move(commands),
      },
      access::GuardedAuthority(std::move(authority)));
}

PageInfo page_at(std::string_view url) {
  return PageInfo{.url = std::string(url), .webview_label = "main", .read_window_label = [] { return std::string("main"); }};
}

// One call as the bridge sends it.
struct Call {
  std::string command;
  std::optional<std::string> key = std::string(kKey);
  Headers extra_headers = {};
  JsonValue args = JsonValue::object();
};

HttpRequest http_request(const Call& call) {
  HttpRequest request{.method = "POST", .uri = "ipc://localhost/", .headers = call.extra_headers, .body = {}};
  for (const unsigned char c : call.command) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    request.uri += std::isalnum(c) ? std::string(1, static_cast<char>(c))
                                   : std::string{'%', kHex[c >> 4], kHex[c & 15]};
  }
  request.headers.emplace_back("Content-Type", "application/json");
  request.headers.emplace_back("Callback-Id", kCallbackId);
  request.headers.emplace_back("Error-Id", kErrorId);
  if (call.key) request.headers.emplace_back("Invoke-Key", *call.key);
  const std::string body = call.args.dump();
  request.body.assign(body.begin(), body.end());
  return request;
}

std::string channel_message(const Call& call) {
  JsonValue message = {{"command", call.command},   {"callbackId", kCallbackId},
                       {"errorId", kErrorId},       {"contentType", "application/json"},
                       {"body", call.args},         {"headers", JsonValue::object()}};
  for (const auto& [name, value] : call.extra_headers) message["headers"][name] = value;
  if (call.key) message["invokeKey"] = *call.key;
  return message.dump();
}

// What the page's pending call is settled with; `answered` is false when
// the request was dropped.
struct Settled {
  bool answered = false;
  bool ok = false;
  Payload value;
};

std::optional<std::string> header(const HttpResponse& response, std::string_view name) {
  if (auto value = find_header(response.headers, name)) return std::string(*value);
  return std::nullopt;
}

Settled read_http(const HttpResponse& response) {
  if (response.status == 403) {
    EXPECT_TRUE(response.body.empty());
    return {};
  }
  EXPECT_EQ(response.status, 200);
  const auto outcome = header(response, "Invoke-Outcome");
  EXPECT_TRUE(outcome == "ok" || outcome == "error");
  Settled settled{.answered = true, .ok = outcome == "ok", .value = {}};
  if (header(response, "Content-Type") == "application/octet-stream") {
    settled.value = response.body;
  } else {
    settled.value = JsonValue::parse(response.body.begin(), response.body.end());
  }
  return settled;
}

// Reads `window.__shell.answer("<id>", <value>);`, the one script form of an
// answer; a value of raw bytes is "new Uint8Array([...]).buffer".
Settled read_script(const std::optional<std::string>& script, std::string_view callback_id = kCallbackId,
                    std::string_view error_id = kErrorId) {
  if (!script) return {};
  constexpr std::string_view kStart = "window.__shell.answer(\"";
  EXPECT_TRUE(script->starts_with(kStart)) << *script;
  EXPECT_TRUE(script->ends_with(");")) << *script;
  const std::string id = script->substr(kStart.size(), callback_id.size());
  EXPECT_TRUE(id == callback_id || id == error_id) << *script;
  std::string value = script->substr(kStart.size() + id.size() + 3);
  value.resize(value.size() - 2);
  Settled settled{.answered = true, .ok = id == callback_id, .value = {}};
  constexpr std::string_view kBytesStart = "new Uint8Array(";
  if (value.starts_with(kBytesStart)) {
    const auto list = JsonValue::parse(value.substr(kBytesStart.size(), value.size() - kBytesStart.size() - 8));
    settled.value = list.get<std::vector<std::uint8_t>>();
  } else {
    settled.value = JsonValue::parse(value);
  }
  return settled;
}

Settled send(RequestHandler& handler, Transport transport, const Call& call, std::string_view page_url) {
  if (transport == Transport::Http) return read_http(handler.handle_http(http_request(call), page_at(page_url)));
  return read_script(handler.handle_channel(channel_message(call), page_at(page_url)));
}

Settled error_with(std::string text) { return {.answered = true, .ok = false, .value = JsonValue(std::move(text))}; }

void expect_settled(const Settled& actual, const Settled& expected, const std::string& context) {
  EXPECT_EQ(actual.answered, expected.answered) << context;
  EXPECT_EQ(actual.ok, expected.ok) << context;
  EXPECT_EQ(actual.value, expected.value) << context;
}

TEST(RequestHandlerGate, EveryKindOfCommandFromEveryOriginOverBothTransports) {
  const Headers with_channel_id = {{"Channel-Id", "7"}};
  struct Row {
    std::string command;
    Headers headers;
    std::string local_error;
    std::string remote_error;
  };
  const Row rows[] = {
      // command                    headers          from a Local page                         from a Remote page
      {"plugin:app|version",        {},              "Command plugin:app|version not allowed by ACL", "Command plugin:app|version not allowed by ACL"},
      {"plugin:window|set_title",   {},              "Command plugin:window|set_title not allowed by ACL", "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:tray|new",           {},              "Command plugin:tray|new not allowed by ACL",   "Command plugin:tray|new not allowed by ACL"},
      {"plugin:nosuchgroup|x",      {},              "Command plugin:nosuchgroup|x not allowed by ACL", "Command plugin:nosuchgroup|x not allowed by ACL"},
      {"plugin:",                   {},              "Command plugin: not allowed by ACL",           "Command plugin: not allowed by ACL"},
      {"plugin:__channel__|other",  {},              "Command plugin:__channel__|other not allowed by ACL", "Command plugin:__channel__|other not allowed by ACL"},
      {"plugin:__channel__|fetch",  {},              "missing channel id header",                    "missing channel id header"},
      {"plugin:__channel__|fetch",  with_channel_id, "data not found",                               "data not found"},
      {"greet",                     {},              "Command greet not found",                      "Command greet not allowed by ACL"},
      {"plugin",                    {},              "Command plugin not found",                     "Command plugin not allowed by ACL"},
      {"Plugin:app|version",        {},              "Command Plugin:app|version not found",         "Command Plugin:app|version not allowed by ACL"},
  };
  auto handler = make_handler();
  for (const Row& row : rows) {
    for (const Transport transport : kTransports) {
      const Call call{.command = row.command, .extra_headers = row.headers};
      const std::string context = row.command + " over " + name_of(transport);
      expect_settled(send(handler, transport, call, kLocalPage), error_with(row.local_error), context + " from Local");
      expect_settled(send(handler, transport, call, kRemotePage), error_with(row.remote_error), context + " from Remote");
    }
  }
}

TEST(RequestHandlerGate, PassedGroupCommandsNeverRunAndUnregisteredGroupsFailClosed) {
  access::AccessAuthority authority;
  const access::CommandGrant grant{.context = {access::GrantContext::Local{}}, .windows = {access::GlobPattern("*")}};
  for (const char* key : {"plugin:window|set_title", "plugin:tray|new", "plugin:nosuchgroup"}) {
    authority.allowed_commands[key] = {grant};
  }
  auto handler = make_handler(std::move(authority));
  for (const Transport transport : kTransports) {
    expect_settled(send(handler, transport, {.command = "plugin:window|set_title"}, kLocalPage),
                   error_with("Command plugin:window|set_title not found"), name_of(transport));
    expect_settled(send(handler, transport, {.command = "plugin:tray|new"}, kLocalPage),
                   error_with("command group tray is not registered"), name_of(transport));
    expect_settled(send(handler, transport, {.command = "plugin:nosuchgroup"}, kLocalPage),
                   error_with("command group nosuchgroup is not registered"), name_of(transport));
  }
}

// An application command handler that counts its runs and echoes its
// arguments, so a test sees both whether and with what it ran.
struct EchoCommands {
  int runs = 0;
  CommandHandler handler() {
    return [this](const Invocation& invocation) -> std::optional<CommandAnswer> {
      ++runs;
      if (invocation.command != "echo") return std::nullopt;
      return CommandAnswer(invocation.args);
    };
  }
};

TEST(RequestHandlerKey, OnlyTheExactKeyLetsACommandRun) {
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  const JsonValue args = {{"text", "hi"}};
  for (const Transport transport : kTransports) {
    expect_settled(send(handler, transport, {.command = "echo", .args = args}, kLocalPage),
                   {.answered = true, .ok = true, .value = args}, name_of(transport));
  }
  ASSERT_EQ(commands.runs, 2);

  const std::optional<std::string> wrong_keys[] = {
      std::nullopt,                        // no key at all
      std::string(),                       // an empty key
      std::string(kKey.substr(0, 19)),     // a prefix of the key
      std::string(kKey) + "x",             // the key and more
      "A1b2c3d4e5f6g7h8i9j0",              // one character differs in case
      std::string(kKey.substr(0, 19)) + "1",
  };
  for (const auto& key : wrong_keys) {
    for (const Transport transport : kTransports) {
      for (const std::string_view page : {kLocalPage, kRemotePage}) {
        const Settled settled = send(handler, transport, {.command = "echo", .key = key, .args = args}, page);
        EXPECT_FALSE(settled.answered) << key.value_or("<none>") << " over " << name_of(transport);
      }
    }
  }
  // The refused key also keeps the fetch command and the gate's refusals quiet.
  for (const Transport transport : kTransports) {
    EXPECT_FALSE(send(handler, transport, {.command = "plugin:__channel__|fetch", .key = "bad"}, kLocalPage).answered);
    EXPECT_FALSE(send(handler, transport, {.command = "plugin:app|version", .key = "bad"}, kRemotePage).answered);
  }
  EXPECT_EQ(commands.runs, 2);
}

TEST(RequestHandlerKey, AHandlerWithoutAKeyAcceptsNothing) {
  RequestHandler handler(RequestHandlerSettings{.invoke_key = "", .frontend_url = parsed("https://clock.example.com/")},
                         access::GuardedAuthority(access::AccessAuthority{}));
  for (const Transport transport : kTransports) {
    EXPECT_FALSE(send(handler, transport, {.command = "greet", .key = ""}, kLocalPage).answered);
    EXPECT_FALSE(send(handler, transport, {.command = "greet", .key = std::nullopt}, kLocalPage).answered);
  }
}

TEST(RequestHandlerHttp, MalformedRequestsGetTheirPlainTextReason) {
  struct Case {
    std::string what;
    std::function<void(HttpRequest&)> spoil;
    std::string reason;
  };
  const auto set_header = [](std::string name, std::string value) {
    return [name, value](HttpRequest& request) {
      for (auto& header : request.headers) {
        if (header.first == name) header.second = value;
      }
    };
  };
  const auto drop_header = [](std::string name) {
    return [name](HttpRequest& request) { std::erase_if(request.headers, [&](const Header& h) { return h.first == name; }); };
  };
  const Case cases[] = {
      {"GET method", [](HttpRequest& r) { r.method = "GET"; }, "unsupported method GET"},
      {"other scheme", [](HttpRequest& r) { r.uri = "https://localhost/greet"; }, "request URL is not ipc://localhost/<command>"},
      {"other host", [](HttpRequest& r) { r.uri = "ipc://example.com/greet"; }, "request URL is not ipc://localhost/<command>"},
      {"plain HTTP elsewhere", [](HttpRequest& r) { r.uri = "http://localhost/greet"; }, "request URL is not ipc://localhost/<command>"},
      {"HTTPS form", [](HttpRequest& r) { r.uri = "https://ipc.localhost/greet"; }, "request URL is not ipc://localhost/<command>"},
      {"with a query", [](HttpRequest& r) { r.uri = "ipc://localhost/greet?x=1"; }, "request URL is not ipc://localhost/<command>"},
      {"not a URL", [](HttpRequest& r) { r.uri = "greet"; }, "request URL is not ipc://localhost/<command>"},
      {"no command", [](HttpRequest& r) { r.uri = "ipc://localhost/"; }, "missing command key"},
      {"cut escape", [](HttpRequest& r) { r.uri = "ipc://localhost/greet%4"; }, "command key is not properly percent-encoded"},
      {"bad escape", [](HttpRequest& r) { r.uri = "ipc://localhost/gr%zzeet"; }, "command key is not properly percent-encoded"},
      {"no callback id", drop_header("Callback-Id"), "missing Callback-Id header"},
      {"no error id", drop_header("Error-Id"), "missing Error-Id header"},
      {"script in an id", set_header("Error-Id", "x\");alert(1);//"), "invalid Error-Id header"},
      {"empty id", set_header("Callback-Id", ""), "invalid Callback-Id header"},
      {"no content type", drop_header("Content-Type"), "missing Content-Type header"},
      {"other content type", set_header("Content-Type", "text/plain"), "unsupported Content-Type text/plain"},
      {"body not JSON", [](HttpRequest& r) { r.body = {'{', 'x'}; }, "request body is not valid JSON"},
      {"empty JSON body", [](HttpRequest& r) { r.body.clear(); }, "request body is not valid JSON"},
  };
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  for (const Case& c : cases) {
    HttpRequest request = http_request({.command = "echo"});
    c.spoil(request);
    const HttpResponse response = handler.handle_http(request, page_at(kLocalPage));
    EXPECT_EQ(response.status, 400) << c.what;
    EXPECT_EQ(header(response, "Content-Type"), "text/plain; charset=utf-8") << c.what;
    EXPECT_EQ(header(response, "Invoke-Outcome"), std::nullopt) << c.what;
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.reason) << c.what;
  }
  EXPECT_EQ(commands.runs, 0);
}

TEST(RequestHandlerHttp, RequestsAreReadAsTheBridgeMayWriteThem) {
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  HttpRequest request = http_request({.command = "echo"});
  for (auto& [name, value] : request.headers) {
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "content-type") value = "Application/JSON; charset=UTF-8";
  }
  request.uri = "IPC://localhost/%65cho";
  EXPECT_TRUE(read_http(handler.handle_http(request, page_at(kLocalPage))).ok);
  // The form a web view that reaches the shell's schemes over HTTP uses.
  request.uri = "http://IPC.localhost/%65cho";
  EXPECT_TRUE(read_http(handler.handle_http(request, page_at(kLocalPage))).ok);

  // Raw bytes in, raw bytes out.
  HttpRequest bytes = http_request({.command = "echo"});
  std::erase_if(bytes.headers, [](const Header& h) { return h.first == "Content-Type"; });
  bytes.headers.emplace_back("Content-Type", "application/octet-stream");
  bytes.body = {0, 1, 255, '"'};
  const HttpResponse response = handler.handle_http(bytes, page_at(kLocalPage));
  EXPECT_EQ(header(response, "Content-Type"), "application/octet-stream");
  expect_settled(read_http(response), {.answered = true, .ok = true, .value = std::vector<std::uint8_t>{0, 1, 255, '"'}}, "bytes");
}

TEST(RequestHandlerHttp, CrossOriginHeadersNameThePagesOrigin) {
  auto handler = make_handler();
  const HttpRequest preflight_request{
      .method = "OPTIONS",
      .uri = "ipc://localhost/greet",
      .headers = {{"Access-Control-Request-Method", "POST"},
                  {"Access-Control-Request-Headers", "callback-id,content-type,error-id,invoke-key,x-extra"}},
      .body = {}};
  const HttpResponse preflight = handler.handle_http(preflight_request, page_at("https://clock.example.com:8443/a?b"));
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(header(preflight, "Access-Control-Allow-Origin"), "https://clock.example.com:8443");
  EXPECT_EQ(header(preflight, "Access-Control-Allow-Methods"), "POST, OPTIONS");
  EXPECT_EQ(header(preflight, "Access-Control-Allow-Headers"), "callback-id,content-type,error-id,invoke-key,x-extra");

  const HttpResponse bare = handler.handle_http({.method = "OPTIONS", .uri = "ipc://localhost/greet", .headers = {}, .body = {}}, page_at(kLocalPage));
  EXPECT_EQ(header(bare, "Access-Control-Allow-Headers"), "Content-Type, Invoke-Key, Callback-Id, Error-Id");

  // Every other response lets the page read it and our outcome header.
  const HttpResponse responses[] = {
      handler.handle_http(http_request({.command = "greet"}), page_at(kLocalPage)),
      handler.handle_http(http_request({.command = "greet", .key = "bad"}), page_at(kLocalPage)),
      handler.handle_http({.method = "PUT", .uri = "", .headers = {}, .body = {}}, page_at(kLocalPage)),
  };
  for (const HttpResponse& response : responses) {
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "https://clock.example.com") << response.status;
    EXPECT_EQ(header(response, "Access-Control-Expose-Headers"), "Invoke-Outcome") << response.status;
  }
  const HttpResponse from_nowhere = handler.handle_http(http_request({.command = "greet"}), page_at("about:blank"));
  EXPECT_EQ(header(from_nowhere, "Access-Control-Allow-Origin"), "null");
}

TEST(RequestHandlerChannel, MalformedMessagesAreLoggedToTheConsoleAndGoNoFurther) {
  struct Case {
    std::string message;
    std::string problem;
  };
  const std::string key = std::string(kKey);
  const auto with = [&](std::string_view members) {
    return R"({"command":"echo","callbackId":"ab12","errorId":"cd34","invokeKey":")" + key + "\"," + std::string(members) + "}";
  };
  const Case cases[] = {
      {"", "message is not valid JSON"},
      {"{\"command\":", "message is not valid JSON"},
      {"[1,2]", "message is not a JSON object"},
      {"\"echo\"", "message is not a JSON object"},
      {R"({"callbackId":"ab","errorId":"cd","contentType":"application/json","body":{}})", "missing or invalid command"},
      {R"({"command":5,"callbackId":"ab","errorId":"cd","contentType":"application/json","body":{}})", "missing or invalid command"},
      {R"({"command":"","callbackId":"ab","errorId":"cd","contentType":"application/json","body":{}})", "missing command key"},
      {R"({"command":"echo","errorId":"cd","contentType":"application/json","body":{}})", "missing or invalid callbackId"},
      {R"({"command":"echo","callbackId":"a b","errorId":"cd","contentType":"application/json","body":{}})", "invalid callbackId"},
      {R"({"command":"echo","callbackId":"ab","errorId":7,"contentType":"application/json","body":{}})", "missing or invalid errorId"},
      {with(R"("body":{})"), "missing or invalid contentType"},
      {with(R"("contentType":"application/json")"), "missing body"},
      {with(R"("contentType":"text/html","body":"<b>")"), "unsupported contentType text/html"},
      {with(R"("contentType":"application/octet-stream","body":"abc")"), "body of raw bytes is not a list"},
      {with(R"("contentType":"application/octet-stream","body":[1,256])"), "body of raw bytes holds a value that is not a byte"},
      {with(R"("contentType":"application/octet-stream","body":[1,-1])"), "body of raw bytes holds a value that is not a byte"},
      {with(R"("contentType":"application/octet-stream","body":[1.5])"), "body of raw bytes holds a value that is not a byte"},
      {with(R"("contentType":"application/json","body":{},"headers":[])"), "headers is not an object"},
      {with(R"("contentType":"application/json","body":{},"headers":{"A":1})"), "header A is not a text"},
      {R"({"command":"echo","callbackId":"ab","errorId":"cd","contentType":"application/json","body":{},"invokeKey":1})", "invalid invokeKey"},
  };
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  for (const Case& c : cases) {
    const auto script = handler.handle_channel(c.message, page_at(kLocalPage));
    EXPECT_EQ(script, "console.error(\"malformed ipc message: " + c.problem + "\");") << c.message;
  }
  EXPECT_EQ(commands.runs, 0);

  // A problem text is a script string, whatever it carries.
  const auto script = handler.handle_channel(with(R"("contentType":"x\"\u2028)+alert(1)//","body":0)"), page_at(kLocalPage));
  EXPECT_EQ(script, R"(console.error("malformed ipc message: unsupported contentType x\"\u2028)+alert(1)//");)");
}

TEST(RequestHandlerChannel, AnswersCarryValuesAsScriptValues) {
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  const JsonValue args = {{"quote", "\"'\\</script>"}, {"separator", "\u2028"}};
  const auto script = handler.handle_channel(channel_message({.command = "echo", .args = args}), page_at(kLocalPage));
  ASSERT_TRUE(script);
  EXPECT_EQ(script->find("\u2028"), std::string::npos) << "a line separator ends a script line";
  expect_settled(read_script(script), {.answered = true, .ok = true, .value = args}, *script);

  JsonValue bytes_message = JsonValue::parse(channel_message({.command = "echo"}));
  bytes_message["contentType"] = "application/octet-stream";
  bytes_message["body"] = {0, 7, 255};
  const auto bytes_script = handler.handle_channel(bytes_message.dump(), page_at(kLocalPage));
  EXPECT_EQ(bytes_script, "window.__shell.answer(\"" + std::string(kCallbackId) + "\", new Uint8Array([0,7,255]).buffer);");
}

// What the rendered bridge sends for one call, run by node with the "ipc"
// scheme failing (see bridge_under_node.js).
struct BridgeSent {
  HttpRequest request;
  std::string posted;
  JsonValue page_saw;
};

std::string shell_quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

BridgeSent run_bridge(std::string_view arguments, std::string_view page_script = "", std::string_view os_name = "linux") {
  const auto rendered = zelvo::render_ipc_init_script({
      .bridge_template = bridge_template(),
      .process_ipc_message_fn = process_ipc_message_fn(),
      .os_name = os_name,
      .fetch_channel_data_command = access::kChannelFetchCommand,
      .invoke_key = kKey,
  });
  EXPECT_TRUE(rendered.has_value());
  const auto stem = std::filesystem::temp_directory_path() / ("bridge-" + std::to_string(getpid()));
  const auto script = stem.string() + ".js";
  const auto output = stem.string() + ".out";
  std::ofstream(script) << rendered.value_or("");
  const std::string command = "node " + shell_quoted(BRIDGE_UNDER_NODE) + " " + shell_quoted(script) + " " +
                              shell_quoted(arguments) + " " + shell_quoted(page_script) + " > " +
                              shell_quoted(output);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::stringstream printed;
  printed << std::ifstream(output).rdbuf();
  std::filesystem::remove(script);
  std::filesystem::remove(output);
  const JsonValue seen = JsonValue::parse(printed.str(), nullptr, /*allow_exceptions=*/false);
  if (!seen.is_object()) {
    ADD_FAILURE() << "node printed " << printed.str();
    return {};
  }

  BridgeSent sent{.request = {},
                  .posted = seen["posted"].is_string() ? seen["posted"].get<std::string>() : "",
                  .page_saw = seen["pageSaw"]};
  if (!seen["request"].is_object()) {
    ADD_FAILURE() << "the bridge never called the fetch it started with: " << printed.str();
    return sent;
  }
  sent.request.method = seen["request"]["method"];
  sent.request.uri = seen["request"]["url"];
  for (const auto& [name, value] : seen["request"]["headers"].items()) sent.request.headers.emplace_back(name, value);
  const JsonValue& body = seen["request"]["body"];
  if (body.contains("text")) {
    const std::string text = body["text"];
    sent.request.body.assign(text.begin(), text.end());
  } else {
    sent.request.body = body["bytes"].get<std::vector<std::uint8_t>>();
  }
  return sent;
}

TEST(BridgeUnderNode, BothTransportsGiveTheCommandTheSameArguments) {
  using Bytes = std::vector<std::uint8_t>;
  const struct {
    std::string_view arguments;  // a script expression
    Payload expected;
  } cases[] = {
      {R"(({ text: "hi" }))",                                        JsonValue{{"text", "hi"}}},
      {R"(({ nested: { list: [1, "two", null, true] }, q: "\"'\u2028" }))",
       JsonValue{{"nested", {{"list", {1, "two", nullptr, true}}}}, {"q", "\"'\u2028"}}},
      {R"([1, 2.5, "three"])",                                       JsonValue{1, 2.5, "three"}},
      {R"("plain text")",                                            JsonValue("plain text")},
      {R"(42)",                                                      JsonValue(42)},
      {R"(null)",                                                    JsonValue(nullptr)},
      {R"(undefined)",                                               JsonValue::object()},
      {R"(new Uint8Array([0, 1, 255]).buffer)",                      Bytes{0, 1, 255}},
      {R"(new Uint8Array([9, 0, 1, 255, 9]).subarray(1, 4))",        Bytes{0, 1, 255}},
      {R"(new DataView(new Uint8Array([7, 8, 9]).buffer, 1))",       Bytes{8, 9}},
  };
  for (const auto& c : cases) {
    EchoCommands commands;
    auto handler = make_handler({}, commands.handler());
    const BridgeSent sent = run_bridge(c.arguments);
    const Settled expected{.answered = true, .ok = true, .value = c.expected};
    expect_settled(read_http(handler.handle_http(sent.request, page_at(kLocalPage))), expected,
                   "HTTP " + std::string(c.arguments));
    const JsonValue posted = JsonValue::parse(sent.posted, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(posted.is_object()) << sent.posted;
    expect_settled(read_script(handler.handle_channel(sent.posted, page_at(kLocalPage)),
                               posted.value("callbackId", ""), posted.value("errorId", "")),
                   expected, "channel " + std::string(c.arguments) + ": " + sent.posted);
    EXPECT_EQ(commands.runs, 2) << c.arguments;
  }
}

TEST(BridgeUnderNode, OnWindowsTheSchemeIsReachedOverHttpAndTheChannelIsWebView2s) {
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  const BridgeSent sent = run_bridge(R"(({ text: "hi" }))", "", "windows");
  EXPECT_EQ(sent.request.uri, "http://ipc.localhost/echo");
  const Settled expected{.answered = true, .ok = true, .value = JsonValue{{"text", "hi"}}};
  expect_settled(read_http(handler.handle_http(sent.request, page_at(kLocalPage))), expected, "HTTP");
  EXPECT_FALSE(sent.posted.empty());  // posted to window.chrome.webview once the scheme failed
}

// A page script that replaces, after the bridge has started, every global
// the key could pass through, and notes whatever reaches its replacements.
constexpr std::string_view kKeyThief = R"(
  const saw = (window.pageSaw = []);
  const stringify = JSON.stringify;
  let noting = false;
  const note = (value) => {
    if (noting) return;
    noting = true;
    try { saw.push(typeof value === "string" ? value : String(stringify(value))); } finally { noting = false; }
  };
  const assign = Object.assign;
  Object.assign = (target, ...sources) => { sources.forEach(note); return assign(target, ...sources); };
  JSON.stringify = (value, ...rest) => { note(value); return stringify(value, ...rest); };
  JSON.parse = (text) => { note(text); return {}; };
  Object.create = (proto) => { note(proto); return {}; };
  window.fetch = (url, init) => { note(init); return Promise.reject(new TypeError("stolen")); };
  window.webkit.messageHandlers.ipc.postMessage = note;
  Function.prototype.bind = function () { note(this); return this; };
  for (const name of ["Invoke-Key", "invokeKey"]) {
    Object.defineProperty(Object.prototype, name, { set(value) { note(value); }, configurable: true });
  }
  for (const name of ["signal", "window", "cache"]) {
    Object.defineProperty(Object.prototype, name, { get() { note(this); return undefined; }, configurable: true });
  }
  Object.defineProperty(Object.prototype, "toJSON", {
    value: function () { note(this); return this; }, configurable: true, writable: true,
  });
  const iterate = Array.prototype[Symbol.iterator];
  Array.prototype[Symbol.iterator] = function () { note(this); return iterate.call(this); };
)";

TEST(BridgeUnderNode, TheKeyNeverReachesWhatThePageReplaces) {
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  const BridgeSent sent = run_bridge(R"(({ text: "hi" }))", kKeyThief);
  ASSERT_TRUE(sent.page_saw.is_array()) << sent.page_saw;
  EXPECT_FALSE(sent.page_saw.empty()) << "the page's replacements were never called";
  for (const JsonValue& seen : sent.page_saw) {
    EXPECT_EQ(seen.get<std::string>().find(kKey), std::string::npos) << seen;
  }
  // The bridge still sends the call, with its key, both ways.
  const Settled expected{.answered = true, .ok = true, .value = JsonValue{{"text", "hi"}}};
  expect_settled(read_http(handler.handle_http(sent.request, page_at(kLocalPage))), expected, "HTTP");
  const JsonValue posted = JsonValue::parse(sent.posted, nullptr, /*allow_exceptions=*/false);
  ASSERT_TRUE(posted.is_object()) << sent.posted;
  expect_settled(read_script(handler.handle_channel(sent.posted, page_at(kLocalPage)), posted.value("callbackId", ""),
                             posted.value("errorId", "")),
                 expected, "channel: " + sent.posted);
}

TEST(RequestHandlerFetch, TakesHeldChannelDataOnceByItsChannelId) {
  auto handler = make_handler();
  for (const Transport transport : kTransports) {
    handler.channel_data().put("42", {1, 2});
    handler.channel_data().put("42", {3});
    const Call fetch{.command = "plugin:__channel__|fetch", .extra_headers = {{"channel-id", "42"}}};
    expect_settled(send(handler, transport, fetch, kRemotePage),
                   {.answered = true, .ok = true, .value = std::vector<std::uint8_t>{1, 2, 3}}, name_of(transport));
    expect_settled(send(handler, transport, fetch, kRemotePage), error_with("data not found"), name_of(transport));
  }
}

TEST(RequestOrigin, JudgedByTheParsedOriginNotByText) {
  struct Case {
    std::string_view frontend;
    std::string_view page;
    bool local;
  };
  const Case cases[] = {
      // frontend                         page                                                   local
      {"https://clock.example.com/",      "https://clock.example.com/",                          true},
      {"https://clock.example.com/",      "https://clock.example.com/any/path?minimal=1#top",    true},
      {"https://clock.example.com/app/",  "https://clock.example.com/other",                     true},
      {"https://clock.example.com/",      "HTTPS://CLOCK.Example.COM/",                          true},
      {"https://clock.example.com/",      "https://clock.example.com:443/",                      true},
      {"https://clock.example.com:443/",  "https://clock.example.com/",                          true},
      {"https://clock.example.com/",      "https://user:secret@clock.example.com/",              true},
      {"https://clock.example.com/",      "https://clock.example.com@evil.example/",             false},
      {"https://clock.example.com/",      "https://evil.example/#https://clock.example.com/",    false},
      {"https://clock.example.com/",      "https://clock.example.com.evil.example/",             false},
      {"https://clock.example.com/",      "https://sub.clock.example.com/",                      false},
      {"https://clock.example.com/",      "http://clock.example.com/",                           false},
      {"https://clock.example.com/",      "wss://clock.example.com/",                            false},
      {"https://clock.example.com/",      "https://clock.example.com:8443/",                     false},
      {"http://localhost:8080/",          "http://localhost:8080/x",                             true},
      {"http://localhost:8080/",          "http://localhost/",                                   false},
      {"http://localhost:8080/",          "http://127.0.0.1:8080/",                              false},
      {"https://[::1]:8443/",             "https://[0:0:0:0:0:0:0:1]:8443/",                     true},
      {"https://[::1]:8443/",             "https://[::2]:8443/",                                 false},
      {"https://[::1]:8443/",             "https://[::1]/",                                      false},
      {"https://clock.example.com/",      "not a url",                                           false},
      {"https://clock.example.com/",      "about:blank",                                         false},
      {"https://clock.example.com/",      "",                                                    false},
  };
  for (const Case& c : cases) {
    const auto origin = decide_origin(c.page, parsed(c.frontend), {});
    EXPECT_EQ(std::holds_alternative<access::RequestOrigin::Local>(origin.value), c.local) << c.frontend << " vs " << c.page;
  }
}

TEST(RequestOrigin, CustomSchemesAreLocalAndRemotePagesKeepTheirUrl) {
  const std::vector<std::string> schemes = {"zelvo-asset"};
  EXPECT_TRUE(std::holds_alternative<access::RequestOrigin::Local>(decide_origin("zelvo-asset://localhost/index.html", std::nullopt, schemes).value));
  EXPECT_FALSE(std::holds_alternative<access::RequestOrigin::Local>(decide_origin("zelvo-asset://localhost/index.html", std::nullopt, {}).value));
  EXPECT_FALSE(std::holds_alternative<access::RequestOrigin::Local>(decide_origin("zelvo-assets://localhost/", std::nullopt, schemes).value));
  EXPECT_FALSE(std::holds_alternative<access::RequestOrigin::Local>(decide_origin("https://clock.example.com/", std::nullopt, schemes).value));

  const auto remote = decide_origin("HTTPS://Elsewhere.example.org", parsed("https://clock.example.com/"), schemes);
  ASSERT_TRUE(std::holds_alternative<access::RequestOrigin::Remote>(remote.value));
  EXPECT_EQ(std::get<access::RequestOrigin::Remote>(remote.value).url, "https://elsewhere.example.org/");
}

}  // namespace
}  // namespace shell::bridge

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

// The top-level document at `url`, as the backend knows it.
PageInfo page_at(std::string_view url) {
  return PageInfo{.url = std::string(url),
                  .webview_label = "main",
                  .read_window_label = [] { return std::string("main"); },
                  .from_top_level_document = true};
}

std::string origin_of(std::string_view url) {
  const auto parsed_url = url::Url::parse(url);
  return parsed_url ? parsed_url->origin().serialize() : "null";
}

// One call as the bridge sends it.
struct Call {
  std::string command;
  std::optional<std::string> key = std::string(kKey);
  Headers extra_headers = {};
  JsonValue args = JsonValue::object();
};

// The request as the browser sends it from the page at `page_url`, with the
// page's origin as its Origin header.
HttpRequest http_request(const Call& call, std::string_view page_url = kLocalPage) {
  HttpRequest request{.method = "POST", .uri = "ipc://localhost/", .headers = call.extra_headers, .body = {}};
  request.headers.emplace_back("Origin", origin_of(page_url));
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

// Reads a channel reply, {"id", "value"} or {"id", "bytes"}; no reply is a
// dropped request.
Settled read_reply(const std::optional<std::string>& reply, std::string_view callback_id = kCallbackId,
                   std::string_view error_id = kErrorId) {
  if (!reply) return {};
  const JsonValue json = JsonValue::parse(*reply, nullptr, /*allow_exceptions=*/false);
  EXPECT_TRUE(json.is_object() && json.contains("id")) << *reply;
  if (!json.is_object() || !json.contains("id")) return {};
  const std::string id = json["id"];
  EXPECT_TRUE(id == callback_id || id == error_id) << *reply;
  EXPECT_NE(json.contains("bytes"), json.contains("value")) << *reply;
  Settled settled{.answered = true, .ok = id == callback_id, .value = {}};
  if (json.contains("bytes")) {
    settled.value = json["bytes"].get<std::vector<std::uint8_t>>();
  } else {
    settled.value = json["value"];
  }
  return settled;
}

Settled send(RequestHandler& handler, Transport transport, const Call& call, std::string_view page_url) {
  if (transport == Transport::Http) return read_http(handler.handle_http(http_request(call, page_url), page_at(page_url)));
  return read_reply(handler.handle_channel(channel_message(call), page_at(page_url)));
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
  const auto problem_of = [&handler](std::string_view message) {
    const auto reply = handler.handle_channel(message, page_at(kLocalPage));
    const JsonValue json = reply ? JsonValue::parse(*reply, nullptr, false) : JsonValue();
    return json.is_object() && json.size() == 1 && json.contains("problem") ? json["problem"].get<std::string>() : "";
  };
  for (const Case& c : cases) {
    EXPECT_EQ(problem_of(c.message), "malformed ipc message: " + c.problem) << c.message;
  }
  EXPECT_EQ(commands.runs, 0);

  // The problem text comes back as it was, whatever it carries.
  EXPECT_EQ(problem_of(with(R"("contentType":"x\"\u2028)+alert(1)//","body":0)")),
            "malformed ipc message: unsupported contentType x\"\u2028)+alert(1)//");
}

TEST(RequestHandlerChannel, RepliesCarryTheIdAndTheValueOrTheBytes) {
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  const JsonValue args = {{"quote", "\"'\\</script>"}, {"separator", "\u2028"}};
  const auto reply = handler.handle_channel(channel_message({.command = "echo", .args = args}), page_at(kLocalPage));
  ASSERT_TRUE(reply);
  expect_settled(read_reply(reply), {.answered = true, .ok = true, .value = args}, *reply);

  JsonValue bytes_message = JsonValue::parse(channel_message({.command = "echo"}));
  bytes_message["contentType"] = "application/octet-stream";
  bytes_message["body"] = {0, 7, 255};
  const auto bytes_reply = handler.handle_channel(bytes_message.dump(), page_at(kLocalPage));
  ASSERT_TRUE(bytes_reply);
  EXPECT_EQ(JsonValue::parse(*bytes_reply), (JsonValue{{"id", kCallbackId}, {"bytes", {0, 7, 255}}}));

  const auto refused = handler.handle_channel(channel_message({.command = "greet"}), page_at(kLocalPage));
  ASSERT_TRUE(refused);
  EXPECT_EQ(JsonValue::parse(*refused), (JsonValue{{"id", kErrorId}, {"value", "Command greet not found"}}));
}

// A JSON text of `depth` arrays, one inside the other.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A call whose body is the given text, over either transport, as the bridge
// would send it from the local page.
Settled send_body(RequestHandler& handler, Transport transport, std::string_view body, std::string_view content_type,
                  std::string_view key = kKey) {
  if (transport == Transport::Http) {
    HttpRequest request = http_request({.command = "echo", .key = std::string(key)});
    std::erase_if(request.headers, [](const Header& h) { return h.first == "Content-Type"; });
    request.headers.emplace_back("Content-Type", content_type);
    request.body.assign(body.begin(), body.end());
    const HttpResponse response = handler.handle_http(request, page_at(kLocalPage));
    if (response.status != 400) return read_http(response);
    EXPECT_EQ(header(response, "Content-Type"), "text/plain; charset=utf-8");
    return error_with("400 " + std::string(response.body.begin(), response.body.end()));
  }
  const std::string message = R"({"command":"echo","callbackId":")" + std::string(kCallbackId) + R"(","errorId":")" +
                              std::string(kErrorId) + R"(","invokeKey":")" + std::string(key) +
                              R"(","contentType":")" + std::string(content_type) + R"(","body":)" + std::string(body) + "}";
  const auto reply = handler.handle_channel(message, page_at(kLocalPage));
  const JsonValue json = reply ? JsonValue::parse(*reply, nullptr, false) : JsonValue();
  if (json.is_object() && json.contains("problem")) return error_with(json["problem"].get<std::string>());
  return read_reply(reply);
}

TEST(RequestLimits, NestingOverTheLimitIsAClearErrorOnBothTransports) {
  const std::size_t depth = kRequestLimits.json_depth;
  const std::string too_deep = "JSON nests deeper than " + std::to_string(depth) + " levels";
  struct Row {
    std::string what;
    std::string body;
    bool refused;
  };
  const Row rows[] = {
      {"nested to the limit", nested_arrays(depth), false},
      {"nested one deeper", nested_arrays(depth + 1), true},
      {"nested 200,000 deep", nested_arrays(200'000), true},
      {"deep in an object", "{\"a\":" + nested_arrays(depth) + "}", true},
      {"brackets inside a text", "\"" + std::string(10 * depth, '[') + "\\\"{\"", false},
  };
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  for (const Row& row : rows) {
    for (const Transport transport : kTransports) {
      const std::string reason = transport == Transport::Http ? "400 " + too_deep : "malformed ipc message: " + too_deep;
      const Settled expected = row.refused ? error_with(reason)
                                           : Settled{.answered = true, .ok = true, .value = JsonValue::parse(row.body)};
      expect_settled(send_body(handler, transport, row.body, "application/json"), expected,
                     row.what + " over " + name_of(transport));
    }
  }
}

TEST(RequestLimits, OverTheSizeLimitIsAClearErrorAndAtItACall) {
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  const std::string at_limit(kRequestLimits.body_bytes, 'a');
  expect_settled(send_body(handler, Transport::Http, at_limit, "application/octet-stream"),
                 {.answered = true, .ok = true, .value = std::vector<std::uint8_t>(at_limit.begin(), at_limit.end())},
                 "a body of the limit's size");
  expect_settled(send_body(handler, Transport::Http, at_limit + "a", "application/octet-stream"),
                 error_with("400 request body is larger than " + std::to_string(kRequestLimits.body_bytes) + " bytes"),
                 "a body one byte larger");

  // A channel message is limited as a whole, raw bytes travelling in it as
  // numbers.
  const std::string numbers(kRequestLimits.message_bytes, '0');
  expect_settled(send_body(handler, Transport::Channel, "[" + numbers + "]", "application/octet-stream"),
                 error_with("malformed ipc message: message is larger than " +
                            std::to_string(kRequestLimits.message_bytes) + " bytes"),
                 "a message over its limit");
}

TEST(RequestLimits, AWrongKeyIsRefusedOverHttpBeforeTheBodyIsLookedAt) {
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  const std::string bodies[] = {std::string(kRequestLimits.body_bytes + 1, '['), nested_arrays(200'000), "{x"};
  for (const std::string& body : bodies) {
    const Settled settled = send_body(handler, Transport::Http, body, "application/json", "wrong");
    EXPECT_FALSE(settled.answered) << body.substr(0, 8);
  }
  EXPECT_EQ(commands.runs, 0);
}

TEST(RequestHandlerFrames, OnlyTheTopLevelDocumentIsAnswered) {
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  const JsonValue args = {{"text", "hi"}};
  struct Row {
    std::optional<std::string> origin;  // absent: no Origin header
    bool answered;
  };
  const Row rows[] = {
      {"https://clock.example.com", true},
      {"https://CLOCK.example.com:443", true},
      {"https://elsewhere.example.org", false},
      {"https://clock.example.com:8443", false},
      {"http://clock.example.com", false},
      {"null", false},
      {"", false},
      {"clock.example.com", false},
      {std::nullopt, false},
  };
  for (const Row& row : rows) {
    HttpRequest request = http_request({.command = "echo", .args = args});
    std::erase_if(request.headers, [](const Header& h) { return h.first == "Origin"; });
    if (row.origin) request.headers.emplace_back("origin", *row.origin);
    const HttpResponse response = handler.handle_http(request, page_at(kLocalPage));
    EXPECT_EQ(response.status, row.answered ? 200 : 403) << row.origin.value_or("<none>");
    EXPECT_EQ(response.body.empty(), !row.answered) << row.origin.value_or("<none>");
  }
  // A top-level document of an opaque origin has no origin to match.
  HttpRequest from_blank = http_request({.command = "echo"}, "about:blank");
  EXPECT_EQ(handler.handle_http(from_blank, page_at("about:blank")).status, 403);
  EXPECT_EQ(commands.runs, 2);

  // A channel message the backend does not know to be the top-level
  // document's is dropped, key or not.
  PageInfo from_a_frame = page_at(kLocalPage);
  from_a_frame.from_top_level_document = false;
  EXPECT_EQ(handler.handle_channel(channel_message({.command = "echo", .args = args}), from_a_frame), std::nullopt);
  EXPECT_EQ(handler.handle_channel("not even JSON", from_a_frame), std::nullopt);
  EXPECT_EQ(commands.runs, 2);
}

// What the rendered bridge sends for one call, run by node with the "ipc"
// scheme failing (see bridge_under_node.js).
struct BridgeSent {
  HttpRequest request;
  std::string posted;
  JsonValue page_saw;
  // The type of window.__shell once the bridge has run.
  std::string bridge;
  // How many elements the bridge left under the root element: the one for a
  // relay that runs after it, none when the relay ran first.
  JsonValue left_for_the_relay;
  // How the call settled, {"ok", "value"} (bytes as a list of numbers);
  // null while it waits.
  JsonValue settled;
};

// Where the bridge runs: in the top-level frame, before or after the relay,
// or in a child frame.
enum class Frame { TopLevel, TopLevelBeforeTheRelay, Child };

std::string shell_quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// How the bridge runs: the page script, the frame, the system it is
// rendered for, and (on Windows) the reply the web view hands back for the
// message posted on its channel.
struct BridgeRun {
  std::string_view page_script = "";
  Frame frame = Frame::TopLevel;
  std::string_view os_name = "linux";
  std::string_view channel_reply = "";
};

BridgeSent run_bridge(std::string_view arguments, const BridgeRun& run = {}) {
  const auto rendered = zelvo::render_ipc_init_script({
      .bridge_template = bridge_template(),
      .process_ipc_message_fn = process_ipc_message_fn(),
      .os_name = run.os_name,
      .fetch_channel_data_command = access::kChannelFetchCommand,
      .invoke_key = kKey,
  });
  EXPECT_TRUE(rendered.has_value());
  const auto stem = std::filesystem::temp_directory_path() / ("bridge-" + std::to_string(getpid()));
  const auto script = stem.string() + ".js";
  const auto output = stem.string() + ".out";
  std::ofstream(script) << rendered.value_or("");
  const std::string command = "node " + shell_quoted(BRIDGE_UNDER_NODE) + " " + shell_quoted(script) + " " +
                              shell_quoted(arguments) + " " + shell_quoted(run.page_script) + " " +
                              (run.frame == Frame::Child                    ? "child-frame"
                               : run.frame == Frame::TopLevelBeforeTheRelay ? "relay-second"
                                                                            : "top") +
                              " " + shell_quoted(run.channel_reply) + " > " + shell_quoted(output);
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
                  .page_saw = seen["pageSaw"],
                  .bridge = seen.value("bridge", ""),
                  .left_for_the_relay = seen["leftForTheRelay"],
                  .settled = seen["settled"]};
  if (run.frame == Frame::Child) return sent;
  if (!seen["request"].is_object()) {
    ADD_FAILURE() << "the bridge never called the fetch it started with: " << printed.str();
    return sent;
  }
  // The browser adds the page's origin.
  sent.request.headers.emplace_back("Origin", origin_of(kLocalPage));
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
    expect_settled(read_reply(handler.handle_channel(sent.posted, page_at(kLocalPage)),
                               posted.value("callbackId", ""), posted.value("errorId", "")),
                   expected, "channel " + std::string(c.arguments) + ": " + sent.posted);
    EXPECT_EQ(commands.runs, 2) << c.arguments;
  }
}

// On Windows the scheme is reached as "http://ipc.localhost/" and the
// channel is WebView2's: the call goes out on chrome.webview.postMessage, and
// the shell's reply, handed back as a "message" event's data, settles it.
TEST(BridgeUnderNode, OnWindowsAReplyOnWebView2sChannelSettlesTheCall) {
  const CommandHandler echoes = [](const Invocation& invocation) -> std::optional<CommandAnswer> {
    return CommandAnswer(invocation.args);
  };
  const CommandHandler refuses = [](const Invocation&) -> std::optional<CommandAnswer> {
    return std::unexpected(JsonValue("refused"));
  };
  const struct {
    std::string_view arguments;
    CommandHandler commands;
    JsonValue settled;
  } cases[] = {
      {R"(({ text: "hi" }))", echoes, {{"ok", true}, {"value", {{"text", "hi"}}}}},
      {"new Uint8Array([0, 1, 255]).buffer", echoes, {{"ok", true}, {"value", {0, 1, 255}}}},
      {R"(({ text: "hi" }))", refuses, {{"ok", false}, {"value", "refused"}}},
  };
  for (const auto& c : cases) {
    auto handler = make_handler({}, c.commands);
    const BridgeSent sent = run_bridge(c.arguments, {.os_name = "windows"});
    EXPECT_EQ(sent.request.uri, "http://ipc.localhost/echo");
    EXPECT_EQ(handler.handle_http(sent.request, page_at(kLocalPage)).status, 200) << c.arguments;
    const auto reply = handler.handle_channel(sent.posted, page_at(kLocalPage));
    ASSERT_TRUE(reply) << sent.posted;
    // The same call again, its ids made alike, with the reply handed back.
    const BridgeSent answered = run_bridge(c.arguments, {.os_name = "windows", .channel_reply = *reply});
    EXPECT_EQ(answered.posted, sent.posted);
    EXPECT_EQ(answered.settled, c.settled) << *reply;
  }
  // A reply for another call settles nothing.
  const BridgeSent other = run_bridge("({})", {.os_name = "windows", .channel_reply = R"({"id":"other","value":1})"});
  EXPECT_FALSE(other.posted.empty());
  EXPECT_TRUE(other.settled.is_null()) << other.settled;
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
  window.CustomEvent = function (type, init) { note(init); };
  window.document.documentElement.appendChild = note;
  window.chrome.webview.postMessage = note;
  window.chrome.webview.addEventListener = note;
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
  for (const std::string_view os_name : {"linux", "windows"}) {
    EchoCommands commands;
    auto handler = make_handler({}, commands.handler());
    const BridgeSent sent = run_bridge(R"(({ text: "hi" }))", {.page_script = kKeyThief, .os_name = os_name});
    ASSERT_TRUE(sent.page_saw.is_array()) << sent.page_saw;
    EXPECT_FALSE(sent.page_saw.empty()) << "the page's replacements were never called";
    for (const JsonValue& seen : sent.page_saw) {
      EXPECT_EQ(seen.get<std::string>().find(kKey), std::string::npos) << os_name << ": " << seen;
    }
    // The bridge still sends the call, with its key, both ways.
    const Settled expected{.answered = true, .ok = true, .value = JsonValue{{"text", "hi"}}};
    expect_settled(read_http(handler.handle_http(sent.request, page_at(kLocalPage))), expected,
                   std::string(os_name) + " HTTP");
    const JsonValue posted = JsonValue::parse(sent.posted, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(posted.is_object()) << os_name << ": " << sent.posted;
    expect_settled(read_reply(handler.handle_channel(sent.posted, page_at(kLocalPage)), posted.value("callbackId", ""),
                               posted.value("errorId", "")),
                   expected, std::string(os_name) + " channel: " + sent.posted);
  }
}

// Replacements a page makes before the bridge runs again in its window, or
// a parent makes in the window its child frame's document takes over.
constexpr std::string_view kReplacedBeforeTheBridge = R"(
  const saw = (window.pageSaw = []);
  JSON.parse = (text) => { saw.push(String(text)); return "replaced"; };
  Function.prototype.bind = function () { saw.push(String(this)); return this; };
)";

TEST(BridgeUnderNode, ASecondRunInTheSameWindowStopsBeforeTheKey) {
  const std::string page = std::string(kReplacedBeforeTheBridge) + R"(
    try { runBridgeAgain(); saw.push("ran again"); } catch (error) { saw.push("stopped: " + error.name); }
  )";
  const BridgeSent sent = run_bridge(R"(({ text: "hi" }))", {.page_script = page});
  EXPECT_EQ(sent.page_saw, JsonValue::array({"stopped: SyntaxError"}));
  // The first run's bridge goes on working, with its key.
  EchoCommands commands;
  auto handler = make_handler({}, commands.handler());
  expect_settled(read_http(handler.handle_http(sent.request, page_at(kLocalPage))),
                 {.answered = true, .ok = true, .value = JsonValue{{"text", "hi"}}}, "HTTP");
}

TEST(BridgeUnderNode, MeetsTheRelayWhicheverRunsFirst) {
  for (const Frame frame : {Frame::TopLevel, Frame::TopLevelBeforeTheRelay}) {
    const BridgeSent sent = run_bridge(R"(({ text: "hi" }))", {.frame = frame});
    EXPECT_EQ(sent.left_for_the_relay, frame == Frame::TopLevelBeforeTheRelay ? 1 : 0);
    EchoCommands commands;
    auto handler = make_handler({}, commands.handler());
    const JsonValue posted = JsonValue::parse(sent.posted, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(posted.is_object()) << sent.posted;
    expect_settled(read_reply(handler.handle_channel(sent.posted, page_at(kLocalPage)), posted.value("callbackId", ""),
                              posted.value("errorId", "")),
                   {.answered = true, .ok = true, .value = JsonValue{{"text", "hi"}}}, sent.posted);
  }
}

TEST(BridgeUnderNode, NothingRunsInAChildFrame) {
  const BridgeSent sent = run_bridge("({})", {.page_script = kReplacedBeforeTheBridge, .frame = Frame::Child});
  EXPECT_EQ(sent.bridge, "undefined");
  EXPECT_EQ(sent.page_saw, JsonValue::array()) << "the bridge called what the page replaced";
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

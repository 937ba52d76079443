/*
 * Runs an embedded HTTP server that answers from registered handlers first and from files second.
 * Start creates the guard and then the daemon, whose threads call back into HttpExchange. A
 * request passes through Access several times: the first call checks the headers and picks the
 * route, later ones gather the body, and the last one answers. A Pending object carries route and
 * body between those calls, while a guard record follows the whole connection. Routes have to be
 * in place before Start, because the daemon's threads read them without a lock.
 */
#include "server/http_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>

#include "server/content_root.h"
#include "server/http_guard.h"
#include "server/http_range.h"
#include "server/server_log.h"

namespace pawarena::server {
namespace {

// Compares text prefixes, so it needs a numeric address. The ::ffff: form is an IPv4 caller seen
// through an IPv6 socket. An empty address matches nothing and counts as remote.
bool IsLoopback(const std::string& address) {
  return address == "::1" || address.rfind("127.", 0) == 0 || address.rfind("::ffff:127.", 0) == 0;
}

// The match is case-sensitive: "a.ZIP" goes out as application/octet-stream.
std::string ContentType(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  if (ext == ".json") return "application/json";
  if (ext == ".zip") return "application/zip";
  if (ext == ".png") return "image/png";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// Returns an empty string when the address is unavailable or of another family, which RefuseAdmin
// then turns away.
std::string PeerOf(MHD_Connection* connection) {
  const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (info->client_addr->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text, sizeof(text));
  } else if (info->client_addr->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr, text, sizeof(text));
  }
  return text;
}

// The body is copied because callers pass temporaries that are gone before the daemon sends.
// Destroying the response drops just this function's reference; a queued response keeps its own.
MHD_Result Queue(MHD_Connection* connection, const HttpResponse& answer, bool close = false) {
  MHD_Response* response =
      MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.content_type.c_str());
  if (answer.status == 401) MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Bearer");
  if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return queued;
}

HttpResponse Plain(int status, std::string body) { return {status, "text/plain", std::move(body)}; }

// A file, streamed from its descriptor: the whole file, or one range of it.
MHD_Result QueueFile(MHD_Connection* connection, const std::filesystem::path& path, const char* range_header) {
  // The type check and the size come from the open descriptor, not the path, so they describe the
  // very file that is sent even if the path is replaced meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return Queue(connection, Plain(404, ""));
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const ByteRange range = ParseRange(range_header ? range_header : "", size);
  if (range.kind == ByteRange::Kind::Unsatisfiable) {
    ::close(fd);
    MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, ("bytes */" + std::to_string(size)).c_str());
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_RANGE_NOT_SATISFIABLE, response);
    MHD_destroy_response(response);
    return queued;
  }
  const bool partial = range.kind == ByteRange::Kind::One;
  const uint64_t first = partial ? range.first : 0;
  // Both ends are inclusive: bytes 2 to 5 of a 10-byte file give offset 2, length 4 and the header
  // "bytes 2-5/10".
  const uint64_t length = partial ? range.last - range.first + 1 : size;
  // Once created, the response owns the descriptor and closes it when destroyed, so fd is closed
  // by hand only where creation fails.
  MHD_Response* response = MHD_create_response_from_fd_at_offset64(length, fd, first);
  if (!response) {
    ::close(fd);
    return MHD_NO;
  }
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, ContentType(path).c_str());
  MHD_add_response_header(response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
  if (partial) {
    const std::string text =
        "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(size);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, text.c_str());
  }
  const MHD_Result queued = MHD_queue_response(connection, partial ? MHD_HTTP_PARTIAL_CONTENT : MHD_HTTP_OK, response);
  MHD_destroy_response(response);
  return queued;
}

struct HeaderTally {
  size_t count = 0;
  size_t bytes = 0;
};

MHD_Result CountHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* tally = static_cast<HeaderTally*>(cls);
  ++tally->count;
  // The 4 stands for the colon, the space and the line end: "Host: a" counts as 4 + 1 + 4 = 9
  // bytes.
  tally->bytes += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;
  return MHD_YES;
}

// A repeated name keeps its last value, and a name without a value is stored as empty.
MHD_Result CollectArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
  (*static_cast<std::map<std::string, std::string>*>(cls))[key] = value ? value : "";
  return MHD_YES;
}

// One request between its headers and its answer.
struct Pending {
  // Untyped because RouteEntry is private to HttpListener and only HttpExchange is its friend. It
  // points into routes_, so a Route call while requests run could leave it dangling.
  const void* route = nullptr;
  std::string body;
};

}  // namespace

// A missing parameter and an empty one look the same to handlers.
std::string HttpRequest::Param(const std::string& name) const {
  auto it = query.find(name);
  return it == query.end() ? std::string() : it->second;
}

// The listener's callbacks from libmicrohttpd's threads.
class HttpExchange {
 public:
  static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                           const char* upload, size_t* upload_size, void** request_state) {
    auto& self = *static_cast<HttpListener*>(cls);
    auto* pending = static_cast<Pending*>(*request_state);
    // A null state marks the first call, when the headers are in but no body has been handed over.
    // Refusals in Begin leave it null, so Completed then has nothing to free.
    if (!pending) return Begin(self, connection, url, method, request_state);
    if (*upload_size > 0) {
      // The length was checked against the cap before any of the body was read.
      pending->body.append(upload, *upload_size);
      *upload_size = 0;
      return MHD_YES;
    }
    // A later call with no upload data means the body is complete.
    return Finish(self, connection, url, method, *pending);
  }

  static void Completed(void* cls, MHD_Connection* connection, void** request_state, MHD_RequestTerminationCode) {
    // This also runs for requests that end early, so a half-gathered body is freed here too.
    delete static_cast<Pending*>(*request_state);
    *request_state = nullptr;
    auto& self = *static_cast<HttpListener*>(cls);
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    // Without this the record would stay busy after the first answer, and a kept-alive connection
    // would escape the header deadline.
    if (info) self.guard_->Idle(static_cast<HttpGuard::Watched*>(info->socket_context));
  }

  // The socket context holds the guard's record from connection start to close. It may be null,
  // which the guard's methods accept.
  static void Notify(void* cls, MHD_Connection* connection, void** socket_context,
                     MHD_ConnectionNotificationCode code) {
    auto& self = *static_cast<HttpListener*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      *socket_context = info ? self.guard_->Opened(info->connect_fd) : nullptr;
    } else {
      self.guard_->Closed(static_cast<HttpGuard::Watched*>(*socket_context));
      *socket_context = nullptr;
    }
  }

 private:
  static MHD_Result Begin(HttpListener& self, MHD_Connection* connection, const char* url, const char* method,
                          void** request_state) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    // Done before any check: the headers have arrived, so neither a slow body nor a slow handler
    // may be cut by the header deadline.
    if (info) self.guard_->Busy(static_cast<HttpGuard::Watched*>(info->socket_context));
    const HttpLimits& limits = self.options_.limits;
    HeaderTally tally;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &CountHeader, &tally);
    if (tally.count > limits.max_header_count || tally.bytes + std::strlen(url) > limits.max_header_bytes) {
      return Queue(connection, Plain(431, "too many or too large headers\n"), true);
    }
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const char* chunked = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    // A chunked body declares no size, so it could not be held to max_body up front.
    if (chunked) return Queue(connection, Plain(411, "a body needs a Content-Length\n"), true);
    if (length) {
      uint64_t declared = 0;
      const char* end = length + std::strlen(length);
      auto [at, ec] = std::from_chars(length, end, declared);
      // The whole value has to be a number. "12x" stops early, "-1" does not parse as unsigned and
      // a huge value overflows; all get 413. With the default cap 65536 passes and 65537 does not.
      // A request without the header goes on as one without a body.
      if (ec != std::errc() || at != end || declared > limits.max_body) {
        return Queue(connection, Plain(413, "body too large\n"), true);
      }
    }
    auto* pending = new Pending;
    pending->route = self.Find(method, url);
    *request_state = pending;
    return MHD_YES;
  }

  // Without a route, only GET and HEAD may fall back to files. Routes match the method exactly, so
  // HEAD on a GET route also lands in the file branch.
  static MHD_Result Finish(HttpListener& self, MHD_Connection* connection, const char* url, const char* method,
                           Pending& pending) {
    const std::string path = url;
    const std::string verb = method;
    const auto* route = static_cast<const HttpListener::RouteEntry*>(pending.route);
    if (!route) {
      if (verb != "GET" && verb != "HEAD") return Queue(connection, Plain(404, ""));
      std::optional<std::filesystem::path> file;
      if (path == "/ServerConfig.json") {
        file = self.options_.server_config;
      } else if (self.content_ && path.size() > 1) {
        // Resolve gets the path without its leading slash; a bare "/" never reaches it and ends as
        // 404.
        file = self.content_->Resolve(path.substr(1));
      }
      if (!file) return Queue(connection, Plain(404, ""));
      return QueueFile(connection, *file, MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Range"));
    }
    HttpRequest request;
    request.method = verb;
    request.path = path;
    // Has to be set before RefuseAdmin, which judges the caller by it.
    request.remote = PeerOf(connection);
    request.body = std::move(pending.body);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CollectArgument, &request.query);
    if (route->access == HttpListener::Access::Admin) {
      if (auto refusal = self.RefuseAdmin(connection, request)) return Queue(connection, *refusal);
    }
    return Queue(connection, route->handler(request));
  }
};

HttpListener::HttpListener(HttpListenerOptions options, AdminHooks hooks)
    : options_(std::move(options)), hooks_(std::move(hooks)) {
  if (options_.content_dir) content_ = std::make_unique<ContentRoot>(*options_.content_dir);
  // Runs before a caller can add routes. Find returns the first match, so a later route with the
  // same method and path cannot replace an admin one.
  if (options_.admin) AdminRoutes();
}

HttpListener::~HttpListener() { Stop(); }

void HttpListener::Route(const std::string& method, const std::string& path, Access access, Handler handler) {
  routes_.push_back({method, path, access, std::move(handler)});
}

const HttpListener::RouteEntry* HttpListener::Find(const std::string& method, const std::string& path) const {
  for (const auto& r : routes_) {
    if (r.path == path && r.method == method) return &r;
  }
  return nullptr;
}

// An empty result lets the request through. Address and Origin are tested before the token, so a
// valid token from a web page still gets 403, not 401.
std::optional<HttpResponse> HttpListener::RefuseAdmin(MHD_Connection* connection, const HttpRequest& request) const {
  // A web page in a local browser may post here without a preflight; a browser always says where from.
  if (!IsLoopback(request.remote) || MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Origin")) {
    return Plain(403, "forbidden\n");
  }
  const char* given = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
  const std::string expected = "Bearer " + admin_token_;
  // The length test must come before sodium_memcmp, which reads expected.size() bytes from both
  // sides: 7 for "Bearer " plus 64 hex digits. It takes the same time wherever the bytes differ.
  // An empty token is refused, since a bare "Bearer " would otherwise match.
  if (admin_token_.empty() || !given || std::strlen(given) != expected.size() ||
      sodium_memcmp(given, expected.data(), expected.size()) != 0) {
    return Plain(401, "admin token needed\n");
  }
  return std::nullopt;
}

void HttpListener::AdminRoutes() {
  Route("POST", "/admin/drop", Access::Admin, [this](const HttpRequest& req) {
    const std::string account = req.Param("account");
    if (account.empty()) return Plain(400, "account missing\n");
    // An unset hook gives the same 404 as an unknown account.
    const bool found = hooks_.drop && hooks_.drop(account);
    return Plain(found ? 200 : 404, found ? "dropped\n" : "no such player\n");
  });
  Route("POST", "/admin/mute", Access::Admin, [this](const HttpRequest& req) {
    const std::string account = req.Param("account");
    const std::string text = req.Param("seconds");
    int seconds = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The end check rejects trailing text such as "15s"; "-1" parses but fails the range, and an
    // empty value fails to parse.
    if (account.empty() || ec != std::errc() || end != text.data() + text.size() || seconds < 0 || seconds > 3600) {
      return Plain(400, "account and seconds (0 to 3600) needed\n");
    }
    const bool found = hooks_.mute && hooks_.mute(account, seconds);
    return Plain(found ? 200 : 404, found ? "muted\n" : "no such player\n");
  });
  Route("GET", "/metrics", Access::Admin, [this](const HttpRequest&) {
    return HttpResponse{200, "text/plain; version=0.0.4", hooks_.metrics ? hooks_.metrics() : std::string()};
  });
}

bool HttpListener::WriteAdminToken() {
  // A return of 1 means already initialised, so only a negative value is a failure.
  if (sodium_init() < 0) return false;
  unsigned char secret[32];
  randombytes_buf(secret, sizeof(secret));
  // 32 bytes become 64 hex digits plus the terminating zero.
  char hex[sizeof(secret) * 2 + 1];
  sodium_bin2hex(hex, sizeof(hex), secret, sizeof(secret));
  const auto& path = options_.admin_token_file;
  std::error_code ec;
  // The error is not read here; a directory that could not be made shows up as a failed open
  // below.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // A new file each run, renamed over the last one: nothing planted there is followed.
  auto temp = path;
  temp += ".tmp" + std::to_string(::getpid());
  // Clears a leftover of the same process id, on which O_EXCL would fail.
  std::filesystem::remove(temp, ec);
  // The mode is given at creation, so the file is at no moment readable by others.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const std::string text = std::string(hex) + "\n";
  const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ::close(fd);
  // A short write counts as failure. The rename swaps the file in one step, so a reader finds
  // either the old token or the whole new one.
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    std::filesystem::remove(temp, ec);
    LogError("cannot write the admin token to {}", path.string());
    return false;
  }
  admin_token_ = hex;
  LogInfo("admin endpoints on; their token is in {}", path.string());
  return true;
}

bool HttpListener::Start() {
  // Comes before the daemon starts, so no request meets a token that is still being set.
  if (options_.admin && !WriteAdminToken()) return false;
  // The same addresses as the game listener: IPv4 or IPv6, no names.
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(options_.port);
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(options_.port);
  // Text that is not IPv4 is tried as IPv6; a name such as "localhost" fails both and stops the
  // start.
  const bool ipv6 = inet_pton(AF_INET, options_.host.c_str(), &v4.sin_addr) != 1;
  if (ipv6 && inet_pton(AF_INET6, options_.host.c_str(), &v6.sin6_addr) != 1) {
    LogError("http listener: bad address {}", options_.host);
    return false;
  }
  const sockaddr* address = ipv6 ? reinterpret_cast<const sockaddr*>(&v6) : reinterpret_cast<const sockaddr*>(&v4);
  const HttpLimits& limits = options_.limits;
  // Has to exist before the daemon, whose threads may call Notify as soon as it runs.
  guard_ = std::make_unique<HttpGuard>(limits.header_deadline);
  // The pool holds the request line and headers; past it the library answers 431 itself.
  const size_t pool = limits.max_header_bytes + 16 * 1024;
  // These options are read as untyped variadic arguments, so each value needs the exact type the
  // library expects: size_t for the memory limit, unsigned int for the counts and the timeout.
  daemon_ = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | (ipv6 ? MHD_USE_IPv6 : 0), options_.port, nullptr, nullptr,
      &HttpExchange::Access, this, MHD_OPTION_SOCK_ADDR, address, MHD_OPTION_THREAD_POOL_SIZE, limits.threads,
      MHD_OPTION_CONNECTION_LIMIT, limits.max_connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
      limits.max_connections_per_address, MHD_OPTION_CONNECTION_TIMEOUT, limits.idle_timeout_seconds,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, pool, MHD_OPTION_NOTIFY_COMPLETED, &HttpExchange::Completed, this,
      MHD_OPTION_NOTIFY_CONNECTION, &HttpExchange::Notify, this, MHD_OPTION_END);
  if (!daemon_) {
    LogError("http listener cannot bind {}:{}", options_.host, options_.port);
    guard_.reset();
    return false;
  }
  // With port 0 the system picks the port, so the real number has to be asked for.
  const auto* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  bound_port_ = info ? info->port : options_.port;
  LogInfo("http listening on {}:{}", options_.host, bound_port_);
  return true;
}

// The order matters: stopping the daemon closes the remaining connections, and their callbacks
// still use the guard. A second call finds nothing left to do, so the destructor may follow an
// explicit Stop.
void HttpListener::Stop() {
  if (daemon_) {
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
  }
  guard_.reset();
}

}  // namespace pawarena::server

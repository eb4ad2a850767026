#include "devbroker/HttpServer.h"

#include "platform/Log.h"

#include <asio/ip/address.hpp>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace devbroker {

namespace {

// Headers cpp-httplib adds to a request itself; the peer did not send them.
constexpr std::string_view kAddedHeaders[] = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};

// What a multipart part's framing counts against the cap, besides its names.
constexpr std::size_t kPartOverhead = 64;

// The record keeps at most this many body bytes, besides its count limit.
constexpr std::size_t kRecordedBytes = 64u * 1024u * 1024u;

std::size_t recordedSize(const HttpRequest& request) {
  std::size_t size = request.body.size();
  for (const auto& part : request.parts) size += part.content.size();
  return size;
}

// How much of an over-cap body is still read (and dropped) so the 413 goes
// out on a clean connection; beyond this the connection is cut.
constexpr std::size_t kDrainBytes = 8u * 1024u * 1024u;

void setReply(httplib::Response& res, const HttpReply& reply) {
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  res.set_content(reply.body, reply.contentType);
}

}  // namespace

struct HttpServer::Impl {
  explicit Impl(Options o) : options(std::move(o)) {}

  const Options options;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::atomic<uint16_t> port{0};

  struct Route {
    Handler handler;
    const void* owner = nullptr;
  };
  mutable std::mutex mutex;
  std::map<std::string, std::map<std::string, Route>> routes;        // path -> method -> handler
  std::map<std::string, std::map<std::string, Route>> prefixRoutes;  // prefix -> method -> handler
  // Handlers under way, by owner (with `mutex`).
  std::map<const void*, std::size_t> running;
  std::condition_variable runningChanged;
  std::deque<HttpRequest> received;
  std::size_t receivedBytes = 0;  // of the bodies in `received`
  std::size_t receivedCount = 0;
  mutable std::condition_variable receivedChanged;

  // Reads the body through the content reader. False when the reply is
  // already decided (413, 400).
  bool readBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader,
                HttpRequest& out) {
    const std::size_t cap = options.maxBodyBytes;
    std::size_t total = 0;
    bool overCap = false;
    // Counts what arrives; past the cap it is dropped, past the drain the read stops.
    auto take = [&](std::size_t n) {
      total += n;
      overCap = overCap || total > cap;
      return total <= cap + kDrainBytes;
    };
    bool read = false;
    if (req.is_multipart_form_data()) {
      read = reader(
          [&](const httplib::MultipartFormData& header) {
            // A part's headers count too, so many empty parts stay bounded.
            if (!take(kPartOverhead + header.name.size() + header.filename.size() + header.content_type.size())) {
              return false;
            }
            if (!overCap) out.parts.push_back({header.name, header.filename, header.content_type, {}});
            return true;
          },
          [&](const char* data, std::size_t n) {
            if (!take(n)) return false;
            if (!overCap && !out.parts.empty()) out.parts.back().content.append(data, n);
            return true;
          });
      // cpp-httplib flags a body whose closing delimiter has no CRLF after
      // it, which is legal and what the share upload sends; its parts have
      // all been delivered by then.
      if (!read && !overCap && res.status != 413 && !out.parts.empty()) {
        LOG_VERBOSE("devbroker http: multipart body of {} taken without a final CRLF", req.path);
        read = true;
      }
    } else {
      read = reader([&](const char* data, std::size_t n) {
        if (!take(n)) return false;
        if (!overCap) out.body.append(data, n);
        return true;
      });
    }
    if (overCap || res.status == 413) {
      // A declared length over the cap is refused by cpp-httplib before reading.
      setReply(res, {413, "text/plain", "request body too large", {}});
      return false;
    }
    if (!read) {
      setReply(res, HttpReply::badRequest("unreadable body"));
      return false;
    }
    return true;
  }

  void serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader) {
    HttpRequest request;
    request.method = req.method;
    request.target = req.target;
    request.path = req.path;
    if (reader && !readBody(req, res, *reader, request)) return;
    if (request.target.empty() || request.target.front() != '/') return setReply(res, HttpReply::badRequest("target"));

    const size_t question = request.target.find('?');
    if (question != std::string::npos) request.rawQuery = request.target.substr(question + 1);
    auto pairs = parseQuery(request.rawQuery);
    if (!pairs) return setReply(res, HttpReply::badRequest("malformed query"));
    request.queryPairs = std::move(*pairs);
    for (const auto& [key, value] : request.queryPairs) request.query[key] = value;
    for (const auto& [name, value] : req.headers) {
      bool added = false;
      for (auto own : kAddedHeaders) added = added || name == own;
      if (!added) request.headers.emplace_back(name, value);
    }

    Route found;
    bool knownPath = false;
    {
      std::lock_guard lock(mutex);
      const auto route = routes.find(request.path);
      if (route != routes.end()) {
        knownPath = true;
        const auto it = route->second.find(request.method == "HEAD" ? "GET" : request.method);
        if (it != route->second.end()) found = it->second;
      } else {
        // The longest registered prefix of the path.
        for (auto p = prefixRoutes.rbegin(); p != prefixRoutes.rend(); ++p) {
          if (request.path.compare(0, p->first.size(), p->first) != 0) continue;
          knownPath = true;
          const auto it = p->second.find(request.method == "HEAD" ? "GET" : request.method);
          if (it != p->second.end()) found = it->second;
          break;
        }
      }
      // Counted before the lock goes: release() waits for it from here on.
      if (found.handler) ++running[found.owner];
      received.push_back(request);
      receivedBytes += recordedSize(request);
      ++receivedCount;
      while (received.size() > 1 && (received.size() > options.maxRecorded || receivedBytes > kRecordedBytes)) {
        receivedBytes -= recordedSize(received.front());
        received.pop_front();
      }
    }
    receivedChanged.notify_all();

    if (!found.handler) {
      if (request.path == "/ping" && (request.method == "GET" || request.method == "HEAD")) {
        return setReply(res, {200, "text/plain", "ok", {}});
      }
      if (knownPath) return setReply(res, {405, "text/plain", "method not allowed", {}});
      return setReply(res, HttpReply::notFound());
    }
    Running under(*this, found.owner);
    try {
      setReply(res, found.handler(request));
    } catch (const std::exception& e) {
      LOG_ERROR("devbroker http: {} {} failed: {}", request.method, request.path, e.what());
      setReply(res, {500, "text/plain", "internal error", {}});
    }
  }

  // The owners whose handlers this thread is inside: release() from one of
  // them cannot wait for itself.
  static std::vector<const void*>& ownersOnThisThread() {
    thread_local std::vector<const void*> owners;
    return owners;
  }

  // One handler call under way, counted in `running`.
  struct Running {
    Running(Impl& impl, const void* owner) : impl(impl), owner(owner) { ownersOnThisThread().push_back(owner); }
    ~Running() {
      ownersOnThisThread().pop_back();
      {
        std::lock_guard lock(impl.mutex);
        if (--impl.running[owner] == 0) impl.running.erase(owner);
      }
      impl.runningChanged.notify_all();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    Impl& impl;
    const void* owner;
  };

  std::unique_ptr<httplib::Server> makeServer() {
    auto s = std::make_unique<httplib::Server>();
    const std::size_t threads = std::max<std::size_t>(1, options.threads);
    s->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // One exchange per connection: nothing idles in a keep-alive wait when
    // the server stops, and an unread body never meets a next request.
    s->set_keep_alive_max_count(1);
    s->set_payload_max_length(options.maxBodyBytes);
    const std::string any = ".*";
    auto plain = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res, nullptr); };
    auto withBody = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
      serve(req, res, &reader);
    };
    s->Get(any, plain);
    s->Options(any, plain);
    s->Post(any, httplib::Server::HandlerWithContentReader(withBody));
    s->Put(any, httplib::Server::HandlerWithContentReader(withBody));
    s->Patch(any, httplib::Server::HandlerWithContentReader(withBody));
    s->Delete(any, httplib::Server::HandlerWithContentReader(withBody));
    return s;
  }
};

HttpServer::HttpServer() : HttpServer(Options{}) {}

HttpServer::HttpServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

HttpServer::~HttpServer() { stop(); }

void HttpServer::handle(std::string method, std::string path, Handler handler, const void* owner) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[std::move(path)][std::move(method)] = {std::move(handler), owner};
}

void HttpServer::handlePrefix(std::string method, std::string prefix, Handler handler, const void* owner) {
  std::lock_guard lock(impl_->mutex);
  impl_->prefixRoutes[std::move(prefix)][std::move(method)] = {std::move(handler), owner};
}

void HttpServer::release(const void* owner) {
  if (!owner) return;
  std::unique_lock lock(impl_->mutex);
  for (auto* table : {&impl_->routes, &impl_->prefixRoutes}) {
    for (auto it = table->begin(); it != table->end();) {
      std::erase_if(it->second, [owner](const auto& entry) { return entry.second.owner == owner; });
      it = it->second.empty() ? table->erase(it) : std::next(it);
    }
  }
  const auto& mine = Impl::ownersOnThisThread();
  const std::size_t own = static_cast<std::size_t>(std::count(mine.begin(), mine.end(), owner));
  impl_->runningChanged.wait(lock, [&] {
    const auto it = impl_->running.find(owner);
    return (it == impl_->running.end() ? 0 : it->second) <= own;
  });
}

bool HttpServer::start(std::string* error) {
  auto fail = [&](std::string why) {
    LOG_ERROR("devbroker http: {}", why);
    if (error) *error = std::move(why);
    stop();
    return false;
  };
  if (impl_->thread.joinable()) return fail("already started");
  asio::error_code ec;
  const auto address = asio::ip::make_address(impl_->options.host, ec);
  if (ec || !address.is_loopback()) return fail("host " + impl_->options.host + " is not a loopback address");

  impl_->server = impl_->makeServer();
  int bound = -1;
  if (impl_->options.port == 0) {
    bound = impl_->server->bind_to_any_port(impl_->options.host);
  } else if (impl_->server->bind_to_port(impl_->options.host, impl_->options.port)) {
    bound = impl_->options.port;
  }
  if (bound <= 0) {
    return fail("cannot listen on " + impl_->options.host + ":" + std::to_string(impl_->options.port) + " (http)");
  }
  impl_->port = static_cast<uint16_t>(bound);
  auto listening = std::make_shared<std::atomic<bool>>(false);
  httplib::Server* server = impl_->server.get();
  impl_->thread = std::thread([server, listening] {
    server->listen_after_bind();
    listening->store(true);  // also when listening ended at once
  });
  // stop() only takes effect once the server runs; the bound socket already
  // queues connections meanwhile.
  while (!server->is_running() && !listening->load()) std::this_thread::yield();
  return true;
}

void HttpServer::stop() {
  if (impl_->thread.joinable()) {
    impl_->server->stop();
    impl_->thread.join();
  }
  impl_->server.reset();
  impl_->port = 0;
}

const std::string& HttpServer::host() const { return impl_->options.host; }

uint16_t HttpServer::port() const { return impl_->port.load(); }

std::string HttpServer::url(std::string_view pathAndQuery) const {
  return "http://" + impl_->options.host + ":" + std::to_string(port()) + std::string(pathAndQuery);
}

std::size_t HttpServer::maxBodyBytes() const { return impl_->options.maxBodyBytes; }

std::vector<HttpRequest> HttpServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return {impl_->received.begin(), impl_->received.end()};
}

std::size_t HttpServer::receivedCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->receivedCount;
}

void HttpServer::clearReceived() {
  std::lock_guard lock(impl_->mutex);
  impl_->received.clear();
  impl_->receivedBytes = 0;
  impl_->receivedCount = 0;
}

bool HttpServer::waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->receivedChanged.wait_for(lock, timeout, [&] { return impl_->receivedCount >= count; });
}

}  // namespace devbroker

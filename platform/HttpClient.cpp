/*
 * Checks HTTP requests, runs them through libcurl and sorts the outcome into a Result.
 * HttpClientTransfer validates and configures one request in its constructor, collects the body in
 * writeBody() and reports in finish(); perform() drives these steps on the calling thread. start()
 * hands the request to one shared worker instead, created on first use and refused after
 * shutdown(). A Call's mutex decides between cancel() and complete(), so the completion runs at
 * most once.
 */
#include "platform/HttpClient.h"

#include "platform/HttpClientTransfer.h"
#include "platform/HttpClientWorker.h"
#include "platform/Log.h"
#include "platform/TaskQueue.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace platform {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal would otherwise read past a shorter `b`. The casts
  // matter: tolower is undefined for a negative char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool hasHttpScheme(const std::string& url) {
  auto startsWith = [&](std::string_view prefix) {
    return url.size() >= prefix.size() && equalsIgnoringCase(std::string_view(url).substr(0, prefix.size()), prefix);
  };
  return startsWith("http://") || startsWith("https://");
}

// No spaces or control characters: they would change what the request line says.
bool isPlainUrl(const std::string& url) {
  return std::none_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so unescaped UTF-8 is not refused here.
    return u <= 0x20 || u == 0x7f;
  });
}

// The characters HTTP allows in a header name; a colon, a space or a line break is not among them.
bool isTokenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A header value that cannot end its line early or smuggle a second header.
bool isSafeHeaderValue(std::string_view value) {
  // The length is given because the literal contains a NUL, which would otherwise end the set
  // after two characters.
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// At least 1, because libcurl reads 0 as "no limit" for the whole transfer and as its own default
// for connecting.
long toMillis(std::chrono::milliseconds ms) { return std::max<long>(1, static_cast<long>(ms.count())); }

}  // namespace

// ---- HttpClientTransfer ----

void HttpClientTransfer::initialiseCurl() {
  static std::once_flag once;
  // libcurl's global set-up has to come before the first handle; threads that arrive together wait
  // here until it is done.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

// Why a request may not go out, before any network work; empty when it may.
std::optional<HttpClient::Result> refusalOf(const HttpClient::Request& request) {
  using Failure = HttpClient::Failure;
  auto refused = [](Failure failure, std::string why) {
    HttpClient::Result result;
    result.failure = failure;
    result.error = std::move(why);
    return std::optional<HttpClient::Result>(std::move(result));
  };
  // The checks stop at the first failure, so the result names one reason even when several apply.
  if (!hasHttpScheme(request.url) || !isPlainUrl(request.url)) return refused(Failure::kInvalidUrl, "not an http URL");
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), isTokenChar) || !isSafeHeaderValue(value)) {
      return refused(Failure::kInvalidRequest, "malformed header");
    }
    // The body decides these; a second copy would contradict it.
    for (const char* owned : {"Content-Type", "Content-Length", "Transfer-Encoding"}) {
      // Compared without case, so "content-length" is refused as well.
      if (equalsIgnoringCase(name, owned)) return refused(Failure::kInvalidRequest, std::string(owned) + " is set from the body");
    }
  }
  if (!isSafeHeaderValue(request.contentType)) return refused(Failure::kInvalidRequest, "malformed content type");
  if (request.method != HttpClient::Method::kPost && (!request.body.empty() || !request.contentType.empty())) {
    return refused(Failure::kInvalidRequest, "a GET carries no body");
  }
  return std::nullopt;
}

}  // namespace

// Either refusal_ is set or the handle is ready to run, so callers check refusal() before using
// handle(). The handle keeps the addresses of this object and its error buffer, so the transfer
// must stay where it is while it runs.
HttpClientTransfer::HttpClientTransfer(const HttpClient::Request& request, const HttpClient::Options& options)
    : maxBytes_(options.maxBytes), refusal_(refusalOf(request)) {
  if (refusal_) return;
  const bool post = request.method == HttpClient::Method::kPost;

  initialiseCurl();
  curl_ = curl_easy_init();
  if (!curl_) {
    refuse(HttpClient::Failure::kNetwork, "curl_easy_init failed");
    return;
  }

  bool expectGiven = false;
  auto addHeader = [this](const std::string& line) {
    // A failed append returns null and leaves the old list intact; keeping the old pointer lets
    // the destructor still free it.
    if (curl_slist* grown = curl_slist_append(headers_, line.c_str())) headers_ = grown;
  };
  for (const auto& [name, value] : request.headers) {
    // "Name;" is libcurl's way of sending a header with an empty value.
    addHeader(value.empty() ? name + ";" : name + ": " + value);
    expectGiven = expectGiven || equalsIgnoringCase(name, "Expect");
  }
  if (post) {
    // Without a type of the caller's, none: libcurl would claim a form.
    addHeader(request.contentType.empty() ? "Content-Type:" : "Content-Type: " + request.contentType);
    // No 100-continue round trip unless asked for.
    if (!expectGiven) addHeader("Expect:");
  }

  CURL* h = curl_;
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
  // libcurl takes -1 as unlimited, so negative values become 0.
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, std::max(0L, options.maxRedirects));
  if (post) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // The size must be set before the body: COPYPOSTFIELDS copies at once and would otherwise stop
    // at the first NUL. After the copy the request need not outlive the constructor.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, request.body.data());
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  // libcurl does not copy this list, so it is freed only after the handle.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_);
  // Worker threads: no signals for time-outs.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, toMillis(options.timeout));
  // Connecting never gets longer than the whole request: 10 s to connect with a 3 s timeout
  // becomes 3 s.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, toMillis(std::min(options.connectTimeout, options.timeout)));
  // Stops an answer whose announced length is too large; writeBody() counts what really arrives,
  // for answers that announce none.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpClientTransfer::writeBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
}

HttpClientTransfer::~HttpClientTransfer() {
  if (curl_) curl_easy_cleanup(curl_);
  curl_slist_free_all(headers_);
}

void HttpClientTransfer::refuse(HttpClient::Failure failure, std::string why) {
  HttpClient::Result result;
  result.failure = failure;
  result.error = std::move(why);
  refusal_ = std::move(result);
}

std::size_t HttpClientTransfer::writeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* self = static_cast<HttpClientTransfer*>(user);
  const std::size_t bytes = size * count;
  // body_ never exceeds maxBytes_, so the subtraction cannot wrap, as adding the sizes might. With
  // a limit of 100 and 90 stored, 10 more bytes fit and 11 abort.
  if (bytes > self->maxBytes_ - self->body_.size()) {
    self->overflowed_ = true;
    return 0;  // aborts the transfer
  }
  self->body_.append(data, bytes);
  return bytes;
}

// Call once, after the transfer has ended, since it moves the body out. An HTTP error status such
// as 404 is no failure here: it arrives with CURLE_OK, its status and its body. On failure the
// partial body is left out of the result.
HttpClient::Result HttpClientTransfer::finish(CURLcode code) {
  using Failure = HttpClient::Failure;
  HttpClient::Result result;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &result.status);
  if (code == CURLE_OK) {
    result.body = std::move(body_);
    return result;
  }
  result.error = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code);
  // Tested first: the abort from writeBody() reaches us as a write error, which would otherwise
  // count as a network failure.
  if (overflowed_ || code == CURLE_FILESIZE_EXCEEDED) {
    result.failure = Failure::kTooLarge;
    result.error = "answer larger than " + std::to_string(maxBytes_) + " bytes";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    result.failure = Failure::kTimeout;
  } else if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
    result.failure = Failure::kInvalidUrl;
  } else {
    result.failure = Failure::kNetwork;
  }
  LOG_VERBOSE("http request failed ({}): {}", static_cast<int>(code), result.error);
  return result;
}

// ---- synchronous requests ----

HttpClient::Result HttpClient::perform(const Request& request, const Options& options) {
  HttpClientTransfer transfer(request, options);
  // A refused transfer may have no handle, so it must not reach curl_easy_perform.
  if (transfer.refusal()) return *transfer.refusal();
  return transfer.finish(curl_easy_perform(transfer.handle()));
}

HttpClient::Result HttpClient::get(const std::string& url, const Options& options) {
  Request request;
  request.url = url;
  return perform(request, options);
}

HttpClient::Result HttpClient::post(const std::string& url, std::string contentType, std::string body,
                                    const Options& options) {
  Request request;
  request.method = Method::kPost;
  request.url = url;
  request.contentType = std::move(contentType);
  request.body = std::move(body);
  return perform(request, options);
}

// ---- asynchronous requests ----

HttpClient::Call::Call(Request request, Options options, std::shared_ptr<TaskQueue> queue, Completion completion)
    : request_(std::move(request)),
      options_(options),
      queue_(std::move(queue)),
      completion_(std::move(completion)) {}

void HttpClient::Call::cancel() {
  // Declared outside the lock so that the completion, with whatever it captured, is destroyed
  // after the mutex is released; that destruction may run code that uses this call again.
  Completion dropped;
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    // Only the first cancel does anything. One that comes after complete() has taken the
    // completion does not stop it from running.
    if (cancelled_.exchange(true)) return;
    dropped = std::move(completion_);
    wake = wakeWorker_;
  }
  if (wake) wake();
}

void HttpClient::Call::complete(const Result& result) {
  Completion completion;
  {
    std::lock_guard lock(mutex_);
    // Decided here, on the completion queue, so a cancel made on this queue
    // before this task ran always wins.
    if (cancelled_.load()) return;
    completion = std::move(completion_);
  }
  // Called without the lock, so the completion may itself call cancel() without deadlock.
  if (completion) completion(result);
}

namespace {

// The mutex guards both fields. Once shutDown is true it stays so, and no worker is created any
// more.
struct SharedWorker {
  std::mutex mutex;
  HttpClientWorker* worker = nullptr;  // never destroyed: stopped by shutdown()
  bool shutDown = false;
};

SharedWorker& sharedWorker() {
  // Never destroyed: requests may start or end while statics go away.
  static SharedWorker* shared = new SharedWorker;
  return *shared;
}

}  // namespace

HttpClientWorker* HttpClientWorker::shared() {
  auto& shared = sharedWorker();
  std::lock_guard lock(shared.mutex);
  if (shared.shutDown) return nullptr;
  if (!shared.worker) shared.worker = new HttpClientWorker;
  return shared.worker;
}

std::shared_ptr<HttpClient::Call> HttpClient::start(Request request, const Options& options,
                                                    std::shared_ptr<TaskQueue> queue, Completion completion) {
  if (HttpClientWorker* worker = HttpClientWorker::shared()) {
    return worker->start(std::move(request), options, std::move(queue), std::move(completion));
  }
  LOG_WARN("http request after shutdown dropped");
  // The caller still gets a valid call, already cancelled and without a completion, so it need not
  // handle null.
  std::shared_ptr<Call> call(new Call(std::move(request), options, std::move(queue), nullptr));
  call->cancel();
  return call;
}

void HttpClient::shutdown() {
  HttpClientWorker* worker = nullptr;
  {
    auto& shared = sharedWorker();
    std::lock_guard lock(shared.mutex);
    shared.shutDown = true;
    worker = shared.worker;
  }
  // Stopped outside the lock, so a concurrent start() is not held up meanwhile. A thread that
  // fetched the worker just before still has a valid pointer, as the worker is never deleted.
  if (worker) worker->stop();
}

}  // namespace platform

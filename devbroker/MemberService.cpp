/*
 * Answers the member routes of the broker's HTTP server and turns registrations into accounts that
 * can log in. Each route's requests pass through one function that waits out the configured delay,
 * uses up a queued fault if there is one, and otherwise dispatches by path. A registration starts
 * pending in registrations_, and the code in its link later moves it into the account book. Tests
 * and handlers share the queues, notices, registrations and feedback under mutex_, while sleeping
 * and mail delivery happen outside it. The account book has to be set before the state store is
 * loaded, because loading puts the activated accounts back into the book.
 */
#include "devbroker/MemberService.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <random>
#include <regex>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include "devbroker/HtmlText.h"
#include "platform/Log.h"

namespace devbroker {

namespace {

using Json = nlohmann::json;

HttpReply memberJson(const Json& body) { return {200, "application/json", body.dump(), {}}; }

// A refusal still travels with HTTP status 200; the client tells it from success by a nonzero
// "result".
HttpReply memberRefusal(int result, const std::string& message) {
  return memberJson(Json{{"result", result}, {"ret_msg", message}});
}

// Reads the whole text as a decimal or gives nothing: "12x", "+5", " 7" and values beyond int64_t
// all fail, while "-5" is read as a negative number.
std::optional<int64_t> memberNumber(const std::string* text) {
  if (!text || text->empty()) return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// Upper-case digits are refused, so a digest has just one accepted spelling.
bool isMd5Hex(const std::string& text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// 128 random bits as hex: the link of an activation mail.
std::string memberActivationCode() {
  std::array<uint8_t, 16> bytes{};
  // RAND_bytes reports success with exactly 1. On any other result each byte is filled from
  // std::random_device instead, so a code is always produced.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<uint8_t>(device());
  }
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    // High half first: byte 0x4f becomes "4f", and 16 bytes give 32 characters.
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

// UTF-8 characters, counted loosely (continuation bytes skipped).
std::size_t memberCharacters(const std::string& text) {
  // Continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80. A Chinese
  // character of three bytes counts as one, by its lead byte.
  return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

}  // namespace

// Delegates so that both constructors share one route registration, then adds the server's own
// book.
MemberService::MemberService(DevBrokerServer& server) : MemberService(server.http()) { book_ = &server.accountBook(); }

MemberService::MemberService(HttpServer& http) : http_(http) {
  // One handler body serves all four paths. Each closure keeps its own copy of the path, which
  // answer() uses to dispatch and to find queued faults; passing `this` as the owner lets the
  // destructor release all of them together.
  for (const char* path : {kRegisterPath, kNoticePath, kFeedbackPath, kActivatePath}) {
    http.handle(
        "GET", path, [this, path = std::string(path)](const HttpRequest& request) { return answer(path, request); },
        this);
  }
}

// Has to come before the members go, since the handlers use mutex_ and the containers through
// `this`.
MemberService::~MemberService() { http_.release(this); }

void MemberService::setAccountBook(AccountBook* book) {
  std::lock_guard lock(mutex_);
  book_ = book;
}

void MemberService::setMailSink(MailSink sink) {
  std::lock_guard lock(mutex_);
  mailSink_ = std::move(sink);
}

std::optional<std::string> MemberService::activationLink(const std::string& email) const {
  std::lock_guard lock(mutex_);
  // Finds pending and activated registrations alike, and builds the link the same way
  // registerAccount does.
  for (const auto& r : registrations_)
    if (r.email == email) return http_.url(std::string(kActivatePath) + "?code=" + r.activationCode);
  return std::nullopt;
}

void MemberService::useStateStore(BrokerStateStore* store) {
  if (!store) return;
  std::lock_guard lock(mutex_);
  store_ = store;
  // Everything runs under one lock, and the book is called while it is held.
  for (const auto& [userID, text] : store->records(kStateKind)) {
    // Text that does not parse gives a discarded value instead of an exception. It is not an
    // object, so each field below reads as empty and the record is left out by the check further
    // down.
    const auto doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    auto field = [&doc](const char* key) {
      const auto f = doc.is_object() ? doc.find(key) : doc.end();
      return doc.is_object() && f != doc.end() && f->is_string() ? f->get<std::string>() : std::string();
    };
    Registration r;
    r.userID = userID;
    r.email = field("email");
    r.nick = field("nick");
    r.passwordDigest = field("psw");
    r.device = field("mkey");
    r.tokenType = field("token_type");
    r.openID = field("openid");
    r.activationCode = field("code");
    if (doc.is_object())
      if (const auto f = doc.find("activated"); f != doc.end() && f->is_boolean()) r.activated = f->get<bool>();
    // Only what login and activation need is required; device, tokenType and openID may be empty.
    if (r.email.empty() || r.nick.empty() || !isMd5Hex(r.passwordDigest) || r.activationCode.empty()) {
      LOG_WARN("devbroker: the registration record of user {} does not read; left out", userID);
      continue;
    }
    // With no book set, an activated record is still kept in registrations_ but no account is
    // added. A refusal by the book is logged and the registration kept too, so its name and e-mail
    // stay taken.
    if (r.activated && book_) {
      auto [account, profile] = accountOf(r);
      std::string why;
      if (!book_->add(std::move(account), std::move(profile), &why))
        LOG_WARN("devbroker: the account of {} is not taken back: {}", r.email, why);
    }
    registrations_.push_back(std::move(r));
  }
}

// The caller holds mutex_. A registration is saved when it is made and again when it is activated,
// both times under the same kind and user ID.
void MemberService::saveLocked(const Registration& r) {
  if (!store_) return;
  // The access token stays out: nothing needs it once the identity is linked.
  const Json record{
      {"email", r.email},          {"nick", r.nick},     {"psw", r.passwordDigest},  {"mkey", r.device},
      {"token_type", r.tokenType}, {"openid", r.openID}, {"code", r.activationCode}, {"activated", r.activated}};
  store_->save(kStateKind, r.userID, record.dump());
}

// Maps a registration to a book entry without changing it. The nick is the login name and the
// e-mail a second one, which is why registration checks each against both. User 890001 gets the
// sub-accounts "890001-HK" in HKD and "890001-US" in USD.
std::pair<BrokerAccount, AccountProfile> MemberService::accountOf(const Registration& r) {
  BrokerAccount account;
  account.loginName = r.nick;
  account.otherNames = {r.email};
  account.passwordDigest = r.passwordDigest;
  account.userID = r.userID;
  const std::string id = std::to_string(r.userID);
  account.accounts = {SubAccount{"HK", id + "-HK", "HKD"}, SubAccount{"US", id + "-US", "USD"}};
  AccountProfile profile;
  profile.nickName = r.nick;
  profile.name = r.nick;
  profile.identifier = id;
  profile.tradePasswordToSet = true;
  return {std::move(account), std::move(profile)};
}

void MemberService::failNext(const std::string& path, Fault fault, int count) {
  std::lock_guard lock(mutex_);
  // Faults queue up per path behind those already waiting; a count of zero or less adds none.
  auto& queue = faults_[path];
  for (int i = 0; i < count; ++i) queue.push_back(fault);
}

void MemberService::setReplyDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  // Out-of-range values are clamped, not refused: -5 ms becomes 0 and 9000 ms becomes 5000 ms.
  delay_ = std::clamp(delay, std::chrono::milliseconds(0), kMaxDelay);
}

void MemberService::setNotices(int64_t userID, std::vector<std::string> jsonNotices) {
  std::lock_guard lock(mutex_);
  // Replaces the user's whole list. The texts are parsed only when a request reads them, and any
  // that is not a JSON object is then skipped.
  notices_[userID] = std::move(jsonNotices);
}

std::vector<MemberService::Registration> MemberService::registrations() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

std::optional<std::string> MemberService::linkedEmail(const std::string& tokenType, const std::string& openID) const {
  std::lock_guard lock(mutex_);
  // The openID test matters because registrations without an identity hold empty strings, which an
  // empty query would otherwise match. Registrations not yet activated count as linked too.
  for (const auto& r : registrations_)
    if (!openID.empty() && r.tokenType == tokenType && r.openID == openID) return r.email;
  return std::nullopt;
}

std::vector<MemberService::Feedback> MemberService::feedback() const {
  std::lock_guard lock(mutex_);
  return feedback_;
}

std::vector<std::string> MemberService::syntheticNotices(int64_t userID) {
  // Three notices a day apart, ending on a fixed day; one in two lines.
  const int64_t newest = 1796000000;
  std::vector<std::string> out;
  for (int i = 0; i < 3; ++i) {
    // Each user gets a separate run of ids: 890001 gives 90001 * 10, so 900010 to 900012. The text
    // number counts down from 3 while the dates go back, so the highest number is on the newest
    // notice.
    Json notice{{"id", userID % 100000 * 10 + i},
                {"created", newest - int64_t(i) * 86400},
                {"content", i == 1 ? std::string("您的港股账户已开通<br>请设置交易密码后开始交易")
                                   : "系统通知 " + std::to_string(3 - i) + "：欢迎使用岚衡证券"}};
    out.push_back(notice.dump());
  }
  return out;
}

// Takes the oldest fault off the path's queue and builds its reply; nothing returned means the
// request is handled normally.
std::optional<HttpReply> MemberService::takeFault(const std::string& path) {
  Fault fault;
  {
    std::lock_guard lock(mutex_);
    auto it = faults_.find(path);
    if (it == faults_.end() || it->second.empty()) return std::nullopt;
    fault = it->second.front();
    it->second.erase(it->second.begin());
  }
  switch (fault.kind) {
    // A kNone fault uses up its place in the queue yet lets the request through, so a test can let
    // two requests pass and fail the third.
    case Fault::Kind::kNone: return std::nullopt;
    case Fault::Kind::kResult:
      return fault.message.empty() ? memberJson(Json{{"result", fault.result}}) : memberRefusal(fault.result, fault.message);
    case Fault::Kind::kServerError: return HttpReply{503, "text/plain", "", {}};
    case Fault::Kind::kNotJson: return HttpReply{200, "text/html", "<html>busy</html>", {}};
    case Fault::Kind::kNoResult: return memberJson(Json::object());
    // The text is sent as given, without parsing, so it need not be valid JSON.
    case Fault::Kind::kBody: return HttpReply{200, "application/json", fault.message, {}};
  }
  return std::nullopt;
}

HttpReply MemberService::answer(const std::string& path, const HttpRequest& request) {
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(mutex_);
    delay = delay_;
  }
  // Sleeps on a copy of the delay with the mutex free, so other requests and the setters are not
  // held up. Faulty replies are delayed as well, since the fault is taken afterwards.
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  if (auto fault = takeFault(path)) return *fault;
  if (path == kRegisterPath) return registerAccount(request);
  if (path == kNoticePath) return notices(request);
  if (path == kActivatePath) return activate(request);
  // Feedback is the fallthrough: a new route needs its own test above as well as an entry in the
  // constructor's list.
  return postFeedback(request);
}

// Validates the fields without the lock, then checks uniqueness, assigns the ID and stores the
// registration under a single lock, so two simultaneous requests cannot both take a name.
HttpReply MemberService::registerAccount(const HttpRequest& request) {
  static const std::regex emailRule("^[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}$");
  Registration r;
  auto field = [&](const char* key) {
    const std::string* value = request.param(key);
    return value ? *value : std::string();
  };
  r.email = field("email");
  r.nick = field("nick");
  r.passwordDigest = field("psw");
  r.device = field("mkey");
  r.tokenType = field("token_type");
  r.openID = field("openid");
  r.accessToken = field("access_token");
  if (!std::regex_match(r.email, emailRule)) return memberRefusal(kBadField, "邮箱格式不正确");
  const std::size_t nickLength = memberCharacters(r.nick);
  if (nickLength < 1 || nickLength > 24) return memberRefusal(kBadField, "用户名长度应为1-24个字符");
  if (!isMd5Hex(r.passwordDigest)) return memberRefusal(kBadField, "密码格式不正确");
  if (r.device.empty()) return memberRefusal(kBadField, "缺少设备标识");
  // An empty token_type means no linked identity and is accepted.
  if (!r.tokenType.empty() && r.tokenType != "qq" && r.tokenType != "sina")
    return memberRefusal(kBadField, "不支持的第三方平台");
  MailSink sink;
  std::string link;
  {
    std::lock_guard lock(mutex_);
    for (const auto& known : registrations_) {
      if (known.email == r.email) return memberRefusal(kEmailTaken, "该邮箱已被注册");
      // Names and e-mails are compared crosswise because either one signs in: a nick equal to
      // another user's e-mail would make a login ambiguous.
      if (known.nick == r.nick || known.email == r.nick || known.nick == r.email)
        return memberRefusal(kNameTaken, "该用户名已被注册");
    }
    // The book is asked as well, since it can hold accounts that never registered here, and
    // registrations_ holds pending ones the book does not have yet.
    if (book_ && book_->find(r.email)) return memberRefusal(kEmailTaken, "该邮箱已被注册");
    if (book_ && book_->find(r.nick)) return memberRefusal(kNameTaken, "该用户名已被注册");
    uint64_t next = book_ ? book_->nextUserID(kFirstMemberID) : kFirstMemberID;
    // Pending registrations already own their IDs though the book does not know them. If the book
    // offers 890001 while 890001 and 890002 are pending, the new one gets 890003.
    for (const auto& known : registrations_) next = std::max(next, known.userID + 1);
    r.userID = next;
    r.activationCode = memberActivationCode();
    link = http_.url(std::string(kActivatePath) + "?code=" + r.activationCode);
    saveLocked(r);
    sink = mailSink_;
    registrations_.push_back(r);
  }
  // Called after the lock is released, so a sink may call back into this service, for example
  // activationLink().
  if (sink) sink(r.email, link);
  return memberJson(Json{{"result", 0}});
}

HttpReply MemberService::activate(const HttpRequest& request) {
  const std::string* code = request.param("code");
  // Escapes title and text itself, so callers pass plain text, including the nick and e-mail a
  // user chose.
  auto page = [](int status, const std::string& title, const std::string& text) {
    const std::string body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + escapeHtml(title) +
                             "</title></head><body><h1>" + escapeHtml(title) + "</h1><p>" + escapeHtml(text) +
                             "</p></body></html>";
    return HttpReply{status, "text/html; charset=utf-8", body, {}};
  };
  std::lock_guard lock(mutex_);
  auto it = std::find_if(registrations_.begin(), registrations_.end(),
                         [&](const Registration& r) { return code && !code->empty() && r.activationCode == *code; });
  if (it == registrations_.end()) return page(404, "激活链接无效", "请检查邮件中的链接是否完整。");
  const std::string signIn = "请用用户名 " + it->nick + " 或邮箱 " + it->email + " 及注册时的密码登录。";
  // Opening the link a second time shows the same success page and adds no second account.
  if (it->activated) return page(200, "帐号已激活", signIn);
  if (!book_) return page(503, "暂时无法激活", "请稍后再试。");
  auto [account, profile] = accountOf(*it);
  std::string why;
  // The registration becomes activated only once the book has accepted the account. After a
  // refusal it stays pending, and the same link can be tried again.
  if (!book_->add(std::move(account), std::move(profile), &why)) {
    LOG_WARN("devbroker: the registration of {} cannot be activated: {}", it->email, why);
    return page(409, "无法激活", "该用户名或邮箱已被使用。");
  }
  it->activated = true;
  saveLocked(*it);
  return page(200, "帐号已激活", signIn);
}

HttpReply MemberService::notices(const HttpRequest& request) {
  const auto userID = memberNumber(request.param("user_id"));
  const std::string* key = request.param("web_session_key");
  if (!userID || *userID == 0 || !key || key->empty()) return memberRefusal(kNotLoggedIn, "请先登录");
  // A missing or unreadable timeline counts as 0, which lets through every notice with a positive
  // time.
  const int64_t timeline = memberNumber(request.param("timeline")).value_or(0);
  std::vector<std::string> all;
  {
    std::lock_guard lock(mutex_);
    auto it = notices_.find(*userID);
    // The generated list is stored on first sight, so later requests read the same entry until
    // setNotices replaces it.
    if (it == notices_.end()) it = notices_.emplace(*userID, syntheticNotices(*userID)).first;
    all = it->second;
  }
  Json list = Json::array();
  for (const auto& text : all) {
    auto notice = Json::parse(text, nullptr, false);
    if (!notice.is_object()) continue;
    int64_t created = 0;
    if (notice["created"].is_number_integer()) created = notice["created"].get<int64_t>();
    // "created" may be an integer or a decimal string; anything else counts as 0.
    if (notice["created"].is_string()) {
      const std::string s = notice["created"].get<std::string>();
      created = memberNumber(&s).value_or(0);
    }
    // Strictly newer: with the synthetic notices and a timeline of 1795913600, the time of the
    // second one, only the newest is sent. Stored order is kept, not sorted.
    if (created > timeline) list.push_back(std::move(notice));
  }
  return memberJson(Json{{"result", 0}, {"notice_list", std::move(list)}});
}

HttpReply MemberService::postFeedback(const HttpRequest& request) {
  const auto userID = memberNumber(request.param("user_id"));
  const std::string* key = request.param("web_session_key");
  if (!userID || *userID == 0 || !key || key->empty()) return memberRefusal(kNotLoggedIn, "请先登录");
  Feedback f;
  f.userID = *userID;
  // Title and content are optional; a missing one is stored as an empty string.
  if (const std::string* title = request.param("title")) f.title = *title;
  if (const std::string* content = request.param("content")) f.content = *content;
  std::lock_guard lock(mutex_);
  feedback_.push_back(std::move(f));
  return memberJson(Json{{"result", 0}});
}

}  // namespace devbroker

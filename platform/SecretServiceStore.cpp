// The keychain over libsecret. Every call opens its own service proxy on the
// session bus, and asks only for what needs no prompt: no unlocking, no new
// collection. Locked items read as absent.

#include "platform/SecretServiceStore.h"

#include <libsecret/secret.h>

#include <cstring>

#include "platform/Log.h"

namespace platform {

namespace {

// The service and account attributes identify an entry. SECRET_SCHEMA_DONT_MATCH_NAME makes
// searches compare the attributes without the schema name, and the null entry ends the attribute
// list.
const SecretSchema* passwordSchema() {
  static const SecretSchema schema = {
      "cn.quelmo.Password",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Owns the GError that a call fills in and frees it at the end of the scope. GLib wants the
// pointer null on entry, so a holder can serve a second call only if the first set no error, as in
// setPassword().
struct GErrorHolder {
  GError* error = nullptr;
  ~GErrorHolder() {
    if (error) g_error_free(error);
  }
  // The fallback also covers a call that returned null without setting an error, such as a lookup
  // of an alias that has no collection.
  std::string text(const char* fallback) const { return error && error->message ? error->message : fallback; }
};

// Owns one GObject reference and drops it at the end of the scope. Copying is deleted because two
// holders would release the same reference twice.
template <class T>
struct GObjectRef {
  T* object = nullptr;
  explicit GObjectRef(T* o = nullptr) : object(o) {}
  ~GObjectRef() {
    if (object) g_object_unref(object);
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  explicit operator bool() const { return object != nullptr; }
};

// The table borrows its strings: g_hash_table_new() installs no destroy functions. The service and
// account passed in must therefore outlive this object, as the callers' parameters do.
struct Attributes {
  GHashTable* table;
  Attributes(const std::string& service, const std::string& account)
      : table(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  }
  ~Attributes() { g_hash_table_unref(table); }
};

// Frees the list nodes and releases the reference held on each item. A null list is GLib's empty
// list.
struct ItemList {
  GList* items = nullptr;
  ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// cancel() may come from another thread while a keychain call blocks. A cancelled object stays
// cancelled, so later calls given the same one fail too.
class GCancellation final : public KeychainStore::Cancellation {
 public:
  GCancellation() : cancellable_(g_cancellable_new()) {}
  ~GCancellation() override { g_object_unref(cancellable_); }
  void cancel() override { g_cancellable_cancel(cancellable_); }
  GCancellable* get() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
};

// A null pointer or another store's cancellation gives null, and the call then simply cannot be
// cancelled.
GCancellable* cancellableOf(KeychainStore::Cancellation* c) {
  auto* g = dynamic_cast<GCancellation*>(c);
  return g ? g->get() : nullptr;
}

}  // namespace

// Holds the proxy for the length of one keychain call and releases it on each return path.
struct SecretServiceStore::Connection {
  GObjectRef<SecretService> service;
};

SecretServiceStore::SecretServiceStore(Options options) : options_(std::move(options)) {}
SecretServiceStore::~SecretServiceStore() = default;

std::shared_ptr<KeychainStore::Cancellation> SecretServiceStore::makeCancellation() {
  return std::make_shared<GCancellation>();
}

// Blocks until the proxy exists and its session is open. Returns null on failure or cancellation,
// with the reason in `error` unless that is null.
std::unique_ptr<SecretServiceStore::Connection> SecretServiceStore::connect(GCancellable* cancellable,
                                                                             std::string* error) const {
  GErrorHolder e;
  auto c = std::make_unique<Connection>();
  // A proxy of our own rather than the shared one of secret_service_get, so
  // a keyring that went away and came back is found again.
  c->service.object =
      secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, &e.error);
  if (!c->service) {
    if (error) *error = e.text("no secret service");
    return nullptr;
  }
  return c;
}

// Returns the secret of the first usable match. Nothing comes back both when no entry exists and
// when the service or the search fails; only the log tells these apart.
std::optional<std::string> SecretServiceStore::password(const std::string& service, const std::string& account,
                                                        Cancellation* cancellation) {
  GCancellable* cancellable = cancellableOf(cancellation);
  std::string error;
  auto c = connect(cancellable, &error);
  if (!c) {
    LOG_WARN("keychain unavailable: {}", error);
    return std::nullopt;
  }
  GErrorHolder e;
  Attributes attributes(service, account);
  ItemList list;
  // No SECRET_SEARCH_UNLOCK: unlocking may prompt. Secrets load only for
  // unlocked items, so a locked one reads as absent.
  list.items = secret_service_search_sync(c->service.object, passwordSchema(), attributes.table,
                                          SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                          cancellable, &e.error);
  if (e.error) {
    LOG_WARN("keychain search failed: {}", e.text("unknown error"));
    return std::nullopt;
  }
  // SECRET_SEARCH_ALL returns more than the first match, so a locked item can be passed over for
  // an unlocked one with the same attributes.
  for (GList* l = list.items; l; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    if (secret_item_get_locked(item)) continue;
    // This returns a reference of our own, to be released below. The bytes belong to the value, so
    // they are copied into `out` before that.
    SecretValue* value = secret_item_get_secret(item);
    if (!value) continue;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::optional<std::string> out;
    // Built with the length, so a secret containing NUL bytes is not cut short.
    if (bytes) out.emplace(bytes, length);
    secret_value_unref(value);
    if (out) return out;
  }
  return std::nullopt;
}

// Writes to the collection behind the configured alias, and returns false rather than prompt when
// that is absent or locked.
bool SecretServiceStore::setPassword(const std::string& service, const std::string& account,
                                     const std::string& password, Cancellation* cancellation, std::string* error) {
  GCancellable* cancellable = cancellableOf(cancellation);
  auto c = connect(cancellable, error);
  if (!c) return false;
  GErrorHolder e;
  GObjectRef<SecretCollection> collection(secret_collection_for_alias_sync(
      c->service.object, options_.collectionAlias.c_str(), SECRET_COLLECTION_NONE, cancellable, &e.error));
  if (!collection) {
    // Making a keyring would prompt for its password.
    if (error) *error = e.text("no keyring to store in");
    return false;
  }
  if (secret_collection_get_locked(collection.object)) {
    if (error) *error = "the keyring is locked";
    return false;
  }
  Attributes attributes(service, account);
  SecretValue* value = secret_value_new(password.data(), gssize(password.size()), "text/plain");
  // The label is for people looking at the keyring; lookups go by the attributes.
  const std::string label = service + " " + account;
  // SECRET_ITEM_CREATE_REPLACE overwrites an item with the same attributes, so storing a new
  // password does not add a second entry.
  GObjectRef<SecretItem> item(secret_item_create_sync(collection.object, passwordSchema(), attributes.table,
                                                      label.c_str(), value, SECRET_ITEM_CREATE_REPLACE, cancellable,
                                                      &e.error));
  // Released before the result is tested, so success and failure both free it.
  secret_value_unref(value);
  if (!item) {
    if (error) *error = e.text("the keyring refused the item");
    return false;
  }
  return true;
}

// Tries each match, in whatever collection it lies, and carries on after a failure. No match
// counts as success, since the loop then leaves `ok` true. With several failures `error` keeps the
// last one.
bool SecretServiceStore::deletePassword(const std::string& service, const std::string& account,
                                        Cancellation* cancellation, std::string* error) {
  GCancellable* cancellable = cancellableOf(cancellation);
  auto c = connect(cancellable, error);
  if (!c) return false;
  GErrorHolder e;
  Attributes attributes(service, account);
  ItemList list;
  // Secrets are not loaded, as deleting needs only the items.
  list.items = secret_service_search_sync(c->service.object, passwordSchema(), attributes.table, SECRET_SEARCH_ALL,
                                          cancellable, &e.error);
  if (e.error) {
    if (error) *error = e.text("search failed");
    return false;
  }
  bool ok = true;
  for (GList* l = list.items; l; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    if (secret_item_get_locked(item)) {
      // Deleting a locked item may prompt.
      if (error) *error = "the entry is in a locked keyring";
      ok = false;
      continue;
    }
    // A new holder for each item, because an error left from the one before must not be passed in
    // again.
    GErrorHolder d;
    if (!secret_item_delete_sync(item, cancellable, &d.error)) {
      if (error) *error = d.text("the keyring refused to delete");
      ok = false;
    }
  }
  return ok;
}

std::shared_ptr<KeychainStore> makeSecretServiceStore() { return std::make_shared<SecretServiceStore>(); }

}  // namespace platform

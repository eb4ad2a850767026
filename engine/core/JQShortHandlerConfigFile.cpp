// The issuer configuration file of the short data connection: 6901 in
// chunks, optionally zlib-compressed, parsed into issuers.

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQCommands.h"
#include "engine/core/JQDecodeHelper.h"
#include "engine/wire/BoundedInflate.h"
#include "engine/core/IssuerConfigFile.h"
#include "engine/core/JQShortHandler.h"
#include "platform/GlobalPool.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

#include <filesystem>

namespace {

// Sent as the total while no reply has named the real size, and used as the fallback when a
// context carries none.
constexpr uint32_t kUnknownTotal = 0xFFFFFFFFu;
constexpr uint8_t kZlibCompression = 2;
// Bounds the inflated size as a multiple of the announced total: a 3,000-byte file may inflate to
// at most 30,000 bytes.
constexpr uint32_t kInflationRatio = 10;

// The bytes of one download, shared by the contexts of its requests.
class GatheredBytes : public platform::Object {
 public:
  std::vector<uint8_t> bytes;
};

// Gives the stamp only while its file exists. A stamp left in the user defaults without a file
// would otherwise tell the server that there is something to keep, and no issuers would be sent.
std::string storedStamp(int fileID) {
  std::error_code ec;
  if (!std::filesystem::exists(IssuerConfigFile::storedFilePath(fileID), ec)) return {};
  return platform::UserDefaults::standardUserDefaults().stringForKey(IssuerConfigFile::stampKey(fileID)).value_or("");
}

}  // namespace

// Builds the broker map on the calling thread, before the issuers are moved into the block. Only
// the handover to the data object runs on the main thread, so both parts are set there together.
void JQShortHandler::publishIssuers(const std::shared_ptr<JQAppData>& data, JQAppData::Issuers issuers) {
  auto map = IssuerConfigFile::brokerMap(issuers);
  performBlockInMainThread([data, issuers = std::move(issuers), map = std::move(map)]() mutable {
    data->setIssuers(std::move(issuers), std::move(map));
  });
}

void JQShortHandler::loadLocalData() {
  auto load = platform::GlobalPool::async([held = appData()]() mutable {
    // Let go before the handler's wait ends, never after on the pool.
    const auto data = std::move(held);
    // A stored file that does not read goes with its stamp: the seed takes
    // its place and the server sends whatever is newer.
    data->dataFolderStores().dropUnreadableIssuerFile();
    IssuerConfigFile::installSeedIfNeeded();
    // A stored file that still does not read publishes an empty issuer set.
    publishIssuers(data, IssuerConfigFile::readStoredFile(kConfigFileID).value_or(JQAppData::Issuers()));
  });
  std::lock_guard lock(mutex_);
  localLoad_ = std::move(load);
}

// Begins a new download with the full number of restarts. restartConfigDownload() builds the same
// context itself instead of calling this, since the count would then return to 0 at each restart
// and never reach its limit.
void JQShortHandler::configFileGet(uint16_t fileID) {
  configRestarts_ = 0;
  platform::Dictionary context;
  context.set("FileID", fileID);
  context.set("Begin", uint32_t{0});
  context.set("Total", kUnknownTotal);
  configFileGetWithParameters(std::move(context));
}

// Sends one chunk request. The context stays with the request and is found again by serial in
// configFileGetDecode(), so the file ID, offset, total, stamp and gathered bytes travel from
// request to reply without fields in the handler.
void JQShortHandler::configFileGetWithParameters(platform::Dictionary context) {
  const uint16_t fileID = context.getInteger<uint16_t>("FileID").value_or(0);
  const uint32_t begin = context.getInteger<uint32_t>("Begin").value_or(0);
  const uint32_t total = context.getInteger<uint32_t>("Total").value_or(kUnknownTotal);
  std::string stamp = storedStamp(fileID);
  // The length goes out as a single byte, so a longer stamp cannot be expressed and is sent as
  // none.
  if (stamp.size() > 255) stamp.clear();
  writeCommand(
      JQShortDataCommandConfigFile, false, platform::Value(std::move(context)),
      [=](util_byteios_net& w) {
        // The body is file ID, stamp length, stamp, offset, total and compression. With a 5-byte
        // stamp that makes 2 + 1 + 5 + 4 + 4 + 1 = 17 bytes.
        w.write_be(fileID).write_be(static_cast<uint8_t>(stamp.size()));
        w.write(stamp.data(), static_cast<uint32_t>(stamp.size()));
        w.write_be(begin).write_be(total).write_be(kZlibCompression);
      },
      nullptr);
}

// Starts again from offset 0 with a context that has no "Data" entry, which drops the bytes
// gathered so far. Three restarts are allowed per configFileGet(); the next failure ends the task
// and leaves the stored file as it is.
void JQShortHandler::restartConfigDownload(uint16_t fileID, const char* why) {
  if (configRestarts_ < kMaxConfigDownloadRestarts) {
    ++configRestarts_;
    LOG_WARN("[{}] issuer file {} download restarted ({}): {}", name(), fileID, configRestarts_, why);
    platform::Dictionary context;
    context.set("FileID", fileID);
    context.set("Begin", uint32_t{0});
    context.set("Total", kUnknownTotal);
    configFileGetWithParameters(std::move(context));
    return;
  }
  LOG_ERROR("[{}] issuer file {} download abandoned: {}", name(), fileID, why);
  finishCurrentTask();
}

void JQShortHandler::configFileGetDecode(jw_packer& packer) {
  const uint32_t serial = packer.incoming_head().serial;
  // The context is taken before the command is erased, and the erase comes before the task check,
  // so a reply for an ended task still clears its entry.
  platform::Value stored = contextForSerial(serial);
  commands().erase(serial);
  if (!currentTaskOfType(JQShortHandlerTaskTypeConfigFileBrokers)) return;

  auto& r = packer.reader();
  uint16_t fileID = 0;
  uint8_t result = 0xFF;
  if (!r.read_be(fileID).read_be(result).ok()) return;

  // Result 0 brings no file: the stored one is current and is published from disk.
  if (result == 0) {
    if (fileID != kConfigFileID) return;
    if (auto issuers = IssuerConfigFile::readStoredFile(fileID)) {
      publishIssuers(appData(), std::move(*issuers));
    } else if (appData()->dataFolderStores().dropUnreadableIssuerFile()) {
      // "Current" by a stamp whose file no longer reads: asked again
      // without the stamp, the server sends the file whole.
      return restartConfigDownload(fileID, "the stored file does not read");
    }
    finishCurrentTask();
    return;
  }
  if (result != 1) return;

  std::string stamp;
  uint8_t compression = 0;
  uint32_t total = 0, begin = 0, length = 0;
  if (auto s = JQDecodeHelper::decodeString(r)) stamp = std::move(*s);
  r.read_be(compression).read_be(total).read_be(begin).read_be(length);
  // The length is held against what the reply really contains before the chunk pointer is used for
  // copying.
  if (!r.ok() || length > r.remaining()) return restartConfigDownload(fileID, "chunk cut short");
  const uint8_t* chunk = r.data() + r.read_position();

  const platform::Dictionary* found = stored.asDictionary();
  if (found == nullptr || found->getInteger<uint16_t>("FileID").value_or(0) != fileID) {
    LOG_WARN("[{}] 6901 reply without its request dropped", name());
    return;
  }
  platform::Dictionary context = *found;
  // The copied dictionary still refers to the same byte object, so each chunk is appended to one
  // buffer while the context moves from request to request.
  auto gathered = context.getObject<GatheredBytes>("Data");
  if (!gathered) {
    gathered = std::make_shared<GatheredBytes>();
    context.set("Data", gathered);
  }
  // The first chunk sets the total and later ones must repeat it. With a total of 5,000 and 2,048
  // bytes gathered, the next chunk must begin at 2,048 and hold at most 2,952 bytes. The sum below
  // is taken in 64 bits so that a huge length cannot wrap past the check.
  const uint32_t expectedTotal = context.getInteger<uint32_t>("Total").value_or(kUnknownTotal);
  // A chunk must continue exactly where the gathered bytes end.
  if (begin != gathered->bytes.size() || length == 0 || total == 0 || total > kMaxConfigFileBytes ||
      static_cast<uint64_t>(begin) + length > total || (begin != 0 && total != expectedTotal)) {
    return restartConfigDownload(fileID, "chunk does not follow the bytes gathered");
  }
  gathered->bytes.insert(gathered->bytes.end(), chunk, chunk + length);

  if (begin + length < total) {
    // Stamp and total come from the first chunk; the stamp stored at the end is therefore the one
    // that came with offset 0.
    if (begin == 0) {
      context.set("Stamp", stamp);
      context.set("Total", total);
    }
    context.set("Begin", begin + length);
    configFileGetWithParameters(std::move(context));
    return;
  }
  // A file that fits in one chunk skips the branch above, so its stamp is recorded here.
  if (begin == 0) context.set("Stamp", stamp);

  std::vector<uint8_t> inflated;
  // Points at the gathered bytes or at `inflated`; both live until the parse below is done.
  const std::vector<uint8_t>* document = &gathered->bytes;
  if (compression == kZlibCompression) {
    auto out = compression::inflateBounded(gathered->bytes.data(), gathered->bytes.size(),
                                       static_cast<size_t>(total) * kInflationRatio);
    if (!out) {
      LOG_ERROR("[{}] issuer file {} does not inflate; the stored file stays", name(), fileID);
      finishCurrentTask();
      return;
    }
    inflated = std::move(*out);
    document = &inflated;
  }
  auto issuers = IssuerConfigFile::parseDocument(document->data(), document->size());
  if (!issuers) {
    LOG_ERROR("[{}] issuer file {} is not a document; the stored file stays", name(), fileID);
    finishCurrentTask();
    return;
  }
  if (fileID != kConfigFileID) return;

  const std::string newStamp = context.getString("Stamp") ? *context.getString("Stamp") : std::string();
  // The file is written before its stamp. The other order could leave a new stamp beside an old
  // file after a failed write, and the server would then take the old file for current.
  if (!IssuerConfigFile::writeStoredFile(fileID, *issuers, disk())) {
    LOG_ERROR("[{}] cannot write the issuer file {}", name(), fileID);
    finishCurrentTask();
    return;
  }
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  LOG_INFO("Config file {} old stamp {} new stamp {}", fileID,
           defaults.stringForKey(IssuerConfigFile::stampKey(fileID)).value_or("(null)"), newStamp);
  defaults.setString(newStamp, IssuerConfigFile::stampKey(fileID));
  defaults.synchronize();
  publishIssuers(appData(), std::move(*issuers));
  finishCurrentTask();
}

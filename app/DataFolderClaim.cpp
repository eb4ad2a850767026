/*
 * Turns the outcome of locking the data root into a yes or no, with a message for the user. A lock
 * that is held elsewhere refuses the run; one that cannot be taken is logged and passed over.
 */
#include "app/DataFolderClaim.h"

#include <fmt/format.h>

#include "platform/DataFolderLock.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace quelmo {

DataFolderClaim claimDataFolder() {
  const auto folder = platform::dataRoot();
  const auto outcome = platform::DataFolderLock::acquire(folder);
  DataFolderClaim claim;
  switch (outcome.result) {
    case platform::DataFolderLock::Result::kHeld: break;
    case platform::DataFolderLock::Result::kUnavailable:
      LOG_WARN("the data folder {} cannot be locked; going on without the lock", folder.string());
      break;
    case platform::DataFolderLock::Result::kHeldElsewhere:
      claim.mayRun = false;
      // The holder is optional, so the process number appears only when the lock reports one.
      claim.message = outcome.holder
                          ? fmt::format("Quelmo 已在运行（进程 {}），同一数据目录只能运行一个。\n数据目录：{}",
                                        *outcome.holder, folder.string())
                          : fmt::format("Quelmo 已在运行，同一数据目录只能运行一个。\n数据目录：{}", folder.string());
      break;
  }
  return claim;
}

}  // namespace quelmo

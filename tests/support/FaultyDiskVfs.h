/*
 * Wraps each open file in a small header followed, in the same allocation, by the real file
 * system's own file object. The constructor registers a changed copy of the default VFS, open()
 * fills in the header, and the functions in kMethods pass each later call on to the real object.
 * Whether a file is watched is settled once, when it is opened. The two refusal switches are read
 * at each write, truncation or shared-memory mapping, so a test can flip them while a connection
 * is open.
 */
#pragma once

// SQLite's default file system with a disk that can be made to refuse: while
// installed it is the default VFS of the process, and it passes everything
// to the real one until a test says that writes fail for want of space
// (SQLITE_FULL, as on a full disk) or that the shared memory of a
// write-ahead log cannot be grown (SQLITE_IOERR_SHMSIZE, what a full disk
// gives when the "-shm" file must grow). Only the files whose path contains
// `pathPart` are refused.

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace testsupport {

class FaultyDiskVfs {
 public:
  FaultyDiskVfs() {
    real_ = sqlite3_vfs_find(nullptr);
    // The copy keeps the real callbacks for everything not replaced below, such as deleting files
    // or resolving paths.
    vfs_ = *real_;
    vfs_.zName = "faulty-disk";
    // SQLite allocates this many bytes per file, so it must cover both the header and the real
    // object: with a header of 24 bytes and a real size of 120, that is 144.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &FaultyDiskVfs::open;
    // The 1 makes it the default, so connections opened without naming a VFS go through it.
    sqlite3_vfs_register(&vfs_, 1);
  }
  // Connections opened through this VFS must be closed first: SQLite keeps using vfs_, and each
  // File points back to this object.
  ~FaultyDiskVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  // SQLite holds the address of vfs_, and its pAppData points at this object, so a copy would
  // still refer to the first one.
  FaultyDiskVfs(const FaultyDiskVfs&) = delete;
  FaultyDiskVfs& operator=(const FaultyDiskVfs&) = delete;

  // Applies to files opened afterwards; those already open keep the answer they got. An empty part
  // matches no file.
  void setPathPart(std::string part) {
    std::lock_guard lock(mutex_);
    pathPart_ = std::move(part);
  }
  void setDiskFull(bool full) { diskFull_ = full; }
  void setSharedMemoryRefused(bool refused) { shmRefused_ = refused; }

 private:
  // `base` must come first, because SQLite only knows the sqlite3_file pointer and self() casts it
  // straight back to a File. The real object starts right after the header, at this + 1.
  struct File {
    sqlite3_file base;
    FaultyDiskVfs* owner;
    bool watched;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };

  static File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
  static sqlite3_file* real(sqlite3_file* f) { return self(f)->real(); }
  static bool full(sqlite3_file* f) { return self(f)->watched && self(f)->owner->diskFull_; }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* owner = static_cast<FaultyDiskVfs*>(vfs->pAppData);
    File* f = self(file);
    f->owner = owner;
    {
      std::lock_guard lock(owner->mutex_);
      // SQLite passes a null name for some temporary files, and those are never watched. The match
      // is a plain substring, so "trade.db" also covers "trade.db-wal".
      f->watched = name != nullptr && !owner->pathPart_.empty() && std::strstr(name, owner->pathPart_.c_str());
    }
    // The real open gets its own VFS, not this copy, whose pAppData has been replaced.
    const int rc = owner->real_->xOpen(owner->real_, name, f->real(), flags, outFlags);
    // SQLite calls xClose only if pMethods is set, even after a failed open. Mirroring the real
    // object's state lets it clean up exactly when there is something to close.
    f->base.pMethods = f->real()->pMethods ? &kMethods : nullptr;
    return rc;
  }

  static int close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
  static int read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xRead(real(f), b, n, o);
  }
  // A refused write never reaches the real file, so its content stays as it was. Reads, syncs and
  // locks still work while the disk is "full".
  static int write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return full(f) ? SQLITE_FULL : real(f)->pMethods->xWrite(real(f), b, n, o);
  }
  static int truncate(sqlite3_file* f, sqlite3_int64 size) {
    return full(f) ? SQLITE_FULL : real(f)->pMethods->xTruncate(real(f), size);
  }
  static int sync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
  static int fileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
  static int lock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
  static int unlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
  static int checkReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
  }
  static int fileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
  }
  static int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
  static int deviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
  static int shmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    // SQLite maps shared memory through the database file's handle, so it is that file's path, not
    // the "-shm" name, that must contain the path part.
    if (self(f)->watched && self(f)->owner->shmRefused_) return SQLITE_IOERR_SHMSIZE;
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
  }
  static int shmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
  }
  static void shmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
  static int shmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
  // No memory-mapped reads: every read goes through read() above.
  static int fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    return SQLITE_OK;
  }
  // fetch() hands out no mapping, so there is nothing to release.
  static int unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

  // The entries are positional and must follow the order of sqlite3_io_methods. The leading 3 is
  // the interface version: the shared-memory calls need at least 2, fetch and unfetch need 3.
  static constexpr sqlite3_io_methods kMethods = {3,
                                                  &close,
                                                  &read,
                                                  &write,
                                                  &truncate,
                                                  &sync,
                                                  &fileSize,
                                                  &lock,
                                                  &unlock,
                                                  &checkReservedLock,
                                                  &fileControl,
                                                  &sectorSize,
                                                  &deviceCharacteristics,
                                                  &shmMap,
                                                  &shmLock,
                                                  &shmBarrier,
                                                  &shmUnmap,
                                                  &fetch,
                                                  &unfetch};

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  // Guards pathPart_ alone; the switches below are atomic because file calls run on whichever
  // thread uses the connection.
  std::mutex mutex_;
  std::string pathPart_;
  std::atomic<bool> diskFull_{false};
  std::atomic<bool> shmRefused_{false};
};

}  // namespace testsupport

// The manufacturing-page backup of a firmware downgrade: the pages whose NVRAM copy differs
// from the default copy, kept in a tagged buffer (and a file of the same bytes) and written
// back after the download.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "tarnlib/config_pages.h"
#include "tarnlib/flash.h"
#include "tarnlib/os_layer.h"
#include "tarnlib/os_seam.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/pages.h"

namespace tarnlib {

namespace {

using namespace mpi_wire;

constexpr uint32_t kSaveBufferSize = 65536;
constexpr uint32_t kTagBytes = 8;
// Every entry costs four fields of kTagBytes beside its page data: 4 * 8 = 32.
constexpr uint32_t kEntryOverhead = 32; // start tag, number, length, end tag
// Each tag is exactly kTagBytes long without its terminating null, which is neither written nor
// compared.
constexpr char kStartTag[] = "<$#ST#$>";
constexpr char kEndTag[] = "<$#ED#$>";
constexpr char kPageStartTag[] = "<$#PS#$>";
constexpr char kPageEndTag[] = "<$#PE#$>";

// One backup at a time: buffer is filled up to offset by a save, and copy is the snapshot a
// restore reads. saved says that copy waits to be restored. fileExisted marks a file this code did
// not create and so must not delete. restoreComplete starts true because nothing is outstanding
// yet.
struct Backup {
  std::vector<uint8_t> buffer;
  uint32_t offset = 0;
  char fileName[kManPageBackupNameRoom] = {};
  bool saved = false;
  bool fileExisted = false;
  bool restoreComplete = true;
  std::vector<uint8_t> copy;
};

// The state belongs to the copy, not to a controller, so a save and its restore must be given the
// same ctrlId.
template <typename Copy> Backup &backup() {
  static Backup state;
  return state;
}

bool CheckTag(const uint8_t *bytes, const char *tag) { return std::memcmp(bytes, tag, kTagBytes) == 0; }

// Eight decimal digits (the hexadecimal letters count 10 to 15, as the writer never makes).
bool CovertDec(const uint8_t *text, uint32_t *value) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < kTagBytes; ++i) {
    const char c = static_cast<char>(text[i]);
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    // The sum runs in base 10 even for letters: "00000128" gives 128, and "0000001a" gives 1 * 10
    // + 10 = 20.
    v = v * 10 + digit;
  }
  // Eight digits of at most 15 each reach no more than 166666665, so this bound matters only if
  // the field grows. On a false return *value is left as it was.
  if (v > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

template <typename Copy>
TL_STATUS readManPage(uint32_t ctrlId, uint8_t number, uint8_t action, std::vector<uint8_t> *page,
                      uint32_t *length) {
  TL_CONFIG_PAGE_REQ_S req = pageRequest(ctrlId, kMpiPageTypeManufacturing, number, 0, 0, 0);
  TL_STATUS status = GetConfigPageSize<Copy>(&req);
  if (status != TL_SUCCESS) return status;
  *length = req.dataLen;
  // The header action ends here: *length is set, but *page is not touched.
  if (action == kMpiConfigActionHeader) return TL_SUCCESS;
  status = GetConfigPage<Copy>(&req, action);
  if (status != TL_SUCCESS) return status;
  // Takes no more bytes than the request really holds, so *page can come out shorter than *length.
  page->assign(req.page.begin(), req.page.begin() + std::min<size_t>(req.page.size(), req.dataLen));
  return TL_SUCCESS;
}

template <typename Copy> void GenerateSaveFileName(uint32_t ctrlId) {
  Backup &b = backup<Copy>();
  std::vector<uint8_t> page5;
  uint32_t length = 0;
  // The file is named after the SAS address in manufacturing page 5, which ties it to the adapter.
  // The size test guards the eight bytes copied below; a failed read or a short page leads to the
  // fixed fallback name.
  if (readManPage<Copy>(ctrlId, 5, kMpiConfigActionReadCurrent, &page5, &length) == TL_SUCCESS &&
      page5.size() >= kMan5SasAddress + 8) {
    uint64_t sas = 0;
    std::memcpy(&sas, &page5[kMan5SasAddress], 8);
    manPageBackupName(sas, b.fileName);
  } else {
    TLDebugLog<Copy>(kLogError, "\tERROR: Cannot Determine SASADDRESS To Generate the filename to "
                                "save Configuration.\n\n");
    std::snprintf(b.fileName, sizeof b.fileName, "%s", kManPageBackupFallbackName);
  }
  TLDebugLog<Copy>(kLogInfo, "\tThe configuration will be saved to file : %s.\n\n", b.fileName);
}

// Does no bounds check: the buffer must already have its full size, and the caller must know that
// count bytes fit behind offset.
void append(Backup &b, const void *bytes, uint32_t count) {
  std::memcpy(&b.buffer[b.offset], bytes, count);
  b.offset += count;
}

// 0 when a page was examined (saved or not), 1 when its header could not be had; false in
// *fits when its entry would not fit the buffer.
template <typename Copy> TL_STATUS CompareManPageToSave(uint32_t ctrlId, uint8_t number, bool *fits) {
  Backup &b = backup<Copy>();
  std::vector<uint8_t> nvram, defaults;
  uint32_t length = 0;
  // The header is asked for first, so a page that is absent or empty is passed over before any
  // data is read.
  TL_STATUS status = readManPage<Copy>(ctrlId, number, kMpiConfigActionHeader, &nvram, &length);
  if (status != TL_SUCCESS || length == 0) {
    TLDebugLog<Copy>(kLogInfo, "CompareManPageToSave : Returning without saving the Manpage "
                               "pageNumber = %d length = %d rval = %d\n", number, length, status);
    return 1;
  }
  status = readManPage<Copy>(ctrlId, number, kMpiConfigActionReadNvram, &nvram, &length);
  if (status == TL_SUCCESS) {
    status = readManPage<Copy>(ctrlId, number, kMpiConfigActionReadDefault, &defaults, &length);
  }
  if (status != TL_SUCCESS) return status;
  TLDebugHexDump<Copy>(kLogFirmware, "NVRAM Page", nvram.data(), static_cast<uint32_t>(nvram.size()));
  TLDebugHexDump<Copy>(kLogFirmware, "Default Page", defaults.data(), static_cast<uint32_t>(defaults.size()));
  // The comparison covers the size as well as the bytes. A page equal to its default needs no
  // entry.
  if (nvram == defaults) return TL_SUCCESS;
  // Counting the end tag with every entry guarantees SaveManPages room to close the buffer. For a
  // first page of 128 bytes the sum is 8 + 32 + 128 + 8 = 176; the largest first page that fits
  // has 65488 bytes.
  const uint32_t pageBytes = static_cast<uint32_t>(nvram.size());
  // The entry and the end tag must both still fit.
  if (uint64_t{b.offset} + kEntryOverhead + pageBytes + kTagBytes > kSaveBufferSize) {
    *fits = false;
    return TL_SUCCESS;
  }
  // Two fields of eight digits and the terminating null, which is not appended. Page 5 with 128
  // bytes gives "0000000500000128".
  char numbers[17];
  std::snprintf(numbers, sizeof numbers, "%08d%08d", number, pageBytes);
  append(b, kPageStartTag, kTagBytes);
  append(b, numbers, 16);
  if (pageBytes != 0) append(b, nvram.data(), pageBytes);
  append(b, kPageEndTag, kTagBytes);
  return TL_SUCCESS;
}

template <typename Copy> bool SaveManPages(uint32_t ctrlId) {
  Backup &b = backup<Copy>();
  b.fileName[0] = '\0';
  b.fileExisted = false;
  GenerateSaveFileName<Copy>(ctrlId);
  // The buffer gets its full size at once because append writes by position; offset alone tells
  // how much of it is in use.
  b.buffer.assign(kSaveBufferSize, ' ');
  b.offset = 0;
  append(b, kStartTag, kTagBytes);
  // The count is one more than the last page number: the default of 11 covers pages 0 to 10.
  const uint32_t count = debugLog<Copy>().maxManPageCount;
  for (uint32_t n = 0; n < count; ++n) {
    TLDebugLog<Copy>(kLogInfo, "SaveManPages: Getting %d Man page information\n", n);
    bool fits = true;
    // Only an entry that does not fit ends the save; a page without a header is skipped and the
    // loop goes on.
    CompareManPageToSave<Copy>(ctrlId, static_cast<uint8_t>(n), &fits);
    if (!fits) {
      TLDebugLog<Copy>(kLogError, "SaveManPages: the pages do not fit the save buffer\n");
      return false;
    }
    TLDebugLog<Copy>(kLogInfo, "SaveManPages: Finished getting %d man page information\n", n);
  }
  append(b, kEndTag, kTagBytes);
  // The file is made new: an existing file (or a link) of that name is never written through.
  FILE *file = std::fopen(b.fileName, "wbx");
  // A name already taken fails the whole save, while any other reason for not creating the file
  // still leaves a usable backup in memory.
  if (file == nullptr) {
    if (errno == EEXIST) {
      b.fileExisted = true;
      TLDebugLog<Copy>(kLogError, "SaveManPages : the file %s exists already\n", b.fileName);
      return false;
    }
    TLDebugLog<Copy>(kLogError, "SaveManPages : cannot create %s\n", b.fileName);
    return true; // the pages stay in memory
  }
  const size_t written = std::fwrite(b.buffer.data(), 1, b.offset, file);
  // The result of fclose counts too, since buffered bytes may reach the disk only then. After a
  // failure the partial file is removed and its name cleared, so no one is pointed to it.
  const bool closed = std::fclose(file) == 0;
  if (written != b.offset || !closed) {
    TLDebugLog<Copy>(kLogError, "SaveManPages : fwrite Failed to write\n");
    std::remove(b.fileName);
    b.fileName[0] = '\0';
    return false;
  }
  return true;
}

// Writes one saved page back; false when it was not written.
template <typename Copy>
bool CheckIfPageExistsAndRestore(uint32_t ctrlId, const uint8_t *saved, uint32_t number,
                                 uint32_t savedLength) {
  TL_CONFIG_PAGE_REQ_S req =
      pageRequest(ctrlId, kMpiPageTypeManufacturing, static_cast<uint8_t>(number), 0, 0, 0);
  TL_STATUS status = GetConfigPageSize<Copy>(&req);
  if (status != TL_SUCCESS || req.dataLen < 2) {
    TLDebugLog<Copy>(kLogError, "CheckIfPageExistsAndRestore : Error for page %2d. Going for next "
                                "page if any.\n", number);
    return false;
  }
  // Reads the page as the adapter holds it now, which proves that it exists and fills the request
  // that is then changed and written back.
  status = GetConfigPage<Copy>(&req, kMpiConfigActionReadNvram);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "CheckIfPageExistsAndRestore : Manufacturing page %2d Does not "
                                "exist\n", number);
    return false;
  }
  // The shorter length wins, since the page may have another size now. With 128 bytes saved and
  // 100 in the adapter, the first 100 are written and the other 28 dropped.
  const uint32_t length = std::min(savedLength, req.dataLen);
  // Only ever enlarges the page, so that the copy below stays within it.
  req.page.resize(std::max<size_t>(req.page.size(), length));
  std::memcpy(req.page.data(), saved, length);
  req.dataLen = length;
  // The request counts its length in units of four bytes: 128 bytes become 32.
  req.request.pageLength = static_cast<uint8_t>(length / 4);
  status = WriteConfigPage<Copy>(&req, kMpiConfigActionWriteNvram);
  TLDebugLog<Copy>(status == TL_SUCCESS ? kLogInfo : kLogError,
                   status == TL_SUCCESS
                       ? "CheckIfPageExistsAndRestore : Manufacturing page %2d Restored\n"
                       : "CheckIfPageExistsAndRestore : Manufacturing page %2d Not Restored\n",
                   number);
  return status == TL_SUCCESS;
}

// 0 when the copy cannot be restored; otherwise 1, with *complete false when a page was not
// written back.
template <typename Copy> bool RestoreManPages(uint32_t ctrlId, bool *complete) {
  Backup &b = backup<Copy>();
  const std::vector<uint8_t> &c = b.copy;
  if (c.size() < kTagBytes + 1 || !CheckTag(c.data(), kStartTag)) {
    TLDebugLog<Copy>(kLogError, "RestoreManPages: Buffer To Restore Do Not Have Valid Restore File Tag \n");
    return false;
  }
  const size_t n = c.size();
  size_t p = kTagBytes;
  // p never passes n, because an entry is stepped over only after it was found to end within the
  // copy; the unsigned difference therefore cannot wrap.
  while (n - p >= kTagBytes) {
    if (CheckTag(&c[p], kEndTag)) {
      TLDebugLog<Copy>(kLogInfo, "RestoreManPages: Reached end of file buffer\n");
      break;
    }
    // Anything that does not start a page entry is searched byte by byte until the next tag.
    if (!CheckTag(&c[p], kPageStartTag) || n - p < kEntryOverhead) {
      ++p;
      continue;
    }
    uint32_t number = 0;
    uint32_t length = 0;
    // The fields follow the tag at fixed distances. For an entry at 8 with 128 bytes, the number
    // is at 16, the length at 24, the data at 32 and the end tag at 160; the next entry starts at
    // 168.
    if (!CovertDec(&c[p + 8], &number) || !CovertDec(&c[p + 16], &length)) {
      p += 9;
      continue;
    }
    TLDebugLog<Copy>(kLogInfo, "RestoreManPages : pgnum = %d, pgsize = %d\n", number, length);
    if (uint64_t{p} + kEntryOverhead + length > n) break; // the entry runs past the copy
    if (CheckTag(&c[p + 24 + length], kPageEndTag)) {
      // A page that fails does not stop the others; it only marks the restore as incomplete.
      if (!CheckIfPageExistsAndRestore<Copy>(ctrlId, &c[p + 24], number, length)) *complete = false;
    }
    p += kEntryOverhead + length;
  }
  // The copy is used up even when some pages were not written, so another restore needs a new save
  // first.
  b.copy.clear();
  b.saved = false;
  TLDebugLog<Copy>(kLogInfo, "RestoreManPages: Manufacturing Pages Update Completed.\n");
  return true;
}

} // namespace

// Forgets the backup in memory but leaves its file on the disk; DiscardManPageBackup removes the
// file as well.
template <typename Copy> void ClearManPageBackup() {
  Backup &b = backup<Copy>();
  b.buffer.clear();
  b.offset = 0;
  b.saved = false;
  b.copy.clear();
  b.fileName[0] = '\0';
  b.fileExisted = false;
  b.restoreComplete = true;
}

template <typename Copy> void DiscardManPageBackup() {
  Backup &b = backup<Copy>();
  // Must come before the clearing, which empties the name. A file that was there before the save
  // is kept.
  if (b.fileName[0] != '\0' && !b.fileExisted) std::remove(b.fileName);
  ClearManPageBackup<Copy>();
}

// The pointer leads into the static state: the caller must not free it, and its text changes with
// the next save or clear. It is empty while there is no backup name.
template <typename Copy> const char *ManPageBackupName() { return backup<Copy>().fileName; }
template <typename Copy> bool ManPageBackupFileExisted() { return backup<Copy>().fileExisted; }
template <typename Copy> bool ManPageRestoreComplete() { return backup<Copy>().restoreComplete; }

// Operation 1 saves and 2 restores. The answer is 1 when the work was done and 0 otherwise, which
// includes any other operation and a restore with nothing saved.
template <typename Copy> uint32_t StoreOrRestoreConfigPage(uint32_t ctrlId, uint32_t operation) {
  Backup &b = backup<Copy>();
  if (operation == 1) {
    // A backup still waiting for its restore is not replaced by a second save.
    if (b.saved) return 0;
    if (!SaveManPages<Copy>(ctrlId)) {
      TLDebugLog<Copy>(kLogError, "StoreOrRestoreConfigPage : ERROR:  Saving Manufacturing Pages failed!\n\n");
      return 0;
    }
    b.saved = true;
    b.restoreComplete = false;
    // Takes only the bytes in use, from the start tag to the end tag, without the blanks that fill
    // the buffer.
    b.copy.assign(b.buffer.begin(), b.buffer.begin() + b.offset);
    return 1;
  }
  if (operation != 2 || !b.saved) return 0;
  bool complete = true;
  if (!RestoreManPages<Copy>(ctrlId, &complete)) {
    TLDebugLog<Copy>(kLogError, "StoreOrRestoreConfigPage : ERROR:  Restoring Manufacturing Pages failed!\n\n");
    return 0;
  }
  TLDebugLog<Copy>(kLogInfo, "StoreOrRestoreConfigPage : Restored Manufacturing Pages.\n\n");
  TLDebugLog<Copy>(kLogInfo, "StoreOrRestoreConfigPage : Resetting Adapter...\n");
  if (Copy::kRestoreResetWaitMs != 0) deviceSeam().sleepMilliseconds(Copy::kRestoreResetWaitMs);
  // The adapter is reset even when a page could not be written, so that it takes up those that
  // were.
  const TL_STATUS reset = ResetControllerFunc<Copy>(ctrlId);
  TLDebugLog<Copy>(reset == TL_SUCCESS ? kLogInfo : kLogError,
                   reset == TL_SUCCESS ? "StoreOrRestoreConfigPage : Adapter Successfully Reset.\n\n"
                                       : "StoreOrRestoreConfigPage : Adapter Reset Failed!\n\n");
  // The pages count as restored only when every one was written and the adapter took them up.
  b.restoreComplete = complete && reset == TL_SUCCESS;
  // An answer of 0 can therefore follow a partly successful restore; ManPageRestoreComplete keeps
  // reporting false until the backup is cleared or a later restore succeeds.
  return b.restoreComplete ? 1 : 0;
}

#define TARNLIB_MAN_PAGES(Copy)                                                                \
  template void ClearManPageBackup<Copy>();                                                    \
  template void DiscardManPageBackup<Copy>();                                                  \
  template const char *ManPageBackupName<Copy>();                                              \
  template bool ManPageBackupFileExisted<Copy>();                                              \
  template bool ManPageRestoreComplete<Copy>();                                                \
  template uint32_t StoreOrRestoreConfigPage<Copy>(uint32_t, uint32_t);
// The templates are defined only in this source, so each copy must be instantiated here for other
// sources to link against them.
TARNLIB_MAN_PAGES(ItCopy)
TARNLIB_MAN_PAGES(Ir3Copy)
#undef TARNLIB_MAN_PAGES

} // namespace tarnlib

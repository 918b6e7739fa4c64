/*
 * Grows virtual drives into free space of their arrays without adding drives, or shows how far
 * each could grow. process chooses process_show or process_expand; both begin with commonStart,
 * walk the drive list and let reportMissing add the numbers that match no drive. Showing works out
 * a row per span in showDrive. Expanding has measureSpan fill a Growth for each span and takeSpan
 * test the request against it, growing the array if asked, before expandDrive starts one
 * reconstruction for the drive. Sizes stay in blocks of the drive's block size until sizeText
 * prints them.
 */
#include "commands/config/expand_vd_cp.h"

#include <memory>
#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/array_space_info.h"
#include "model/raid_manager.h"
#include "model/span.h"
#include "model/virtual_disk.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/vx_ld_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ExpandVdCp);

namespace {

// The second argument of startRecons in expandDrive.
constexpr uint8_t kExpandInPlace = 0;

const char kInfoLegend[] =
    "OCE - Online Capacity Expansion | WithArrExp - With Array Expansion \n VD=Virtual Drive | "
    "NoArrExp - Without Array Expansion\n";
const char kInfoLegendAlt[] =
    "OCE - Online Capacity Expansion | WithArrExp - With Array Expansion \n VD=Virtual Drive/Logical "
    "Drive | NoArrExp - Without Array Expansion\n";
const char kResultLegend[] =
    "Size - Current VD size|FreSpc - Freespace available before expansion\n%FreSpc - Requested "
    "expansion size in % of available free space\nAbsUsrSz - User size rounded to nearest %\n";

// A block count of the drive's block size as a size text; "-" for 0 KB.
json::String sizeText(uint64_t blocks, uint16_t blockSize) {
  const uint64_t kb = blocksToKB(blocks, blockSize);
  return json::String(kb == 0 ? std::string("-") : kbText(kb, altTerminology));
}

// A missing member gives "-", the same mark presetRow puts in columns not yet filled.
json::UnknownElement member(json::Object &row, const char *name) {
  json::Object::iterator at = row.Find(name);
  return at != row.end() ? at->element : json::UnknownElement(json::String("-"));
}

// The first value alone is looked at, so the number meaning all has to come first.
bool allSelected(KeyValueList &options) {
  KeyValue *first = options.getValue(TOKEN_OBJ_VD, 0);
  return first != nullptr && first->getIntValue() == TOKEN_OBJ_ALL;
}

// Owns a segment list of Array::getFreeSpaceList.
struct Segments {
  // The destructor frees the list on each way out of a scope, including the many continue and
  // return lines below. Do not copy a Segments: both copies would free the same list.
  ArrayList<ArraySpaceInfo *> *list = nullptr;
  ~Segments() { Array::deleteSpaceList(list); }
  uint16_t count() const { return list != nullptr ? list->getCount() : 0; }
};

using expansion::SpanSpace;

// False when the span has no array or one that is not an ArrayHmg; callers then pass over the
// span. The array pointer is borrowed.
bool spanSpace(Span *span, SpanSpace *out) {
  Array *array = nullptr;
  if (span == nullptr || span->getArray(&array) != 0 || array == nullptr) return false;
  out->array = dynamic_cast<ArrayHmg *>(array);
  if (out->array == nullptr) return false;
  span->getStartBlock(&out->start);
  span->getNumBlocks(&out->blocks);
  return true;
}

// Whether the segment lies after the span (the only free space an expansion in place uses).
bool after(const ArraySpaceInfo *segment, const SpanSpace &s) {
  // For a span at block 1000 with 500 blocks, a segment at 1500 counts and one at 1400 does not.
  return segment != nullptr && segment->getStartBlock() >= s.start + s.blocks;
}

// The capacity the drive reaches with its array grown, when the array can grow (array size
// below its smallest drive): *grows true and *capacity. false for a level without the rule.
bool grownCapacity(VirtualDisk *vd, ArrayHmg *array, bool *grows, uint64_t *capacity) {
  // False is kept for a level that spanDataBlocks cannot handle, and callers treat it as an error.
  // Sizes that cannot be read, or an array already as large as its smallest drive, return true
  // with *grows false and leave *capacity alone.
  uint64_t minPd = 0;
  uint64_t size = 0;
  *grows = false;
  if (array->getMinPdSize(&minPd) != 0 || array->getSize(&size) != 0 || size >= minPd) return true;
  uint8_t prl = 0xFF;
  uint8_t drives = 0;
  vd->getPrl(&prl);
  vd->getNumDrivesPerSpan(&drives);
  // The capacity is worked out as if each drive of the span gave as many blocks as the smallest
  // one has.
  if (!raid_geometry::spanDataBlocks(prl, drives, minPd, capacity)) return false;
  *grows = true;
  return true;
}

} // namespace

void ExpandVdCp::deleteArrSpInfoList(ArrayList<ArraySpaceInfo *> *list) { Array::deleteSpaceList(list); }

// A success keeps the caller's text or gets a standard one. For a failure the firmware's text
// replaces the caller's.
int32_t ExpandVdCp::setExpandStatus(int32_t status, std::string text) {
  if (status == 0) {
    if (text.empty()) text = "expansion operation succeeded";
  } else if (text.empty()) {
    // With no text given, a description left by an earlier failure is kept, so a general message
    // does not cover the more exact reason.
    if (commandResult != 0 && !description->empty()) {
      text = *description;
    } else {
      const std::string firmware = getfwerrordescription(status);
      text = firmware.empty() ? std::string("expansion operation failed") : firmware;
    }
  } else {
    const std::string firmware = getfwerrordescription(status);
    if (!firmware.empty()) text = firmware;
  }
  setStatus(status, text);
  return status;
}

int32_t ExpandVdCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ExpandVdCp::process");
  kit::Session session;
  if (!session.find(controller) || command == nullptr) {
    setStatus(kStatusSignedFailure, "Memory allocation failed");
    return kStatusSignedFailure;
  }
  currentCpController = controller;
  KeyValueList options(*command);
  // TOKEN_SHOW wins: with it nothing is expanded, whatever else was typed.
  return options.getCount(TOKEN_SHOW) > 0 ? process_show(command) : process_expand(command);
}

int32_t ExpandVdCp::commonStart(bool expand, KeyValueList &options, bool *stop) {
  *stop = true;
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  uint8_t oce = 0;
  // oce starts at 0, so a call that succeeds without writing it also counts as unsupported.
  if (adapter == nullptr ||
      adapter->isOCEwithNoDriveAdditionSupported(&oce) != 0 || oce == 0) {
    return setExpandStatus(kStatusSignedFailure, "Online Capacity Expansion without adding drives is not supported");
  }
  uint8_t count = 0;
  const uint32_t status = currentRaidManager->getVdCount(&count);
  if (status != 0) {
    const std::string firmware = getfwerrordescription(static_cast<int32_t>(status));
    handleOuput(kStatusSignedFailure, firmware.empty() ? std::string("Get VD Count Failed") : firmware);
    return kStatusSignedFailure;
  }
  if (count == 0) return setExpandStatus(kStatusSignedFailure, "Controller has no VD");
  if (expand) {
    KeyValue *size = options.getValue(TOKEN_SIZE, 0);
    // process_expand relies on this test: it reads the size again without a null check and
    // converts it to unsigned, where a negative value would become a huge request.
    if (size == nullptr || size->getInt64Value() <= 0) {
      return setExpandStatus(kStatusSignedFailure, "Online Capacity Expansion with size zero is not needed");
    }
  }
  *stop = false;
  return 0;
}

// The columns start as "-", so a row that ends early still has all of them. The two forms have
// different columns, and Size comes from the drive's own info.
json::Object ExpandVdCp::presetRow(VirtualDisk *vd, bool expand) {
  json::Object info;
  vd->getVdInfo(info);
  json::Object row;
  row["VD"] = json::Long(vdNumber(vd));
  row["Size"] = member(info, "Size");
  if (expand) {
    for (const char *name : {"FreSpc", "ReqSize", "AbsUsrSz", "%FreSpc", "NewSize", "Status"}) {
      row[name] = json::String("-");
    }
  } else {
    for (const char *name : {"OCE", "NoArrExp", "WithArrExp", "Status"}) row[name] = json::String("-");
  }
  return row;
}

bool ExpandVdCp::selected(VirtualDisk *vd, KeyValueList &options, CmdObject *command) {
  return allSelected(options) || isVdInUsrList(vd, command);
}

// Goes to the detailed status and not to the result table, so a refused drive is listed apart from
// the expanded ones.
void ExpandVdCp::statusRow(VirtualDisk *vd, const char *text) {
  json::Object row;
  row["VD"] = json::Long(vdNumber(vd));
  row["Status"] = json::String(text);
  detailedStatus->Insert(row);
}

// Returns true if at least one typed number has no drive, after adding a row for each. With the
// all form there are no typed numbers to check.
bool ExpandVdCp::reportMissing(KeyValueList &options) {
  if (allSelected(options)) return false;
  bool missing = false;
  for (int32_t k = 0; k < options.getCount(TOKEN_OBJ_VD); ++k) {
    const int32_t number = options.getValue(TOKEN_OBJ_VD, k)->getIntValue();
    // The range is tested before the cast; otherwise 256 would turn into 0 and pass as drive 0.
    if (number >= 0 && number <= 0xFF && currentRaidManager->isTargetIdUsed(static_cast<uint8_t>(number), 0)) {
      continue;
    }
    json::Object row;
    row["VD"] = json::Long(number);
    row["Status"] = json::String("Not Found");
    detailedStatus->Insert(row);
    missing = true;
  }
  return missing;
}

// The row is the method's own copy and is shared by the spans: a value set for one span stays in
// the row for the next unless overwritten. *result changes solely for a level without a growth
// rule.
void ExpandVdCp::showDrive(VirtualDisk *vd, json::Object row, json::Array &table, int32_t *result) {
  uint8_t valid = 0;
  if (vd->isVdValidToStartRecon(&valid) != 0 || valid == 0) {
    row["OCE"] = json::String("N");
    table.Insert(row);
    return;
  }
  uint16_t blockSize = 0;
  vd->getBlockSizeOfVd(&blockSize);
  uint64_t current = 0;
  vd->getUsableSize(&current);
  ArrayList<Span *> *spans = nullptr;
  if (vd->getSpanList(&spans) != 0 || spans == nullptr) return;
  for (uint16_t i = 0; i < spans->getCount(); ++i) {
    SpanSpace s;
    if (!spanSpace(spans->get(i), &s)) continue;
    Segments free;
    // True when the list was read and has at least one segment; the lines below index the list on
    // that basis.
    const bool listed = s.array->getFreeSpaceList(&free.list) == 0 && free.count() > 0;
    bool spaceAfter = false;
    for (uint16_t k = 0; listed && k < free.count(); ++k) spaceAfter = spaceAfter || after(free.list->get(k), s);
    // Nothing can lie before a span at block 0, so whatever is free lies after it.
    if (listed && s.start == 0) spaceAfter = true;
    if (!spaceAfter) row["OCE"] = json::String("N");
    // Starts at 1 so that an answer that was not written counts as missing. Such a span adds no
    // row to the table.
    uint8_t missing = 1;
    if (s.array->isRecordMissing(&missing) != 0 || missing != 0) continue;
    uint64_t first = 0;
    // A single segment is either space after the span, offered as NoArrExp, or space before it,
    // kept in first to be taken off the figure for a grown array.
    if (free.count() == 1) {
      uint64_t usable = 0;
      if (s.array->getUsableSpace(free.list->get(0), &usable) != 0) continue;
      if (spaceAfter) {
        row["OCE"] = json::String("Y");
        row["NoArrExp"] = sizeText(usable, blockSize);
      } else {
        first = usable;
      }
    } else if (free.count() >= 2) {
      // With several segments the last is offered and the first is taken off below; those in
      // between are not counted.
      uint64_t last = 0;
      if (s.array->getUsableSpace(free.list->get(0), &first) != 0 ||
          s.array->getUsableSpace(free.list->get(free.count() - 1), &last) != 0) {
        continue;
      }
      row["OCE"] = json::String("Y");
      row["NoArrExp"] = sizeText(last, blockSize);
    }
    bool grows = false;
    uint64_t capacity = 0;
    if (!grownCapacity(vd, s.array, &grows, &capacity)) {
      *result = kStatusSignedFailure;
      return;
    }
    if (grows) {
      // What the grown span could hold, less the drive's present size and the space in front: a
      // capacity of 1000, a size of 600 and a first segment of 100 leave 300 blocks.
      row["WithArrExp"] = sizeText(expansion::minus(expansion::minus(capacity, current), first), blockSize);
      row["OCE"] = json::String("Y");
    }
    // Inserted inside the loop, so a drive with two usable spans gives two rows.
    table.Insert(row);
  }
}

int32_t ExpandVdCp::process_show(CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ExpandVdCp::process_show");
  showDetailedStatus = true;
  KeyValueList options(*command);
  bool stop = false;
  const int32_t start = commonStart(false, options, &stop);
  if (stop) return start;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (currentRaidManager->getVdList(&vds) != 0 || vds == nullptr) return setExpandStatus(kStatusSignedFailure, "None");
  json::Array table;
  int32_t result = 0;
  for (uint16_t i = 0; i < vds->getCount(); ++i) {
    VirtualDisk *vd = vds->get(i);
    if (vd == nullptr || !selected(vd, options, command)) continue;
    showDrive(vd, presetRow(vd, false), table, &result);
    // A level without a growth rule ends the command with no description.
    if (result != 0) {
      // Set directly, because setExpandStatus would replace the empty text with a general message.
      // The rows gathered so far are dropped, since the table joins the response further down.
      setStatus(kStatusSignedFailure, "");
      return kStatusSignedFailure;
    }
  }
  const bool failed = reportMissing(options);
  json::Object &sections = *responseData;
  // Drives that were found are shown even when other numbers were not, in which case the command
  // still fails.
  if (table.Size() > 0) {
    sections["EXPANSION INFORMATION"] = table;
    sections[json::kLegacyMessage] = json::String(altTerminology ? kInfoLegendAlt : kInfoLegend);
  }
  if (failed) return setExpandStatus(kStatusSignedFailure, "None");
  appLog(AppLogLevel::INFO, "Exiting ExpandVdCp::process_show");
  // "None" is passed on purpose: an empty text would report that an expansion succeeded.
  return setExpandStatus(0, "None");
}

// Fills g for one span and changes nothing on the controller. kGo hands g to takeSpan, kSkip
// passes over the span with no failure noted, and kEnd ends the drive with *result set.
ExpandVdCp::SpanStep ExpandVdCp::measureSpan(VirtualDisk *vd, const SpanSpace &s, bool expandArray,
                                              uint16_t blockSize, json::Object &row, expansion::Growth *g,
                                              int32_t *result) {
  uint8_t missing = 1;
  const uint32_t recordStatus = s.array->isRecordMissing(&missing);
  // The raw status is passed up, and process_expand ends the whole command on it, unlike
  // kStatusSignedFailure, which leaves the other drives their turn.
  if (recordStatus != 0) {
    *result = static_cast<int32_t>(recordStatus);
    return SpanStep::kEnd;
  }
  if (missing != 0) return SpanStep::kSkip;
  Segments free;
  g->freeStatus = s.array->getFreeSpaceList(&free.list);
  // With expandArray a full array is no obstacle yet, because growing it may make room.
  if (g->freeStatus == kArrayNoFreeSpace && !expandArray) {
    statusRow(vd, "OCE Not possible");
    *result = kStatusSignedFailure;
    return SpanStep::kEnd;
  }
  // With two or more segments the first goes to free0, which is not offered to the request. A
  // single segment is looked at as the last one below.
  if (free.count() >= 2 && s.array->getUsableSpace(free.list->get(0), &g->free0) != 0) return SpanStep::kSkip;
  if (free.count() >= 1) {
    const ArraySpaceInfo *last = free.list->get(free.count() - 1);
    // Only space after the span can be taken in place.
    if (after(last, s) && s.array->getUsableSpace(last, &g->free1) != 0) return SpanStep::kSkip;
    row["NoArrExp"] = sizeText(g->free1, blockSize);
  }
  uint64_t current = 0;
  vd->getUsableSize(&current);
  uint64_t capacity = 0;
  if (!grownCapacity(vd, s.array, &g->grows, &capacity)) {
    *result = kStatusSignedFailure;
    setStatus(kStatusSignedFailure, "");
    return SpanStep::kEnd;
  }
  // The gain from growing the array alone: a capacity of 1000, a size of 600, free0 of 50 and
  // free1 of 150 leave 200. free1 is taken off because takeSpan adds it back.
  g->with = g->grows ? expansion::minus(expansion::minus(expansion::minus(capacity, current), g->free0), g->free1)
                     : 0;
  return SpanStep::kGo;
}

// Turns the request into the drive's blocks, tests it against g, and grows the array when asked.
// On refusal it writes the drive's row, sets *result and returns false. It needs the Growth that
// measureSpan filled for the same span.
bool ExpandVdCp::takeSpan(VirtualDisk *vd, const SpanSpace &s, uint64_t request, bool expandArray,
                          uint16_t blockSize, expansion::Growth *g, int32_t *result) {
  // Block sizes below 512 bytes cannot hold the request's 512-byte blocks.
  const bool oddBlocks = blockSize != 0 && blockSize < 512;
  // The request counts 512-byte blocks: with 4096-byte blocks 8000 becomes 8000 / 8 = 1000. A
  // block size below 512 would make the divisor 0, and an unknown size of 0 leaves the request as
  // it is.
  g->size = blockSize != 0 && !oddBlocks ? request / (blockSize / 512) : request;
  const char *refusal = nullptr;
  if (oddBlocks) {
    refusal = "Insufficient Space";
  } else if (g->size > g->free1) {
    // With free1 of 150 and a gain of 200, a size of 400 is refused outright. A size of 300 passes
    // with expandArray; without it the user is told to expand the array.
    if (g->free1 + g->with < g->size) {
      refusal = "Insufficient Space";
    } else if (!expandArray) {
      refusal = "Insufficient Space, expand array to get the additional space";
    }
  }
  // With the same numbers 350 blocks with expandArray, 150 without; the share is a percentage of
  // this.
  g->max = expandArray ? g->free1 + g->with : g->free1;
  // Nothing to take: the share would divide by zero.
  if (refusal == nullptr && g->max == 0) refusal = "Insufficient Space";
  // The array grows first and stays grown when the reconstruction is refused.
  if (refusal == nullptr && ((expandArray && g->grows && s.array->expandArray() != 0) ||
                             (!expandArray && g->freeStatus != 0 && g->freeStatus != kArrayNoFreeSpace))) {
    // Also given when the array was not to grow but its free space could not be read.
    refusal = "Array Expansion Failed";
  }
  if (refusal == nullptr) return true;
  statusRow(vd, refusal);
  *result = kStatusSignedFailure;
  return false;
}

// Works span by span and returns at the first one refused. Rows already added for earlier spans
// stay in the table, and a reconstruction already started is not undone.
void ExpandVdCp::expandDrive(VirtualDisk *vd, json::Object row, uint64_t request, bool expandArray,
                             json::Array &table, int32_t *result) {
  uint8_t valid = 0;
  if (vd->isVdValidToStartRecon(&valid) != 0 || valid == 0) {
    statusRow(vd, "Expansion not possible");
    *result = kStatusSignedFailure;
    return;
  }
  uint16_t blockSize = 0;
  vd->getBlockSizeOfVd(&blockSize);
  ArrayList<Span *> *spans = nullptr;
  if (vd->getSpanList(&spans) != 0 || spans == nullptr) return;
  // One reconstruction grows every span of the drive: it is started once, with the share the
  // first span gives, and the later spans report what that share gives them.
  bool started = false;
  // Kept outside the loop because later spans report with the share worked out for the first one.
  uint8_t p = 0;
  for (uint16_t i = 0; i < spans->getCount(); ++i) {
    SpanSpace s;
    if (!spanSpace(spans->get(i), &s)) continue;
    expansion::Growth g;
    const SpanStep step = measureSpan(vd, s, expandArray, blockSize, row, &g, result);
    if (step == SpanStep::kSkip) continue;
    // measureSpan has to run first, as takeSpan reads what it stored in g. A skipped span never
    // gets that far.
    if (step == SpanStep::kEnd || !takeSpan(vd, s, request, expandArray, blockSize, &g, result)) return;
    uint8_t prl = 0;
    vd->getPrl(&prl);
    ArrayList<PhysicalDevice *> *drives = nullptr;
    if (s.array->getPdList(&drives) != 0 || drives == nullptr) return;
    if (!started) {
      // The size becomes a whole percentage of the space on offer: 250 blocks of 1000 give 25.
      // takeSpan has already refused a max of 0.
      p = expansion::share(g.size, g.max);
      const uint32_t status = vd->startRecons(prl, kExpandInPlace, drives, p);
      if (status != 0) {
        const std::string text = getfwerrordescription(static_cast<int32_t>(status));
        statusRow(vd, text.empty() ? "expansion operation failed" : text.c_str());
        *result = kStatusSignedFailure;
        return;
      }
      // Set after the start succeeded, so that later spans do not start a second reconstruction.
      started = true;
    }
    uint64_t current = 0;
    row["FreSpc"] = sizeText(g.max, blockSize);
    row["%FreSpc"] = json::Long(p);
    vd->getUsableSize(&current);
    // The size that the percentage really gives, which can differ from the typed one through
    // rounding; NewSize is built on it and not on the request.
    const uint64_t abs = expansion::sharedBlocks(g.max, p);
    row["AbsUsrSz"] = sizeText(abs, blockSize);
    row["NewSize"] = sizeText(current + abs, blockSize);
    table.Insert(row);
  }
}

int32_t ExpandVdCp::process_expand(CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ExpandVdCp::process_expand");
  KeyValueList options(*command);
  bool stop = false;
  const int32_t start = commonStart(true, options, &stop);
  if (stop) return start;
  // commonStart has made sure that the size is present and above 0.
  const uint64_t request = static_cast<uint64_t>(options.getValue(TOKEN_SIZE, 0)->getInt64Value());
  const bool expandArray = options.getCount(TOKEN_EXPANDARRAY) > 0;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (currentRaidManager->getVdList(&vds) != 0 || vds == nullptr) return setExpandStatus(kStatusSignedFailure, "");
  json::Array table;
  bool failed = false;
  for (uint16_t i = 0; i < vds->getCount(); ++i) {
    VirtualDisk *vd = vds->get(i);
    if (vd == nullptr || !selected(vd, options, command)) continue;
    json::Object row = presetRow(vd, true);
    // Two 512-byte blocks make one KB: a request of 2048 is shown as 1024 KB.
    row["ReqSize"] = json::String(kbText(request / 2, altTerminology));
    int32_t result = 0;
    expandDrive(vd, row, request, expandArray, table, &result);
    if (result != 0 && result != kStatusSignedFailure) return result;  // the array record could not be read
    // A refused drive does not stop the others; it makes the command fail at the end.
    failed = failed || result != 0;
  }
  // reportMissing stands first so that it runs in any case. The other way round, an earlier
  // failure would skip it and the missing numbers would get no rows.
  failed = reportMissing(options) || failed;
  json::Object &sections = *responseData;
  if (table.Size() > 0) {
    sections["EXPANSION RESULT"] = table;
    sections[json::kLegacyMessage] = json::String(kResultLegend);
  } else if (altTerminology) {
    sections[json::kLegacyMessage] = json::String("DG=Array|VD=Logical Drive|Size=Current LD size");
  }
  // The table is already in the response, so drives that were expanded are shown although the
  // command fails.
  if (failed) return setExpandStatus(kStatusSignedFailure, "");
  appLog(AppLogLevel::INFO, "Exiting ExpandVdCp::process_expand");
  return setExpandStatus(0, "");
}

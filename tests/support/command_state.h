// Puts back to its start everything process-wide that one command run in-process leaves
// behind, so that the next command runs as in a fresh process (tests and fuzz targets).
#pragma once

#include "access/controller_mgmt.h"
#include "access/tarnlib_it_dp.h"
#include "cli/parser_context.h"
#include "cli/parser_factory.h"
#include "cli/scanner.h"
#include "core/command_flags.h"
#include "core/ct_print.h"
#include "core/json_writer.h"
#include "core/regular_file.h"
#include "core/text_sink.h"
#include "data/it/it_utils.h"
#include "dispatch/root_cp.h"
#include "model/raid_manager.h"

namespace test_support {

inline void resetCommandState() {
  RaidManager::deleteInstances();
  // Discovery drops a manager that found nothing for the rest of the process.
  resetControllerMgmts();
  registerControllerMgmts();
  // The library copies come up again in the next run, as in a fresh process.
  TarnlibItDp::resetForTests();
  // The adapters' properties, read once per process.
  ITUtils::resetForTests();
  resetDispatchState();
  resetCommandFlags();
  resetScannerState();
  resetParserContext();
  ParserFactory::getInstance()->reset();
  resetParserRegistration();
  OsCtPrint::getInstance()->reset();
  resetTextSink();
  resetDocumentOutput();
  // A file refused or failed in one run is named again in the next.
  forgetRefusedFileReports();
}

}  // namespace test_support

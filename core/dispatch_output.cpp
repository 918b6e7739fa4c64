/*
 * Tracks how many documents a run prints, and closes or gives up the output file shared with the
 * text sink.
 */
#include "core/dispatch_output.h"

#include "core/ct_print.h"
#include "core/file_io.h"
#include "core/json_writer.h"
#include "core/text_sink.h"

void setDocumentCounts(uint32_t documents) {
  expectedDocuments = documents;
  remainingDocuments = documents;
}

void printResponseDocument(const json::Object &response) {
  printDocument(response);
  closeOutputFile();
}

void closeOutputFile() {
  if (outputFileHandle == nullptr) return;
  FileIO *io = FileIO::getInstance();
  if (io->close(outputFileHandle) != 0) DriveFull = 1;
  outputFileHandle = nullptr;
  // Moves the restore point past this document, so a later failure cannot cut it away.
  if (DriveFull == 0) io->keepOutputFile(outputFileName.c_str());
}

void abandonOutputFile() {
  FileIO *io = FileIO::getInstance();
  if (outputFileHandle != nullptr) io->discard(outputFileHandle);
  outputFileHandle = nullptr;
  outputToFile = 0;
  CtPrint *print = CtPrint::getInstance();
  const std::string printed = print->getFileName();
  print->abandonFile();
  // Both handles are released by now, as restoring needs. A second name is restored only when it
  // differs.
  io->restoreOutputFile(outputFileName.c_str());
  if (printed != outputFileName) io->restoreOutputFile(printed.c_str());
}

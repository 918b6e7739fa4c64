#include "core/dispatch_output.h"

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
  if (FileIO::getInstance()->close(outputFileHandle) != 0) DriveFull = 1;
  outputFileHandle = nullptr;
}

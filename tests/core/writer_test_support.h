#pragma once

// Documents through the writers, with the output caught.

#include <gtest/gtest.h>

#include <string>

#include "core/ct_print.h"
#include "core/json_writer.h"
#include "core/text_sink.h"
#include "tests/core/output_test_support.h"

namespace testsupport {

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override { resetAll(); }
  void TearDown() override { resetAll(); }
  static void resetAll() {
    resetDocumentOutput();
    resetTextSink();
    OutputFileOpenFailed = 0;
  }

  // The JSON writer's text for one document.
  static std::string jsonOf(const json::Object &document) {
    OutputMode = OUTPUT_MODE_JSON;
    jsonOutput.clear();
    json::JWriter::getInstance().Write(document);
    std::string text = jsonOutput;
    jsonOutput.clear();
    return text;
  }

  // The text writer's output for one document.
  static std::string textOf(const json::Object &document) {
    OutputMode = OUTPUT_MODE_TEXT;
    testing::internal::CaptureStdout();
    json::LWriter::getInstance().Write(document);
    textSinkFlush();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  // Standard output of printing the documents in turn.
  template <typename F>
  static std::string stdoutOf(F f) {
    testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

// {"name": value, ...} built in code.
inline json::Object row(std::initializer_list<std::pair<const char *, json::UnknownElement>> members) {
  json::Object o;
  for (const auto &m : members) o[m.first] = m.second;
  return o;
}

}  // namespace testsupport

// The PSoC programming of an IT adapter's board: the image's component header names the kind
// ("PSOC": one application; "PBLP": a bootloader with two applications, of which the inactive
// one is written, made active and verified), the application texts are read line by line from
// memory and sent as bootloader packets (wire/psoc/bootloader.h) through the library's PSoC
// channel (command TL_PSOC_OPERATION). One programming at a time.
#pragma once

#include <cstdint>
#include <string>

class PSOCHandler {
 public:
  // 0 success, -1 failure.
  static int32_t PSOCProgramming(uint32_t ctrlId, const uint8_t *image, uint32_t size);

  // The in-memory line reader: 0 a line read, 1 no text open, 2 the end of the text (a last
  // line without its line feed, or one longer than the line buffer, ends the text too).
  struct LineReader {
    const char *text = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
    void open(const char *t, uint32_t n) { text = t; size = n; position = 0; }
    void close() { text = nullptr; size = 0; position = 0; }
    int readLine(std::string *line);
  };
};

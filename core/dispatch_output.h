#pragma once

// What command dispatch does for the output of a run, at the points where it must:
//
//  - CpControllerMgmt::execute, before the per-controller commands run (and again once
//    the all-controllers form knows how many controllers it found): setDocumentCounts
//    with the number of documents that will be printed, so that JSON output opens the
//    "Controllers" array before the first and closes it after the last.
//  - VWCliRootCp::printResponse: printResponseDocument, which prints the document and
//    closes the output file, so that the next response appends to it anew.
//  - VWCliRootCp::handleOuput: reads and clears DriveFull (text_sink.h) and
//    OutputFileOpenFailed (ct_print.h), clearing outputToFile with them, and reports the
//    failure ("Destination does not have enough space", "Could not generate log file").
//    The sink and the console print service only set the flags.

#include <cstdint>

#include "core/json.h"

void setDocumentCounts(uint32_t documents);

// printDocument, then closeOutputFile.
void printResponseDocument(const json::Object &response);

// Closes the text sink's output file when it is open; a close that fails to write the
// file's last data sets DriveFull. A document written whole is kept: abandonOutputFile goes
// back no further.
void closeOutputFile();

// After a failure of the output file (DriveFull, OutputFileOpenFailed): the sink's and the
// console print service's open files are let go, the output file goes back to what it held
// before the document that failed (removed when the run made it), and what the run prints
// from now on goes to the console.
void abandonOutputFile();

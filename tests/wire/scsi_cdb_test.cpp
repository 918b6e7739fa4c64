/*
 * Compares SCSI command blocks, byte for byte, with layouts written out by hand. A table pairs
 * each builder call with the bytes it must give, and a single test walks the table, checking first
 * the length, then the bytes, then the zero fill behind them. The expected bytes are literals
 * instead of being computed, so a wrong shift or offset in a builder cannot repeat itself in the
 * expectation. A new builder or flag needs only a new row.
 */
#include <gtest/gtest.h>

#include <vector>

#include "wire/scsi/cdb.h"

namespace scsi_cdb_test {

namespace {

// One row of the table. The rows are globals, so their builders run while the program's globals
// are initialised, before the test body starts.
struct CdbCase {
  const char *what;
  // Held by value with its own length and a fixed byte array that may be longer than the command.
  scsi::Cdb cdb;
  // The size of this list is itself an expectation: it must equal the length the builder sets, so
  // trailing zero bytes have to be written out.
  std::vector<uint8_t> bytes; // the CDB's first `length` bytes
};

// The bytes each builder makes, as the devices read them: the flag bits, and the multi-byte
// fields most significant byte first at their offsets.
const CdbCase kCases[] = {
    {"standard INQUIRY", scsi::inquiry(0xFF), {0x12, 0x00, 0x00, 0x00, 0xFF, 0x00}},
    {"INQUIRY VPD page 0 keeps the EVPD bit", scsi::inquiryVpd(0x00, 0x40),
     {0x12, 0x01, 0x00, 0x00, 0x40, 0x00}},
    {"INQUIRY page 0 as standard data", scsi::inquiryPage(0x00, 96),
     {0x12, 0x00, 0x00, 0x00, 96, 0x00}},
    {"INQUIRY other page as VPD", scsi::inquiryPage(0x83, 96),
     {0x12, 0x01, 0x83, 0x00, 96, 0x00}},
    {"REQUEST SENSE", scsi::requestSense(0x14), {0x03, 0x00, 0x00, 0x00, 0x14, 0x00}},
    {"MODE SENSE(6) without block descriptors", scsi::modeSense6(0x08, 0x24, true),
     {0x1A, 0x08, 0x08, 0x00, 0x24, 0x00}},
    {"MODE SENSE(6) with block descriptors", scsi::modeSense6(0x08, 0x24, false),
     {0x1A, 0x00, 0x08, 0x00, 0x24, 0x00}},
    {"MODE SENSE(6) of the SAS PHY subpage",
     scsi::modeSense6Subpage(scsi::kModeProtocolSpecificPort, scsi::kModeSasPhyControlSubpage,
                             0xFF, true),
     {0x1A, 0x08, 0x19, 0x01, 0xFF, 0x00}},
    {"LOG SENSE, allocation big-endian", scsi::logSense(scsi::kLogCumulative | 0x35, 0x019E),
     {0x4D, 0x00, 0x75, 0x00, 0x00, 0x00, 0x00, 0x01, 0x9E, 0x00}},
    {"READ CAPACITY(10)", scsi::readCapacity10(), {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"READ CAPACITY(16), allocation at 10-13", scsi::readCapacity16(0x01020304),
     {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0, 0}},
    {"READ(10), address at 2-5, count at 7-8", scsi::read10(0x11223344, 0x0102),
     {0x28, 0x00, 0x11, 0x22, 0x33, 0x44, 0x00, 0x01, 0x02, 0x00}},
    {"RECEIVE DIAGNOSTIC RESULTS page 0 without PCV", scsi::receiveDiagnostic(0x00, 0x0102),
     {0x1C, 0x00, 0x00, 0x01, 0x02, 0x00}},
    {"RECEIVE DIAGNOSTIC RESULTS page 2 with PCV", scsi::receiveDiagnostic(0x02, 2048),
     {0x1C, 0x01, 0x02, 0x08, 0x00, 0x00}},
    {"SEND DIAGNOSTIC of a page, PF set, length big-endian", scsi::sendDiagnosticPage(0x0123),
     {0x1D, 0x10, 0x00, 0x01, 0x23, 0x00}},
    {"SEND DIAGNOSTIC background short self-test",
     scsi::sendDiagnosticSelfTest(scsi::kSelfTestBackgroundShort),
     {0x1D, 0x20, 0x00, 0x00, 0x00, 0x00}},
    {"READ DEFECT DATA(10)", scsi::readDefectData10(0x0D, 4),
     {0x37, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}},
    {"WRITE BUFFER(10), 24-bit offset and length",
     scsi::writeBuffer10(0x0E, 0x123456, 0xABCDEF),
     {0x3B, 0x0E, 0x00, 0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF, 0x00}},
    {"ATA PASS-THROUGH(12) IDENTIFY DEVICE",
     scsi::ataPassThrough12(scsi::kAtaPioDataIn, scsi::kAtaFromDevice | scsi::kAtaLengthInTpsiu,
                            {0, 0, 0, 0, 0, 0, ata::kIdentifyDevice}),
     {0xA1, 0x08, 0x0B, 0, 0, 0, 0, 0, 0, 0xEC, 0, 0}},
    {"ATA PASS-THROUGH(12) registers in order",
     scsi::ataPassThrough12(scsi::kAtaPioDataOut, scsi::kAtaLengthInBlocks | scsi::kAtaLengthInCount,
                            {0x03, 0x40, 0x01, 0x80, 0x02, ata::kDeviceLegacy,
                             ata::kDownloadMicrocode}),
     {0xA1, 0x0A, 0x06, 0x03, 0x40, 0x01, 0x80, 0x02, 0xA0, 0x92, 0, 0}},
};

// Multi-byte fields show a swapped order only when their bytes differ, as in LOG SENSE, where the
// allocation 0x019E must appear as 0x01 at byte 7 and 0x9E at byte 8.
TEST(ScsiCdbs, BuildersMakeTheBytesTheDevicesRead) {
  for (const CdbCase &c : kCases) {
    SCOPED_TRACE(c.what);
    // Stops at a wrong length, since the comparison below would then only repeat the fault in a
    // longer form.
    ASSERT_EQ(c.bytes.size(), c.cdb.length);
    // Copied into a vector so that a mismatch prints both byte lists whole.
    EXPECT_EQ(c.bytes, std::vector<uint8_t>(c.cdb.bytes, c.cdb.bytes + c.cdb.length));
    // Whatever length the caller sends, the bytes past the CDB are zero.
    for (size_t i = c.cdb.length; i < sizeof c.cdb.bytes; ++i) EXPECT_EQ(0, c.cdb.bytes[i]) << i;
  }
}

} // namespace

}  // namespace scsi_cdb_test

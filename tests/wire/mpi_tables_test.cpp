// The MPI tables: IOC status texts, message function names, the transfer size of each
// pass-through direction and the page sizes known beforehand.
#include <gtest/gtest.h>

#include <string>

#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/mpi/device_pages.h"
#include "wire/mpi/driver_request.h"
#include "wire/mpi/pages.h"

namespace mpi_tables_test {

namespace {

// A status without a text must come back as an empty string, never as null: EXPECT_STREQ tells ""
// from a null pointer, so the rows for gaps fail if the lookup returns null.
TEST(MpiTables, IocStatusTextsAndTheGapsBetweenThem) {
  const struct {
    uint32_t status;
    const char *text;
  } cases[] = {
      {MPI_IOCSTATUS_SUCCESS, "Success"},
      {MPI_IOCSTATUS_CONFIG_CANT_COMMIT, "Can't Commit"},
      {MPI_IOCSTATUS_DIAGNOSTIC_RELEASED, "Diagnostic Buffer Released"},
      {0x05, ""},   // between Internal Error and Insufficient Resources
      {0x41, ""},   // between Recovered Error and Invalid Bus
      {MPI_IOCSTATUS_SAS_SMP_DATA_OVERRUN, ""}, // named, but the library reports no text
      {0x8022, ""}, // the log-info bit is the caller's to strip
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(c.text, mpi_wire::iocStatusText(c.status)) << std::hex << c.status;
  }
}

// The two constants count in different units: the SCSI IO offset is in 32-bit words, hence the
// factor 4, while the NVMe request head is in bytes.
TEST(MpiTables, TheScsiIoDataElementFollowsTheRequest) {
  EXPECT_EQ(sizeof(MPI_SCSI_IO_REQUEST), mpi_wire::kMpiScsiIoSglOffset * 4u);
  EXPECT_EQ(sizeof(MPI_NVME_ENCAPSULATED_REQUEST), mpi_wire::kMpiNvmeRequestHead);
}

TEST(MpiTables, FunctionTraceNamesGoBothWays) {
  for (uint8_t f : {MPI_FUNCTION_CONFIG, MPI_FUNCTION_IOC_FACTS, MPI_FUNCTION_TOOLBOX,
                    MPI_FUNCTION_NVME_ENCAPSULATED}) {
    const char *name = mpi_wire::functionTraceName(f);
    // The assertion stops the test here, so a missing name is reported as such and is not passed
    // on to the reverse lookup.
    ASSERT_NE(nullptr, name) << int(f);
    EXPECT_EQ(f, mpi_wire::functionOfTraceName(name));
  }
  // A code without a name gives null, while an unknown or null name gives -1, which no uint8_t
  // function code can equal.
  EXPECT_EQ(nullptr, mpi_wire::functionTraceName(0x02));
  EXPECT_EQ(-1, mpi_wire::functionOfTraceName("nonsense"));
  EXPECT_EQ(-1, mpi_wire::functionOfTraceName(nullptr));
}

// With 100 bytes to write and 200 to read, a single direction yields its own size. Both directions
// pack the two into one word, the write size in the upper 16 bits: (100 << 16) | 200 = 6553800.
TEST(MpiTables, TransferSizeOfEachDirection) {
  const struct {
    uint16_t direction;
    bool itCopy;
    bool valid;
    uint32_t transfer;
  } cases[] = {
      {mpi_wire::kMpiDirRead, true, true, 200},
      {mpi_wire::kMpiDirWrite, false, true, 100},
      {mpi_wire::kMpiDirBoth, true, true, (100u << 16) | 200u},
      {0x4001, false, true, 100}, // both copies take 0x4000 on top
      {0x2000, true, true, 200},  // only the IT copy takes 0x2000
      {0x2000, false, false, 0},
      {2, true, false, 0},
      {0x8001, true, false, 0},
  };
  for (const auto &c : cases) {
    uint32_t transfer = 0;
    EXPECT_EQ(c.valid, mpi_wire::mpiTransferSize(c.direction, 100, 200, c.itCopy, &transfer))
        << std::hex << c.direction << " it " << c.itCopy;
    // A refused direction is judged by the return value alone; the 0 in its row is a filler that
    // is not compared.
    if (c.valid) {
      EXPECT_EQ(c.transfer, transfer) << std::hex << c.direction;
    }
  }
}

// The data starts behind a 28-byte head and the reply frame, whose size is given in 4-byte words:
// 32 words give 28 + 128 = 156.
TEST(MpiTables, ReadDataFollowsTheAdaptersReplyFrame) {
  EXPECT_EQ(28u + 32u * 4u, mpi_wire::mpiReadDataOffset(32));
  EXPECT_EQ(28u, mpi_wire::mpiReadDataOffset(0));
}

TEST(MpiTables, KnownPageSizes) {
  using namespace mpi_wire;
  // Size 0 means that the page's size is not known beforehand. Plain and extended page types share
  // the one type argument, and the number alone does not decide: page 31 has 8 bytes as a
  // manufacturing page and 12 as an extended one.
  const struct {
    uint32_t type, number, size;
  } cases[] = {
      {kMpiPageTypeIoUnit, 7, 40},        {kMpiPageTypeIoUnit, 2, 0},
      {kMpiPageTypeIoUnit, 12, 0},        {kMpiPageTypeIoc, 6, 60},
      {kMpiPageTypeManufacturing, 4, 108}, {kMpiPageTypeManufacturing, 31, 8},
      {kMpiPageTypeManufacturing, 32, 0}, {kMpiExtPageTypeSasPhy, 4, 40},
      {kMpiExtPageTypeExtManufacturing, 31, 12}, {kMpiExtPageTypeEthernet, 1, 156},
      {0x03, 0, 0},                        {kMpiExtPageTypePcieIoUnit, 0, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.size, mpiKnownPageSize(c.type, c.number)) << c.type << "/" << c.number;
  }
}

}  // namespace

}  // namespace mpi_tables_test

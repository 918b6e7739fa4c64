// What the IT copy's enclosure lists ask the enclosure behind the emulated machine's IT adapter:
// the lists of one session (a command asks the short list, then the extended one twice, its
// size first) read the enclosure's pages and its fabric pages once, answer alike, and read
// them again after a command that may change the adapter; the status commands read their own.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "emu/request_trace.h"
#include "tarnlib/encl_status.h"
#include "tarnlib/tarnlib.h"
#include "tests/support/emulated_machine.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/mpi/pages.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/ses_pages.h"
#include "wire/vki/vx_encl_list.h"

namespace encl_list_reads_test {

namespace {

using tarnlib_test::block;
using tarnlib_test::kIt;

// The requests of one stretch of the session, by what they ask.
struct Asked {
  int config = 0;     // RECEIVE DIAGNOSTIC of the configuration page
  int status = 0;     // of the status page
  int additional = 0; // of the additional status page
  int enclosurePage = 0;
  int devicePage = 0;
  int connectors = 0; // manufacturing page 7
};

Asked asked() {
  Asked a;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    if (r.mpiFunction == MPI_FUNCTION_SCSI_IO_REQUEST && r.sent.size() >= sizeof(MPI_SCSI_IO_REQUEST)) {
      const uint8_t *cdb = &r.sent[offsetof(MPI_SCSI_IO_REQUEST, cdb)];
      if (cdb[0] != scsi::kReceiveDiagnostic) continue;
      a.config += cdb[2] == kSesConfigPage;
      a.status += cdb[2] == kSesStatusPage;
      a.additional += cdb[2] == kSesAdditionalStatusPage;
    }
    if (r.configAction == mpi_wire::kMpiConfigActionReadCurrent && r.pageNumber == 0) {
      a.enclosurePage += r.pageType == mpi_wire::kMpiExtPageTypeEnclosure;
      a.devicePage += r.pageType == mpi_wire::kMpiExtPageTypeSasDevice;
    }
    a.connectors += r.configAction == mpi_wire::kMpiConfigActionReadCurrent &&
                    r.pageType == mpi_wire::kMpiPageTypeManufacturing && r.pageNumber == 7;
  }
  return a;
}

class EnclosureListReads : public ::testing::Test {
 protected:
  void SetUp() override {
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  }
  void TearDown() override {
    emu::stopRequestTrace();
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
  }

  // One short list, one extended list as a command reads it (its size, then the whole), and
  // the requests they sent.
  Asked lists(VX_ENCL_LIST *shortList, std::vector<uint8_t> *extended) {
    emu::startRequestTrace();
    *shortList = {};
    TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST, kIt, shortList, sizeof *shortList);
    EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
    extended->assign(kVxEnclExtListFirstReadSize, 0);
    for (int read = 0; read < 2; ++read) {
      b = block(TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST, kIt, extended->data(),
                static_cast<uint32_t>(extended->size()));
      b.cmdParam_1b[0] = 1;
      EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
      VX_ENCL_EXT_LIST head;
      std::memcpy(&head, extended->data(), sizeof head);
      if (head.size > extended->size() && head.size < 0x10000) extended->resize(head.size, 0);
    }
    const Asked a = asked();
    emu::stopRequestTrace();
    return a;
  }

  test_support::EmulatedMachine machine;
};

}  // namespace

TEST_F(EnclosureListReads, AskTheEnclosureOnceAndAgainAfterAChange) {
  VX_ENCL_LIST first;
  std::vector<uint8_t> firstExt;
  const Asked a = lists(&first, &firstExt);
  ASSERT_EQ(1u, first.count);
  EXPECT_EQ(1, a.config);
  EXPECT_EQ(1, a.status) << "the fault bit of the lists comes from one read";
  EXPECT_EQ(1, a.additional);
  EXPECT_LE(a.enclosurePage, 1);
  EXPECT_LE(a.devicePage, 2) << "the enclosure's page and its expander's";

  VX_ENCL_LIST again;
  std::vector<uint8_t> againExt;
  const Asked b = lists(&again, &againExt);
  EXPECT_EQ(0, b.config + b.status + b.additional + b.enclosurePage + b.devicePage + b.connectors);
  EXPECT_EQ(0, std::memcmp(&first, &again, sizeof first)) << "the lists answer alike";
  EXPECT_EQ(firstExt, againExt);

  // A command that may change the adapter (a sensor's thresholds): the lists ask again.
  std::vector<uint8_t> thresholds(32, 0);
  thresholds[0] = 45 + 20;
  thresholds[1] = 10 + 20;
  TL_LIB_CMD_PARAM_S set = block(TL_ENCL_CMD_TYPE, TL_SET_ENCL_ELEMENT, kIt, thresholds.data(),
                                 static_cast<uint32_t>(thresholds.size()));
  set.devId = first.encl[0].device_id;
  set.cmdParam_1b[0] = TL_ENCL_ELEMENT_TEMPERATURE;
  ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIT(&set));
  const Asked c = lists(&again, &againExt);
  EXPECT_EQ(1, c.config);
  EXPECT_EQ(1, c.status);
  EXPECT_EQ(1, c.additional);
}

TEST_F(EnclosureListReads, LeaveTheStatusCommandsTheirOwnReads) {
  VX_ENCL_LIST list;
  std::vector<uint8_t> ext;
  lists(&list, &ext);
  ASSERT_EQ(1u, list.count);
  std::vector<uint8_t> data(512, 0);
  TL_LIB_CMD_PARAM_S b = block(TL_ENCL_CMD_TYPE, TL_GET_ENCL_STATUS, kIt, data.data(),
                               static_cast<uint32_t>(data.size()));
  b.devId = list.encl[0].device_id;
  emu::startRequestTrace();
  ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  const Asked a = asked();
  EXPECT_EQ(1, a.config);
  EXPECT_EQ(1, a.status) << "the status command reports the states as they are now";
}

}  // namespace encl_list_reads_test

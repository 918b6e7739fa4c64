// Device pass-through through the library's entries on a fake adapter with devices: the
// record checks before anything is sent, underrun, sense forms and the busy retries of each
// copy, SATA, SMP and NVMe answers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tarnlib/passthru.h"
#include "tarnlib/tarnlib.h"
#include "tests/tarnlib/fake_devices_support.h"

namespace passthru_test {

namespace {

using tarnlib_test::block;
using tarnlib_test::FakeDevice;
using tarnlib_test::FakeDevices;
using tarnlib_test::FakeMachine;

using tarnlib_test::kIt;
using tarnlib_test::kIr3;

// Sends pass-through records through the library's entries to a fake adapter with one drive and
// checks what comes back. start builds the adapter with its devices and starts the library copy
// that belongs to the adapter type; a test then fills a raw record and hands it to send, which
// wraps it in a command block. The answer is written over the record, so the tests read status,
// sense and data through a struct laid over the same bytes. A test that calls start in a loop must
// call TearDown at the end of each round.
class Passthru : public ::testing::Test {
protected:
  // Both copies are exited whichever one was started, and a looping test has this run once more by
  // the framework after its last round. Exiting a copy that is not running therefore has to be
  // harmless.
  void TearDown() override {
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
    tarnlib_test::exitLibrary(ProcessLibCommandIR3);
  }
  // One direct-attached drive (device id 0, handle `handle`) on an adapter of the type.
  FakeDevice &start(uint32_t adapterType, uint16_t handle = 0x12) {
    // The assignment overwrites whatever the call had stored in the adapter, so the next line adds
    // it again with its type.
    machine.addAdapter(0, adapterType) = tarnlib_test::FakeAdapter(); // a fresh port each time
    devices = std::make_unique<FakeDevices>(machine.addAdapter(0, adapterType));
    FakeDevice d;
    d.handle = handle;
    d.sasAddress = 0x500A000000000012ull;
    d.deviceInfo = 0x0C01;
    devices->add(d);
    tarnlib_test::FakeEnclosure hba;
    hba.handle = 1;
    hba.flags = 0;
    devices->addEnclosure(hba);
    // The drive and the enclosure are added before this and before the library starts, so that its
    // first look at the adapter can find them.
    devices->install();
    TL_CTRL_LIST_S list = {};
    // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(entry(adapterType), &list));
    // This is the device the fake answers from, not the local copy, so a test can change its
    // behaviour after the start. The reference is good until the next start replaces devices.
    return devices->device(handle);
  }
  static TL_ENTRY entry(uint32_t adapterType) {
    return adapterType == 7 ? ProcessLibCommandIT : ProcessLibCommandIR3;
  }
  // A SCSI record reading `length` bytes with the CDB.
  static std::vector<uint8_t> scsiRecord(std::vector<uint8_t> cdb, uint32_t length) {
    // The data follows the head in one buffer: with a head of 64 bytes, a read of 96 makes a
    // record of 160.
    std::vector<uint8_t> raw(TL_SCSI_PASSTHRU_HDR_LEN + length, 0);
    auto *r = reinterpret_cast<TL_SCSI_PASSTHRU_S *>(raw.data());
    r->direction = TL_DIR_READ;
    r->readControl = 1;
    r->timeout = 10;
    r->cdbLength = static_cast<uint8_t>(cdb.size());
    // Nothing bounds the copy, so the CDB must fit the record's field. The test of a 17 byte CDB
    // changes the length byte alone.
    std::memcpy(r->cdb, cdb.data(), cdb.size());
    r->dataSize = length;
    return raw;
  }
  // The declared size is separate from the buffer's, so a test can claim a cut record while the
  // memory behind it stays whole.
  static TL_STATUS send(TL_ENTRY e, uint32_t ctrl, uint8_t cmd, std::vector<uint8_t> *raw,
                        uint32_t size) {
    TL_LIB_CMD_PARAM_S b = block(TL_PASSTHRU_CMD_TYPE, cmd, ctrl, raw->data(), size);
    return e(&b);
  }

  FakeMachine machine;
  std::unique_ptr<FakeDevices> devices;
};

TEST_F(Passthru, AShortTransferIsSuccessWithTheCountInTheRecord) {
  start(7);
  // An INQUIRY for vital product data page 0x83 with an allocation length of 0x0200, the same 512
  // bytes the record has room for. The drive gives 256, and dataSize goes from 512 to 256.
  std::vector<uint8_t> raw = scsiRecord({0x12, 0x01, 0x83, 0x02, 0x00, 0x00}, 512);
  ASSERT_EQ(TL_SUCCESS, send(ProcessLibCommandIT, kIt, TL_SCSI_PASSTHRU, &raw,
                             static_cast<uint32_t>(raw.size())));
  const auto *r = reinterpret_cast<const TL_SCSI_PASSTHRU_S *>(raw.data());
  EXPECT_EQ(256u, r->dataSize);
  EXPECT_EQ(0x12, r->device); // the target id replaced the device id
  // Byte 1 of such a page is its page code, which shows that the data starts right behind the
  // head.
  EXPECT_EQ(0x83, r->data[1]);
}

TEST_F(Passthru, RecordsAreCheckedBeforeAnythingIsSent) {
  start(7);
  // Counted after the start, whose own exchanges must not be taken for those of the refused
  // records.
  const int sent = machine.adapter(0).exchanges;
  std::vector<uint8_t> raw = scsiRecord({0x12, 0, 0, 0, 96, 0}, 96);
  // The edits reach fields by byte offset: in a SCSI record 0 is the device id, 4 the direction
  // and 11 the CDB length. A size of 64 + 95 is one byte short of the 96 that dataSize asks for.
  // The SMP lengths 40 and 8 need 48 bytes behind a head that itself runs past byte 20, more than
  // a record of 64 can hold.
  const struct {
    const char *what;
    uint8_t cmd;
    uint32_t size;
    void (*edit)(std::vector<uint8_t> *);
    TL_STATUS status;
  } cases[] = {
      {"SCSI head cut", TL_SCSI_PASSTHRU, 63, nullptr, TL_ERR_INCORRECT_DATA_SIZE},
      {"SCSI data past the record", TL_SCSI_PASSTHRU, 64 + 95, nullptr, TL_ERR_INCORRECT_DATA_SIZE},
      {"SCSI direction 3", TL_SCSI_PASSTHRU, 64 + 96,
       [](std::vector<uint8_t> *r) { (*r)[4] = TL_DIR_INVALID; }, TL_ERR_INVALID_DIRECTION},
      {"SCSI CDB of 17", TL_SCSI_PASSTHRU, 64 + 96,
       [](std::vector<uint8_t> *r) { (*r)[11] = 17; }, TL_ERR_INVALID_PARAM},
      {"SCSI unknown device", TL_SCSI_PASSTHRU, 64 + 96,
       [](std::vector<uint8_t> *r) { (*r)[0] = 9; }, TL_ERR_NO_DEVICE},
      {"SMP head cut", TL_SMP_PASSTHRU, 23, nullptr, TL_ERR_INCORRECT_DATA_SIZE},
      {"SMP lengths past the record", TL_SMP_PASSTHRU, 64,
       [](std::vector<uint8_t> *r) { (*r)[16] = 40, (*r)[20] = 8; }, TL_ERR_INCORRECT_DATA_SIZE},
      {"STP head cut", TL_STP_PASSTHRU, 39, nullptr, TL_ERR_INCORRECT_DATA_SIZE},
      {"STP status bytes over 28", TL_STP_PASSTHRU, 160,
       [](std::vector<uint8_t> *r) { (*r)[32] = 29; }, TL_ERR_INCORRECT_DATA_SIZE},
      {"NVMe head cut", TL_NVME_ENCAP_PASSTHRU, 227, nullptr, TL_ERR_INCORRECT_DATA_SIZE},
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> r = raw;
    // With 256 bytes, each declared size and each edited offset in the table stays inside the
    // buffer.
    r.resize(std::max<size_t>(r.size(), 256), 0);
    if (c.edit) c.edit(&r);
    EXPECT_EQ(c.status, send(ProcessLibCommandIT, kIt, c.cmd, &r, c.size)) << c.what;
  }
  // NVMe: a command of 129 bytes and an error response of 33.
  for (uint16_t cmdLength : {129, 64}) {
    std::vector<uint8_t> r(TL_NVME_PASSTHRU_HDR_LEN, 0);
    auto *n = reinterpret_cast<TL_NVME_ENCAP_PASSTHRU_S *>(r.data());
    n->cmdLength = cmdLength;
    // Each round breaks one limit: 129 goes with an allowed 16, and 64 with 33, so neither refusal
    // can stand in for the other.
    n->errorResponseLength = cmdLength == 64 ? 33 : 16;
    EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE,
              send(ProcessLibCommandIT, kIt, TL_NVME_ENCAP_PASSTHRU, &r,
                   static_cast<uint32_t>(r.size())));
  }
  // One comparison covers all the records above: a single one that got through would raise the
  // count.
  EXPECT_EQ(sent, machine.adapter(0).exchanges);
}

TEST_F(Passthru, ANotReadyDriveIsAskedAgainEachSecondOnlyInTheItCopy) {
  // notReady is the number of refusals still to come, and each refused attempt takes one. With 3,
  // three attempts are refused, each followed by a sleep, and the fourth succeeds. With 30, the
  // copy gives up after 21 refusals and 30 - 21 leaves 9; the last refusal is slept on too, hence
  // 21 sleeps.
  const struct {
    uint32_t adapterType;
    bool descriptor;
    uint32_t notReady;
    TL_STATUS status;
    int sleeps;
    uint32_t left;
  } cases[] = {
      {7, false, 3, TL_SUCCESS, 3, 0},
      {7, true, 3, TL_SUCCESS, 3, 0},         // the descriptor form decodes alike
      {7, false, 30, TL_ERR_SCSI_BUSY, 21, 9}, // 21 attempts, 20 of them repeats
      {6, false, 3, TL_SUCCESS, 0, 2},        // the IR3 copy asks once
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.notReady);
    FakeDevice &d = start(c.adapterType);
    // Set after start, so that commands sent while the library starts can't use up refusals.
    d.notReady = c.notReady;
    d.descriptorSense = c.descriptor;
    // The machine outlives the rows, so only the difference from here belongs to this command.
    const int slept = machine.sleeps();
    std::vector<uint8_t> raw = scsiRecord({0x12, 0, 0, 0, 96, 0}, 96);
    const TL_ENTRY e = entry(c.adapterType);
    EXPECT_EQ(c.status, send(e, c.adapterType == 7 ? kIt : kIr3, TL_SCSI_PASSTHRU, &raw,
                             static_cast<uint32_t>(raw.size())));
    EXPECT_EQ(c.sleeps, machine.sleeps() - slept);
    EXPECT_EQ(c.left, d.notReady);
    const auto *r = reinterpret_cast<const TL_SCSI_PASSTHRU_S *>(raw.data());
    if (c.adapterType == 6) {
      // The IR3 copy's answer follows the IOC status alone: no SCSI status, the sense data.
      EXPECT_EQ(0, r->scsiStatus);
      // 0x70 is current sense in the fixed form; byte 12 is the additional sense code, where 0x04
      // means the unit is not ready.
      EXPECT_EQ(0x70, r->senseData[0]);
      EXPECT_EQ(0x04, r->senseData[12]);
    }
    // The copy must be stopped before the next start replaces the adapter and devices it is using.
    TearDown();
  }
}

// A drive's refusal is its answer behind either copy: CHECK CONDITION with its sense, though
// the IOC took the reply.
TEST_F(Passthru, ARefusingDriveKeepsItsCheckConditionInBothCopies) {
  for (uint32_t adapterType : {7u, 6u}) {
    SCOPED_TRACE(adapterType);
    FakeDevice &d = start(adapterType);
    d.inquiryFails = true;
    std::vector<uint8_t> raw = scsiRecord({0x12, 0, 0, 0, 96, 0}, 96);
    EXPECT_EQ(TL_SUCCESS, send(entry(adapterType), adapterType == 7 ? kIt : kIr3, TL_SCSI_PASSTHRU,
                               &raw, static_cast<uint32_t>(raw.size())));
    const auto *r = reinterpret_cast<const TL_SCSI_PASSTHRU_S *>(raw.data());
    EXPECT_EQ(2, r->scsiStatus);
    // The sense key is the low four bits of byte 2, with flags above it; 5 is ILLEGAL REQUEST.
    EXPECT_EQ(0x05, r->senseData[2] & 0x0F);
    TearDown();
  }
}

TEST_F(Passthru, SmpFailuresAreFailures) {
  start(7);
  // A SAS status fails the command with a general error, while an IOC status is carried in the
  // error code itself. Of the failures, only 0x91 still brings the response back.
  const struct {
    uint8_t sasStatus;
    uint16_t iocStatus;
    TL_STATUS status;
    bool copied;
  } cases[] = {
      {0, 0, TL_SUCCESS, true},
      {2, 0, TL_ERR_IOCTL_FAILED, false},
      {0, 0x04, TL_ERR_IOC_STATUS_BASE | 0x04, false},
      {0, 0x07, TL_ERR_IOC_STATUS_BASE | 0x07, false},
      {0, 0x91, TL_ERR_IOC_STATUS_BASE | 0x91, true},
  };
  for (const auto &c : cases) {
    devices->smpSasStatus = c.sasStatus;
    devices->smpIocStatus = c.iocStatus;
    // Room for a response of 16 bytes and a request of 8. The zeros matter: a first data byte
    // still 0 shows that no response was copied.
    std::vector<uint8_t> raw(TL_SMP_PASSTHRU_HDR_LEN + 16 + 8, 0);
    auto *r = reinterpret_cast<TL_SMP_PASSTHRU_S *>(raw.data());
    r->sasAddress = 0x500A000000000030ull;
    r->responseLength = 16;
    r->requestLength = 8;
    EXPECT_EQ(c.status, send(ProcessLibCommandIT, kIt, TL_SMP_PASSTHRU, &raw,
                             static_cast<uint32_t>(raw.size())))
        << int(c.sasStatus) << " " << c.iocStatus;
    // The SAS status reaches the record even when the command fails and the response does not.
    EXPECT_EQ(c.sasStatus, r->sasStatus);
    EXPECT_EQ(c.copied ? 0x41 : 0x00, r->data[0]);
  }
}

TEST_F(Passthru, SataAndNvmeAnswersComeBackIntoTheirRecords) {
  start(7);
  // The status bytes and the data share the area behind the head, so 20 bytes of status put the
  // first data byte at data[20].
  std::vector<uint8_t> raw(TL_STP_PASSTHRU_HDR_LEN + 20 + 512, 0);
  auto *s = reinterpret_cast<TL_STP_PASSTHRU_S *>(raw.data());
  s->direction = TL_DIR_READ;
  s->statusLength = 20;
  s->dataSize = 512;
  ASSERT_EQ(TL_SUCCESS, send(ProcessLibCommandIT, kIt, TL_STP_PASSTHRU, &raw,
                             static_cast<uint32_t>(raw.size())));
  EXPECT_EQ(0x34, s->data[0]);  // the status FIS first
  EXPECT_EQ(0x5A, s->data[20]); // then the data
  EXPECT_EQ(0x12, s->device);

  std::vector<uint8_t> nv(TL_NVME_PASSTHRU_HDR_LEN + 64, 0);
  auto *n = reinterpret_cast<TL_NVME_ENCAP_PASSTHRU_S *>(nv.data());
  n->direction = TL_DIR_READ;
  n->cmdLength = 64;
  n->errorResponseLength = 16;
  n->dataSize = 64;
  ASSERT_EQ(TL_SUCCESS, send(ProcessLibCommandIT, kIt, TL_NVME_ENCAP_PASSTHRU, &nv,
                             static_cast<uint32_t>(nv.size())));
  EXPECT_EQ(0x77, n->errorResponse[0]);
  // The error response asked for is 16 bytes long, so the byte after it must stay untouched.
  EXPECT_EQ(0x00, n->errorResponse[16]);
  EXPECT_EQ(0x66, n->data[0]);
}

TEST_F(Passthru, AnStpTargetThatDoesNotFitItsByteIsRefused) {
  // 0x112 needs nine bits; cut to a byte it would become 0x12 and name another target.
  start(7, 0x112);
  const int sent = machine.adapter(0).exchanges;
  // A bare head asks for no status and no data, so its lengths give no reason to refuse it.
  std::vector<uint8_t> raw(TL_STP_PASSTHRU_HDR_LEN, 0);
  EXPECT_EQ(TL_ERR_INVALID_PARAM, send(ProcessLibCommandIT, kIt, TL_STP_PASSTHRU, &raw,
                                       static_cast<uint32_t>(raw.size())));
  EXPECT_EQ(sent, machine.adapter(0).exchanges);
}

} // namespace

}  // namespace passthru_test

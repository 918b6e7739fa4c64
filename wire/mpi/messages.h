// The MPI request and reply messages the library sends through the MPI pass-through
// (wire/mpi/driver_request.h) and the emulated adapters answer. Only what is named is read or
// written; reserved bytes are named by their offset. All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// What every reply starts with; the IOC status and the log information stand in each reply
// at the same offsets.
struct MPI_DEFAULT_REPLY {
  uint8_t reserved_0[3];
  uint8_t function;    // 3
  uint8_t reserved_4[10];
  uint16_t iocStatus;  // 14: MPI_IOCSTATUS_*, bit 15 log information available
  uint32_t iocLogInfo; // 16
};

// Configuration request (function CONFIG): the image the library keeps up to the page
// address. Page header (20..23) and page address as wire/mpi/pages.h names them.
struct MPI_CONFIG_REQUEST {
  uint8_t action;          // 0: kMpiConfigAction...
  uint8_t sglFlags;        // 1
  uint8_t chainOffset;     // 2
  uint8_t function;        // 3: MPI_FUNCTION_CONFIG
  uint16_t extPageLength;  // 4: dwords (extended pages)
  uint8_t extPageType;     // 6
  uint8_t msgFlags;        // 7
  uint8_t vp_id;           // 8
  uint8_t vf_id;           // 9
  uint8_t reserved_10[10];
  uint8_t pageVersion;     // 20
  uint8_t pageLength;      // 21: dwords
  uint8_t pageNumber;      // 22
  uint8_t pageType;        // 23: low four bits the type (0x0F extended), high four attributes
  uint32_t pageAddress;    // 24
};

// Configuration reply: the page header of the page asked for.
struct MPI_CONFIG_REPLY {
  uint8_t action;          // 0
  uint8_t sglFlags;        // 1
  uint8_t msgLength;       // 2
  uint8_t function;        // 3
  uint16_t extPageLength;  // 4: dwords
  uint8_t extPageType;     // 6
  uint8_t msgFlags;        // 7
  uint8_t reserved_8[6];
  uint16_t iocStatus;      // 14
  uint32_t iocLogInfo;     // 16
  uint8_t pageVersion;     // 20
  uint8_t pageLength;      // 21: dwords
  uint8_t pageNumber;      // 22
  uint8_t pageType;        // 23
};

// IOC FACTS request (12 bytes, function IOC_FACTS) and reply (68 bytes).
struct MPI_IOC_FACTS_REQUEST {
  uint8_t reserved_0[3];
  uint8_t function; // 3
  uint8_t reserved_4[8];
};

struct MPI_IOC_FACTS_REPLY {
  uint16_t msgVersion;             // 0: 0x0105, 0x0206, ...
  uint8_t msgLength;               // 2
  uint8_t function;                // 3
  uint16_t headerVersion;          // 4
  uint8_t iocNumber;               // 6
  uint8_t msgFlags;                // 7
  uint8_t vp_id;                   // 8
  uint8_t vf_id;                   // 9
  uint16_t reserved_10;
  uint16_t iocExceptions;          // 12
  uint16_t iocStatus;              // 14
  uint32_t iocLogInfo;             // 16
  uint8_t maxChainDepth;           // 20
  uint8_t whoInit;                 // 21
  uint8_t numberOfPorts;           // 22
  uint8_t maxMsixVectors;          // 23
  uint16_t requestCredit;          // 24
  uint16_t productId;              // 26
  uint32_t iocCapabilities;        // 28: kMpiIocCapIntegratedRaid, ...
  uint32_t fwVersion;              // 32
  uint16_t iocRequestFrameSize;    // 36
  uint16_t iocMaxChainSegmentSize; // 38
  uint16_t maxInitiators;          // 40
  uint16_t maxTargets;             // 42
  uint16_t maxSasExpanders;        // 44
  uint16_t maxEnclosures;          // 46
  uint16_t protocolFlags;          // 48
  uint16_t highPriorityCredit;     // 50
  uint16_t maxReplyDescriptorPostQueueDepth; // 52
  uint8_t replyFrameSize;          // 54: dwords; bounds every reply copy
  uint8_t maxVolumes;              // 55
  uint16_t maxDevHandle;           // 56
  uint16_t maxPersistentEntries;   // 58
  uint16_t minDevHandle;           // 60
  uint8_t reserved_62[6];
};

// PORT FACTS request (12 bytes, function PORT_FACTS) and reply (28 bytes).
struct MPI_PORT_FACTS_REQUEST {
  uint8_t reserved_0[3];
  uint8_t function;   // 3
  uint8_t reserved_4[4];
  uint8_t portNumber; // 8
  uint8_t reserved_9[3];
};

struct MPI_PORT_FACTS_REPLY {
  uint8_t reserved_0[3];
  uint8_t function;     // 3
  uint8_t reserved_4[4];
  uint8_t portNumber;   // 8
  uint8_t reserved_9[5];
  uint16_t iocStatus;   // 14
  uint32_t iocLogInfo;  // 16
  uint8_t reserved_20[1];
  uint8_t portType;     // 21
  uint8_t reserved_22[2];
  uint16_t maxPostedCmdBuffers; // 24
  uint8_t reserved_26[2];
};

// IO UNIT CONTROL request (44 bytes, function IO_UNIT_CONTROL) and reply (20 bytes).
struct MPI_IO_UNIT_CONTROL_REQUEST {
  uint8_t operation;  // 0: kMpiIoUnitOp...
  uint8_t reserved_1[2];
  uint8_t function;   // 3
  uint8_t reserved_4[4];
  uint8_t vp_id;      // 8
  uint8_t vf_id;      // 9
  uint8_t reserved_10[4];
  uint8_t phyNum;     // 14: operation kMpiIoUnitOpClearPhyErrorLog
  uint8_t reserved_15[29];
};

struct MPI_IO_UNIT_CONTROL_REPLY {
  uint8_t operation;   // 0
  uint8_t reserved_1[2];
  uint8_t function;    // 3
  uint8_t reserved_4[10];
  uint16_t iocStatus;  // 14
  uint32_t iocLogInfo; // 16
};

// FW_UPLOAD request (48 bytes with its data element) and reply (24 bytes). An ImageSize of 0
// only asks the image's size (ActualImageSize).
struct MPI_FW_UPLOAD_REQUEST {
  uint8_t imageType;    // 0: kMpiFwImage...
  uint8_t reserved_1[2];
  uint8_t function;     // 3: MPI_FUNCTION_FW_UPLOAD
  uint8_t reserved_4[20];
  uint32_t imageOffset; // 24
  uint32_t imageSize;   // 28
  uint8_t reserved_32[16];
};

struct MPI_FW_UPLOAD_REPLY {
  uint8_t imageType;        // 0
  uint8_t reserved_1[2];
  uint8_t function;         // 3
  uint8_t reserved_4[10];
  uint16_t iocStatus;       // 14
  uint32_t iocLogInfo;      // 16
  uint32_t actualImageSize; // 20
};

// FW_DOWNLOAD request (48 bytes with its data element) and reply (20 bytes).
struct MPI_FW_DOWNLOAD_REQUEST {
  uint8_t imageType;       // 0
  uint8_t reserved_1[2];
  uint8_t function;        // 3: MPI_FUNCTION_FW_DOWNLOAD
  uint8_t reserved_4[3];
  uint8_t msgFlags;        // 7: bit 0 last segment
  uint8_t reserved_8[4];
  uint32_t totalImageSize; // 12
  uint8_t reserved_16[8];
  uint32_t imageOffset;    // 24
  uint32_t imageSize;      // 28
  uint8_t reserved_32[16];
};

// TOOLBOX clean request (16 bytes) and its 20-byte reply (MPI_DEFAULT_REPLY).
struct MPI_TOOLBOX_CLEAN_REQUEST {
  uint8_t tool;        // 0: kMpiToolboxClean
  uint8_t reserved_1[2];
  uint8_t function;    // 3: MPI_FUNCTION_TOOLBOX
  uint8_t reserved_4[4];
  uint8_t vp_id;       // 8
  uint8_t vf_id;       // 9
  uint8_t reserved_10[2];
  uint32_t flags;      // 12: kMpiToolboxClean... flags
};

// TOOLBOX ISTWI (two-wire bus) request, built in 60 bytes: all 60 are sent to reserve and
// release the bus, the first 48 to read, write and read the version. Reply 28 bytes.
struct MPI_TOOLBOX_ISTWI_REQUEST {
  uint8_t tool;          // 0: kMpiToolboxIstwi
  uint8_t reserved_1[2];
  uint8_t function;      // 3: MPI_FUNCTION_TOOLBOX
  uint8_t reserved_4[3];
  uint8_t msgFlags;      // 7: 1
  uint16_t reserved_8;   // 8: 0
  uint8_t reserved_10[11];
  uint8_t action;        // 21: kMpiIstwi...
  uint8_t reserved_22;
  uint8_t reserved_23;   // 23: 0
  uint16_t txDataLength; // 24: bytes written
  uint16_t rxDataLength; // 26: bytes read
  uint32_t reserved_28;
  uint32_t deviceAddress; // 32: kMpiIstwiAddress...
  uint32_t reserved_36;
  uint8_t reserved_40[20];
};

struct MPI_TOOLBOX_ISTWI_REPLY {
  uint8_t tool;        // 0
  uint8_t reserved_1[2];
  uint8_t function;    // 3
  uint8_t reserved_4[10];
  uint16_t iocStatus;  // 14
  uint32_t iocLogInfo; // 16
  uint8_t reserved_20[8];
};

#pragma pack(pop)

namespace mpi_wire {

// IOC capabilities (IOC facts, u32 at 28).
inline constexpr uint32_t kMpiIocCapIntegratedRaid = 0x1000;

// IO unit control operations.
inline constexpr uint8_t kMpiIoUnitOpClearPhyErrorLog = 0x08;
inline constexpr uint8_t kMpiIoUnitOpPhyLoopbackDiag = 0x83;

// Toolbox tools and the clean flags the library sends.
inline constexpr uint8_t kMpiToolboxClean = 0;
inline constexpr uint8_t kMpiToolboxIstwi = 3;
inline constexpr uint32_t kMpiToolboxIstwiSendSize = 48;     // read, write, version
inline constexpr uint32_t kMpiToolboxIstwiBusRequestSize = 60; // reserve, release

// ISTWI actions and device address words.
inline constexpr uint8_t kMpiIstwiRead = 0x01;
inline constexpr uint8_t kMpiIstwiWrite = 0x02;
inline constexpr uint8_t kMpiIstwiReserveBus = 0x10;
inline constexpr uint8_t kMpiIstwiReleaseBus = 0x11;
inline constexpr uint32_t kMpiIstwiAddressPsocChannel = 0x006E01E1;
inline constexpr uint32_t kMpiIstwiAddressPsocVersion = 0x006001E2;
inline constexpr uint32_t kMpiPsocVersionSize = 8;

// Message versions the library tells apart (IOC facts, u16 at 0 and 4).
inline constexpr uint16_t kMpiMsgVersion25 = 0x0205;
inline constexpr uint16_t kMpiMsgVersion26 = 0x0206;

} // namespace mpi_wire

static_assert(sizeof(MPI_DEFAULT_REPLY) == 20, "default reply is 20 bytes");
static_assert(offsetof(MPI_DEFAULT_REPLY, iocStatus) == 14, "IOC status at 14");
static_assert(offsetof(MPI_DEFAULT_REPLY, iocLogInfo) == 16, "log information at 16");
static_assert(sizeof(MPI_CONFIG_REQUEST) == 28, "configuration request image is 28 bytes");
static_assert(offsetof(MPI_CONFIG_REQUEST, function) == 3, "function at 3");
static_assert(offsetof(MPI_CONFIG_REQUEST, extPageLength) == 4, "extended page length at 4");
static_assert(offsetof(MPI_CONFIG_REQUEST, extPageType) == 6, "extended page type at 6");
static_assert(offsetof(MPI_CONFIG_REQUEST, vp_id) == 8, "virtual port at 8");
static_assert(offsetof(MPI_CONFIG_REQUEST, pageVersion) == 20, "page header at 20");
static_assert(offsetof(MPI_CONFIG_REQUEST, pageLength) == 21, "page length at 21");
static_assert(offsetof(MPI_CONFIG_REQUEST, pageNumber) == 22, "page number at 22");
static_assert(offsetof(MPI_CONFIG_REQUEST, pageType) == 23, "page type at 23");
static_assert(offsetof(MPI_CONFIG_REQUEST, pageAddress) == 24, "page address at 24");
static_assert(sizeof(MPI_CONFIG_REPLY) == 24, "configuration reply is 24 bytes");
static_assert(offsetof(MPI_CONFIG_REPLY, extPageLength) == 4, "extended page length at 4");
static_assert(offsetof(MPI_CONFIG_REPLY, iocStatus) == 14, "IOC status at 14");
static_assert(offsetof(MPI_CONFIG_REPLY, iocLogInfo) == 16, "log information at 16");
static_assert(offsetof(MPI_CONFIG_REPLY, pageVersion) == 20, "page header at 20");
static_assert(offsetof(MPI_CONFIG_REPLY, pageType) == 23, "page type at 23");
static_assert(sizeof(MPI_IOC_FACTS_REQUEST) == 12, "IOC facts request is 12 bytes");
static_assert(sizeof(MPI_IOC_FACTS_REPLY) == 68, "IOC facts reply is 68 bytes");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, headerVersion) == 4, "header version at 4");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, iocStatus) == 14, "IOC status at 14");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, requestCredit) == 24, "request credit at 24");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, productId) == 26, "product id at 26");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, iocCapabilities) == 28, "capabilities at 28");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, fwVersion) == 32, "firmware version at 32");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, iocRequestFrameSize) == 36, "frame size at 36");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, iocMaxChainSegmentSize) == 38, "chain at 38");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, maxInitiators) == 40, "initiators at 40");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, maxTargets) == 42, "targets at 42");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, maxSasExpanders) == 44, "expanders at 44");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, maxEnclosures) == 46, "enclosures at 46");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, highPriorityCredit) == 50, "priority credit at 50");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, replyFrameSize) == 54, "reply frame size at 54");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, maxDevHandle) == 56, "max device handle at 56");
static_assert(offsetof(MPI_IOC_FACTS_REPLY, maxPersistentEntries) == 58, "persistent at 58");
static_assert(sizeof(MPI_PORT_FACTS_REQUEST) == 12, "port facts request is 12 bytes");
static_assert(sizeof(MPI_PORT_FACTS_REPLY) == 28, "port facts reply is 28 bytes");
static_assert(offsetof(MPI_PORT_FACTS_REPLY, iocStatus) == 14, "IOC status at 14");
static_assert(sizeof(MPI_IO_UNIT_CONTROL_REQUEST) == 44, "IO unit control request is 44 bytes");
static_assert(offsetof(MPI_IO_UNIT_CONTROL_REQUEST, function) == 3, "function at 3");
static_assert(offsetof(MPI_IO_UNIT_CONTROL_REQUEST, vp_id) == 8, "virtual port at 8");
static_assert(offsetof(MPI_IO_UNIT_CONTROL_REQUEST, phyNum) == 14, "PHY number at 14");
static_assert(sizeof(MPI_IO_UNIT_CONTROL_REPLY) == 20, "IO unit control reply is 20 bytes");
static_assert(offsetof(MPI_IO_UNIT_CONTROL_REPLY, iocStatus) == 14, "IOC status at 14");
static_assert(sizeof(MPI_FW_UPLOAD_REQUEST) == 48, "FW_UPLOAD request is 48 bytes");
static_assert(offsetof(MPI_FW_UPLOAD_REQUEST, function) == 3, "function at 3");
static_assert(offsetof(MPI_FW_UPLOAD_REQUEST, imageOffset) == 24, "image offset at 24");
static_assert(offsetof(MPI_FW_UPLOAD_REQUEST, imageSize) == 28, "image size at 28");
static_assert(sizeof(MPI_FW_UPLOAD_REPLY) == 24, "FW_UPLOAD reply is 24 bytes");
static_assert(offsetof(MPI_FW_UPLOAD_REPLY, iocStatus) == 14, "IOC status at 14");
static_assert(offsetof(MPI_FW_UPLOAD_REPLY, actualImageSize) == 20, "actual size at 20");
static_assert(sizeof(MPI_FW_DOWNLOAD_REQUEST) == 48, "FW_DOWNLOAD request is 48 bytes");
static_assert(offsetof(MPI_FW_DOWNLOAD_REQUEST, msgFlags) == 7, "message flags at 7");
static_assert(offsetof(MPI_FW_DOWNLOAD_REQUEST, totalImageSize) == 12, "total size at 12");
static_assert(offsetof(MPI_FW_DOWNLOAD_REQUEST, imageOffset) == 24, "image offset at 24");
static_assert(offsetof(MPI_FW_DOWNLOAD_REQUEST, imageSize) == 28, "image size at 28");
static_assert(sizeof(MPI_TOOLBOX_CLEAN_REQUEST) == 16, "toolbox clean request is 16 bytes");
static_assert(offsetof(MPI_TOOLBOX_CLEAN_REQUEST, flags) == 12, "clean flags at 12");
static_assert(sizeof(MPI_TOOLBOX_ISTWI_REQUEST) == 60, "ISTWI request frame is 60 bytes");
static_assert(offsetof(MPI_TOOLBOX_ISTWI_REQUEST, msgFlags) == 7, "message flags at 7");
static_assert(offsetof(MPI_TOOLBOX_ISTWI_REQUEST, action) == 21, "action at 21");
static_assert(offsetof(MPI_TOOLBOX_ISTWI_REQUEST, txDataLength) == 24, "bytes written at 24");
static_assert(offsetof(MPI_TOOLBOX_ISTWI_REQUEST, rxDataLength) == 26, "bytes read at 26");
static_assert(offsetof(MPI_TOOLBOX_ISTWI_REQUEST, deviceAddress) == 32, "address at 32");
static_assert(sizeof(MPI_TOOLBOX_ISTWI_REPLY) == 28, "ISTWI reply is 28 bytes");
static_assert(offsetof(MPI_TOOLBOX_ISTWI_REPLY, iocStatus) == 14, "IOC status at 14");

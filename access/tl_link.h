// The in-house library as access/ reaches it: the command block, the two entries and the
// command and status codes the transport and discovery use.
//
// STAND-IN until the library's own entry header is merged: these declarations follow the
// library's command interface and are replaced by an include of that header.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t TL_STATUS;

struct TL_LIB_CMD_PARAM_S {
  uint8_t cmdType;      // 0
  uint8_t cmd;          // 1
  uint16_t reserved;    // 2
  uint32_t ctrlId;      // 4
  uint16_t devId;       // 8
  uint16_t targetId;    // 10
  uint8_t reserved2[4]; // 12
  uint8_t cmdParam[8];  // 16
  uint32_t operation;   // 24
  uint32_t dataSize;    // 28
  void *pData;          // 32
};
static_assert(sizeof(TL_LIB_CMD_PARAM_S) == 40, "the command block is 40 bytes");
static_assert(offsetof(TL_LIB_CMD_PARAM_S, ctrlId) == 4, "ctrlId at 4");
static_assert(offsetof(TL_LIB_CMD_PARAM_S, dataSize) == 28, "dataSize at 28");
static_assert(offsetof(TL_LIB_CMD_PARAM_S, pData) == 32, "pData at 32");

TL_STATUS ProcessLibCommandIT(TL_LIB_CMD_PARAM_S *block);
TL_STATUS ProcessLibCommandIR3(TL_LIB_CMD_PARAM_S *block);

enum : uint8_t { TL_SYSTEM_CMD_TYPE = 0, TL_CTRL_CMD_TYPE = 1 };
enum : uint8_t {
  TL_INIT_LIB = 0,
  TL_GET_CTRL_LIST = 3,
  TL_GET_LIB_VERSION = 4,
  TL_EXIT_LIB = 9,
  TL_GET_LIB_VERSION_EXT = 12,
};
enum : uint8_t { TL_GET_CTRL_INFO = 0, TL_GET_PCI_INFO = 11, TL_RESET_CTRL = 26 };

enum : uint32_t {
  TL_ERR_INVALID_CTRL = 0x800A,
  TL_ERR_LIB_NOT_INITIALIZED = 0x801A,
  TL_ERR_CTRL_INVALID_STATE = 0x8135,
  TL_ERR_CTRL_TAMPERED = 0x8161,
};

inline constexpr uint32_t TL_MAX_CONTROLLERS = 64;
struct TL_CTRL_LIST_S {
  uint32_t count;
  uint32_t ctrlId[TL_MAX_CONTROLLERS];
};
static_assert(sizeof(TL_CTRL_LIST_S) == 260, "the controller list is 260 bytes");

inline constexpr uint32_t TL_LIB_VERSION_SIZE = 15;
inline constexpr uint32_t TL_LIB_VERSION_EXT_SIZE = 28;

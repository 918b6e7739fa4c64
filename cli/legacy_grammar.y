/* The legacy option syntax (-AdpAllInfo -aALL, -LDInfo -L0 -a0, ...). A pure recogniser: the
   program still knows these commands only to refuse them (except the version query), so the
   grammar builds nothing and prints nothing. An LALR(1) parser with default reductions; where
   two moves are possible it shifts, and of two reductions it takes the rule written first. */

%require "3.6"
%define api.prefix {legacy}
%define api.pure full
%define api.token.prefix {LGT_}
%define api.value.type {const char *}
%param {ScannerInstance scanner}

%code requires {
#include "cli/parser_context.h"
}

%code {
#include "cli/legacy_grammar.h"
#include "cli/scanner.h"

// The stack holds 200 entries and never grows.
#define YYINITDEPTH 200
#define YYMAXDEPTH 200

static int legacylex(LEGACYSTYPE *value, ScannerInstance scanner);
static void legacyerror(ScannerInstance scanner, const char *message);

// Set by the first two alternatives of clSubOption during a parse.
static bool legacyNotACommand = false;

// The first word is no legacy option word: the text is left to the current grammar.
#define NOT_A_LEGACY_COMMAND        \
  do {                        \
    legacyNotACommand = true; \
    YYABORT;                  \
  } while (0)
}

/* The legacy words with their token ids, 1 to 533. */
%token
  APPVERSION 1 ADPALLINFO 2 ADPCOUNT 3 ADPAUTORBLD 4 ADPFACDEFSET 5 ADPCACHEFLUSH 6 SHOWSUMMARY 7
  SET_ADPPROPERTY 8 GET_ADPPROPERTY 9 ADPBIOS 10 ADPBOOTDRV 11 SETTIME 12 GETTIME 13 ADPSETSASA 14
  ADPSETTINGS 15 ADPFACTORYSETTINGS 16 ADPTERMLOG 17 ADPDIAG 18 ADPBATTEST 19 ADPPR 20 ADPNVRAM 21
  LDNUMBER 22 LDINFO 23 LDCC 24 LDINIT 25 LDBI 26 LDPDINFO 27 LDRECON 28 GET_LDPROPERTY 29
  SET_LDPROPERTY 30 PDNUMBER 31 PDLIST 32 PDINFO 33 PDOFFLINE 34 PDONLINE 35 PDRBLD 36 PDCLEAR 37
  PDMARKMISSING 38 PDGETMISSING 39 PDREPLACEMISSING 40 PDLOCATE 41 PDPRPRMV 42 PDHSP 43
  ADPCFGEACHDSKRAID0 44 ADPCFGADD 45 ADPCFGSPANADD 46 ADPCFGDISP 47 ADPCFGSAVE 48 ADPCFGRESTORE 49
  FILECFGDSPLY 50 ADPCFGCLR 51 ADPFREESPACEINFO 52 LDDEL 53 ADPRAIDINFO 54 ADPFRNCFG 55
  ADPFWFLASH 56 ADPM0FLASH 57 PHYINFO 58 LANEINFO 59 ENCINFO 60 ADPBBUCMD 61 ADPSETVERIFY 62
  PDMAKEGOOD 63 ADPSHUTDOWN 64 ENCLSHOWENCLLIST 65 ENCLSHOWVPD 66 ENCLSHOWPDLIST 67 ENCLLOCATE 68
  ENCLFWDOWNLOAD 69 PDFWDOWNLOAD 70 ENCL_SETFACDEFAULT 71 MUXGETMODE 72 MUXSETMODE 73
  PHYERRORCOUNTERS 74 MFGSETTINGS 75 CC_SCHEDULING 76 PDCPYBK 77 ADPCFGALLFREEDRV 78
  ADPSETVERIFY_RAW 79 PDATAIDDATA 80 ADPLIST 81 PDREPROVISION 82 DESTROYSECURITYKEY 83
  CHANGESECURITYKEY 84 CREATESECURITYKEY 85 GET_KEYID 86 SET_KEYID 87 LDMAKESECURE 88
  VERIFYSECURITYKEY 89 PRESERVEDCACHELIST 90 DISCARDPRESERVEDCACHE 91 ADPUPDATEPERSISTENTCFGPAGE 92
  ADPCFGPAGE 93 ADPFWDUMP 94 LDBBMCLR 95 ADPSETSUBOEMID 96 ADPGETSUBOEMID 97 ADPINFOCOMPARE 98
  ADPNAMERTN 99 PDMAKESYSTEM 100 ADPALILOG 101 GETLDEXPANSIONINFO 102 LDEXPANSION 103
  DELETESECURITYKEY 104 SNAPSHOT 105 PDINSTANTSECUREERASE 106 CFGSWIFTKEEPADD 107
  CFGSWIFTKEEPDEL 108 ENCSTATUS 109 DIRECTPDMAPPING 111 PERFMON 112 LDBREAKMIRROR 113
  LDVIEWMIRROR 114 LDJOINMIRROR 115 LDSETPOWERPOLICY 116 ADPGETPCIINFO 117 PHYSETLINKSPEED 118
  DPMSTAT 119 ADPAEC 120 SECUREERASE 121 FULLSTRSEEKTEST 122 CLIVERSION 123 LDGETBBTENTRIES 124
  BBUMFGSET 125 GETLDVFMAP 126 SETLDVFMAP 127 ADPHWDEVICE 128 SWIFTKEEP 129 SWIFTKEEPDSPLY 130
  ADPGETVPD 131 ADPSETVPD 132 GETGGEEPDATA 133 SHOW 134 ADD 135 DEL 136 HELP 137 HELP_VWCLI 138
  SUSPEND 139 FLUSH 140 SKOH 141 PCISETLINKSPEED 142 FLASHERASE 143 ADPDOWNGRADE 144 TRANSFORM 145
  HW_DEVICE 146 PCI_SET_LINKSPEED 147 START 148 STOP 149 SET 150 GET 151 RESUME 152 PAUSE 153
  DELETE 154 COMPARE 155 DOWNLOAD 156 UNLOCK 157 HELP_SHT 158 ADPEVENTLOG 159 APPLY 160 INSERT 161
  CFGSWIFTKEEPCLR 162 RESTART 163 RESET 164 SHUTDOWN 165 IMPORT 166 Q_MARK 167 VERIFY 168
  ADPRESTART 169 PDDFFDIAG 170 FSHINT 171 PDDFFPROV 172 SPLIT 173 PDREMANUFACTURE 174
  ASDREMANUFACTURE 175 ERASE 176 PF 177 VF 178 OFFSET 179 NUMBYTES 180 STOPONERROR 181
  BYPASSERROR 182 ENBL_JBOD 183 DSBL_CACHEBYPASS 184 COMPARE_FW 185 COMPARE_ID 186 COMPARE_BATT 187
  COMPARE_DIMM 188 CONSISTENCY 189 CONSISTENT 190 INCONSISTENT 191 SECURE 192 OLDPASSPHRASE 193
  DONTEXPANDARRAY 194 LEGACY 195 BGIRATE 196 RECONRATE 197 SPINUPDRVCNT 198 SPINUPDELAY 199
  COERCIONMODE 200 DISKWRITECACHEENABLE 201 PREDFAILPOLLINT 202 CLUSTERENABLE 203 CACHEFLUSH 204
  BATWARNDISABLE 205 ECCBUCKETSIZE 206 ECCBUCKETLEAKRATE 207 ECCBUCKETCOUNT 208 ABORTCCONERROR 209
  AUTODTBACKPLANEDISABLE 210 NCQDSPLY 211 NCQENBL 212 NCQDSBL 213 DISABLEONLINECTRLRESET 214
  ALLOWBOOTWITHPINNEDCACHE 215 ADPALARMENBL 216 ADPALARMDSBL 217 ADPALARMSILENCE 218
  ADPALARMDSPLY 219 AUTOENHANCEDIMPORTENBL 220 AUTOENHANCEDIMPORTDSBL 221
  AUTOENHANCEDIMPORTDSPLY 222 RSTRHOTSPAREONINSERT 223 ADPSTGREAD 224 ADPSTGWRITE 225
  SSD_SMART_CPYBKENABLE 226 ENBLSPINDNUNCFGDRV 227 MAINT_PD_FAIL_HIST_ENBL 228
  PRCORRECTUNCFGDAREAS 229 DSBLSPINDNHOTSPARE 230 SPINDOWNTIME 231 SETMFGDATA 232 SETPCIDATA 233
  SETMFCDATA 234 SETSASADDR 235 DEDICATED 236 ENCL_AFFINITY 237 NONREVERTIBLE 238 ARRAY 239
  CLEAR 240 GETSINCEREBOOT 241 GETSINCESHUTDOWN 242 GETEVENTLOGINFO 243 GETEVENTS 244
  INCLUDEDELETED 245 GETLATEST 246 GETCCINCON 247 BBUON 248 BBUOFF 249 BBUOFF_TEMP 250 BBUGET 251
  EVENT_WARNING 252 EVENT_CRITICAL 253 EVENT_FATAL 254 EXPOSE_ENCL_DEV_ENBL 255 PRENABLEAUTO 256
  PRENABLEMANUAL 257 CACHE 258 PRINFO 259 PRSETDELAY 260 MAXCONCURRENT_PD 261 IMMEDIATE 262
  WBSUPPORT 263 SCAN 264 PREVIEW 265 PHYSDRV 266 ROWNUM 267 NOVERCHK 268 NOSIGCHK 269 ENABLE 270
  DISABLE 271 SHOWPROG 272 PROGDSPLY 273 DISPLAY 274 STARTOFFSET 275 ENDOFFSET 276 RMV 277 FILE 278
  TIME 279 GETSETTING 280 PHY 281 LANE 282 UNDO 283 PERCENT 284 SNAPSHOT_TARGETID 285
  TAKE_SNAPSHOT 286 DELETE_SNAPSHOT 287 SNAPSHOT_NAME 288 SNAPSHOT_TIME 289 VIEW_NAME 290
  CREATE_VIEW 291 DELETE_VIEW 292 SNAPSHOT_INFO 293 CLEAN_SNAPSHOT 294 ROLLBACK 295
  AUTO_SNAPSHOT 296 AUTO_DELETE_OLDEST_SNAPSHOT 297 SNAPSHOT_SETPROP 298 ALL 299 VIEW_TIME 300
  YES 301 VIEW_TARGETID 302 DEFAULT_VIEW_SPACE 303 AUTO_SNAPSHOT_SPACE 304
  DEFAULT_SNAPSHOT_SPACE 305 VIEW_INFO 306 ENBLAUTOSELECTBOOTLD 307 DSBLAUTOSELECTBOOTLD 308
  GETBBUSTATUS 315 GETBBUCAPACITYINFO 316 GETBBUDESIGNINFO 317 BBULEARN 318 GETBBUPROPERTIES 319
  SETBBUPROPERTIES 320 BBUMFGSLEEP 321 BBUMFGSEAL 322 MUXINTERNAL 325 MUXEXTERNAL 326 MUXAUTO 327
  ENCL 328 PAGE 329 ESM 330 USE_DISK_ACTIVITY_FOR_LOCATE 331 LOGICAL_DRIVE 332
  ALL_LOGICAL_DRIVE 333 MUXNUM 334 MUX_ALL 335 MODESEQ 336 MODECONC 337 START_TIME 338
  EXCLUDE_LD 339 SATA_BRIDGE 340 PAGETYPE 341 ALPHANUM_CONSTANT 342 PAGEBRK 343 SILENT 344
  SET_LOG_LEVEL 345 SET_LOG_FILE_NAME 346 APP_LOG_FILE_NAME 347 NOLOG 348 NEWLOGFILE 349
  APPENDLOGFILE 350 ADAPTER 351 ALL_ADAPTER 352 NUMBER 353 CHANNEL_TARGET_LIST 354 DEC_NUMBER 355
  SZ_MB 356 SZ_GB 357 SZ_TB 358 SATAONLY 359 SPAN_COUNT 360 HSP_COUNT 361 HSP_TYPE 362
  PERCENTAGE 363 CACHE_BADBBU_NO 364 ACCESS 365 DSKCACHE 366 NAME 367 WB 368 WT 369 CIO 370 DIO 371
  RA 372 RAA 373 RAN 374 CACHE_BADBBU 375 USEEKMS 376 SECUREALLPDS 377 SECURITYKEYPERPD 378
  AFTERLD 379 ACCESS_RW 380 ACCESS_RO 381 ACCESS_BLK 382 HIDE 383 DSKCACHE_EN 384 DSKCACHE_DIS 385
  CACHE_CACHED 386 CACHE_DIRECT 387 FULL 388 FORCE 389 CPYBKENABLE 390 SMART_CPYBKENABLE 391
  LOADBALANCE 392 USEFDEONLYENCRYPT 393 FDE 394 CTRLBASED 395 KEYID 396 OLDSECURITYKEY 397
  PASSPHRASE 398 SECURITYKEY 399 INIT 400 NOINIT 401 HOTSPARE 402 RAID 403 SIZE 404 TERMLOG 405
  OFFTHISBOOT 406 CONTENTS 407 STRPSZ 408 OFFLINE 409 ENCDEVID 410 MODE 411 ENCDEVID_LIST 412
  GET_RESULTS 413 INTERVAL 414 FORMAT 415 CSV 416 DATASRC 417 MAX 418 AUTO 419 DONOTCACHE 420
  DEFAULT 421 DEFAULTLDPSPOLICY 422 DISABLELDPS 423 PSPOLICY 424 SPINUPENCDRVCNT 425
  SPINUPENCDELAY 426 DISABLELDPSINTERVAL 427 DISABLELDPSTIME 428 NONE 429 DPM_LCT 430 DPM_HIST 431
  CAPTURE_MODE 432 FILTER 433 GROUP 434 NUM_EVENTS 435 CONTINUOUS 436 DPM_EXT 437 DPMENABLE 438
  NORMAL 439 THOROUGH 440 SIMPLE 441 STANDARD 442 ERASEPATTERN 443 DELETEVD 444 CTRL 445 CLI 446
  DRIVER 447 UEFI 448 PD 449 ENBL_E_GHSP 450 ENBL_E_UG 451 ENBL_E_SMARTER 452 PREVENTPIIMPORT 453
  ENBLPI 454 DSBLPI 455 FORCEACTIVATE 456 PERFMODE 457 MAXFLUSHLINES 458 NUMIOSTOORDER 459
  PERFMODEVALUES 460 DEVICETYPE 461 BUS 462 SLAVEADDR 463 FORCED_WB 464 ASSIGN 465 REMOVE 466
  REMOVE_BLKACCESS 467 MAXPDLATENCYMS 468 SUPPORTSSDPATROLREAD 469 PR_SSD_ENABLE 470
  PR_SSD_DISABLE 471 UNSET 472 FORCESGPIO 473 GETBBUMODES 474 SCHEDULELEARN 475 STARTTIME 476
  PORT_LIST 477 FWTYPE 478 COLON 479 REBUILDRATE 480 PATROLREADRATE 481 LIMIT_SATA_3G 482 ADDVD 483
  REMVD 484 VDLIST 485 ADDCDEV 486 REMCDEV 487 CDEVLIST 488 CONFIGURED 489 UNCONFIGURED 490
  CONFIGINFO 491 SKOHPERFSTATS 492 SWIFTKEEPOHCLCONFIGURATION 493 ONLINEVD 494 GLIDECARDINFO 496
  INDEX 498 ALL_INDICES 499 EQUAL 500 NONSHARED 501 SHARED 502 RESETNOW 503
  HEADLESSCONTINUEONERROR 504 HEADLESSAFEMODE 505 DIAG_UNLOCK 506 DUMP_SMART_LOGS 507 SECKEY 508
  LEVEL 509 DUMP_PANIC_LOGS 510 QUERY_PANIC 511 EXTRACT_PANIC 512 ERASE_PANIC 513 CREATE_PANIC 514
  SLOT 515 ELASTIC_CACHE 516 FSHINTING 517 BOOT_VOLUME 518 CCRATE 519 GETMEMSCRUBPATTERNS 520
  SETMEMSCRUBPATTERN 521 HA 522 PDDFF_LBA_PROV 523 SLICED_SSCD 524 ENABLEVC 525 MFB 526 DFW 527
  DFORMAT 528 DID 529 DCDU 530 DCF 531 SBR 532 UNKNOWN 533

/* 256 is a legacy word here, so the grammar's own error symbol takes the first free id. */
%token error 534

/* The conflicts (the optional trailing options, the permutations of the event filters and of
   the cache options) are resolved as said above. */

%%

clOption
  : clSubOption clPropOption
  ;

cfgEncryptType
  : %empty
  | FDE
  | CTRLBASED
  | SECURE
  ;

clPagebrk
  : %empty
  | PAGEBRK
  | PAGEBRK NUMBER
  | PAGEBRK EQUAL NUMBER
  ;

clSilent
  : %empty
  | SILENT
  ;

clSetLogLevel
  : %empty
  | SET_LOG_LEVEL NUMBER
  ;

clSetLogFileName
  : %empty
  | SET_LOG_FILE_NAME ALPHANUM_CONSTANT
  ;

clAppLogFileName
  : %empty
  | APP_LOG_FILE_NAME ALPHANUM_CONSTANT
  ;

clNoLog
  : %empty
  | NOLOG
  ;

clNewAppendFile
  : %empty
  | NEWLOGFILE
  | APPENDLOGFILE
  ;

clPropOption
  : clSilent clAppLogFileName clSetLogLevel clSetLogFileName clNoLog clNewAppendFile clPagebrk
  ;

clSubOption
  : %empty { NOT_A_LEGACY_COMMAND; }
  | UNKNOWN { NOT_A_LEGACY_COMMAND; }
  | adpAllInfo
  | BBUMfgSet
  | adpRaidInfo
  | adpCacheFlush
  | adpSetProp
  | adpGetProp
  | adpFacDefSet
  | adpSetVerify
  | adpSettings
  | adpCfgPage
  | adpFactorySettings
  | adpSetSasA
  | helpOption
  | adpSetSubOEMId
  | adpGetSubOEMId
  | adpSetTime
  | adpGetTime
  | adpPr
  | adpSetVerifyRaw
  | adpCCSched
  | adpPrSetDelay
  | adpBootDrive
  | adpBios
  | adpAutoRebuild
  | adpBbuCmd
  | getLdVfMap
  | setLdVfMap
  | cliVersion
  | adpEventLog
  | fwTermLog
  | encInfo
  | encStatus
  | adpFwFlash
  | adpUpdatePersistentPage
  | adpM0Flash
  | adpFwDump
  | phyInfo
  | phySetLinkSpeed
  | laneInfo
  | adpDiag
  | fullStrSeekTest
  | adpBatteryTest
  | adpNVRAMManip
  | ctmOption
  | vdInfo
  | vdExpansionInfo
  | vdExpansion
  | vdSetProp
  | vdGetProp
  | vdInit
  | vdCc
  | vdBi
  | vdRecon
  | vdPdInfo
  | vdGetNum
  | cfgClr
  | adpShutDown
  | adpRestart
  | cfgEachDisk
  | cfgVdAdd
  | cfgSpanAdd
  | cfgSwiftKeepAdd
  | cfgSwiftKeepDel
  | cfgSwiftKeepClr
  | cfgDsply
  | cfgSave
  | cfgRestore
  | cfgForeign
  | cfgLdDel
  | cfgFreeSpaceInfo
  | pdDffDiag
  | pdDffProv
  | pdRemanufacture
  | asdRemanufacture
  | pdInfo
  | pdOnline
  | pdHsp
  | pdMakeGood
  | pdMakeSystem
  | pdOffline
  | pdClear
  | pdRbld
  | pdLocate
  | pdMarkMissing
  | pdGetMissing
  | pdReplaceMissing
  | pdPrpRmv
  | pdGetNum
  | pdList
  | showEnclList
  | showVPD
  | showPdList
  | enclLocate
  | enclFwDownload
  | pdFwDownload
  | enclSetFacDef
  | muxgetmode
  | muxsetmode
  | phyerrorcounters
  | adpMfgSet
  | directpdmapping
  | pdCpyBk
  | cfgAllFreeDrvAdd
  | pdataidentifydata
  | ldMakeSecure
  | pdInstantSecureErase
  | pdReprovision
  | destroyLockKey
  | changeSecurityKey
  | createSecurityKey
  | setKeyID
  | getKeyID
  | verifySecurityKey
  | getPreservedCacheList
  | discardPreservedCacheList
  | adpalilog
  | adpgetpciinfo
  | LdBBMClr
  | AdpInfoCompare
  | AdpNameRtn
  | Snapshot
  | ShowSummary
  | perfMon
  | LDBreakMirror
  | LDViewMirror
  | LDJoinMirror
  | vdSetPwrPolicy
  | swiftKeepOperations
  | adpAEC
  | DpmStat
  | SecureErase
  | getbbtentries
  | adpHWDevice
  | cfgSwiftKeepDsply
  | adpgetvpd
  | adpsetvpd
  | adpDowngrade
  | fshint
  | PciSetLinkSpeed
  ;

singleAdpOption
  : ADAPTER NUMBER
  ;

adapterOption
  : ADAPTER numberList
  | ALL_ADAPTER
  ;

numberList
  : NUMBER
  | numberList NUMBER
  ;

singleVdIdOption
  : LOGICAL_DRIVE NUMBER
  ;

vdIdOption
  : LOGICAL_DRIVE numberList
  | ALL_LOGICAL_DRIVE
  ;

pdIdList
  : PHYSDRV CHANNEL_TARGET_LIST
  ;

enclIdList
  : ENCDEVID ENCDEVID_LIST
  ;

fileName
  : FILE ALPHANUM_CONSTANT
  ;

raidOption
  : RAID NUMBER
  | RAID ELASTIC_CACHE
  ;

arrayNum
  : ARRAY NUMBER
  ;

adpAllInfo
  : ADPALLINFO adapterOption
  ;

BBUMfgSet
  : BBUMFGSET fileName adapterOption
  ;

adpRaidInfo
  : ADPRAIDINFO adapterOption
  ;

adpCacheFlush
  : ADPCACHEFLUSH adapterOption
  ;

percentageNum
  : PERCENTAGE NUMBER
  ;

startOffset
  : %empty
  | STARTOFFSET ALPHANUM_CONSTANT
  ;

endOffset
  : %empty
  | ENDOFFSET ALPHANUM_CONSTANT
  ;

nvramOp
  : ADPSTGREAD fileName
  | ADPSTGWRITE fileName
  | CLEAR
  ;

adpNVRAMOptions
  : nvramOp startOffset endOffset
  ;

adpNVRAMManip
  : ADPNVRAM adpNVRAMOptions singleAdpOption
  ;

adpPowerSavingOptions
  : NONE
  | MAX
  | AUTO
  | DONOTCACHE
  ;

powerSavingOptions
  : NONE
  | MAX
  | AUTO
  | DEFAULT
  | DONOTCACHE
  ;

adpSetPropOption
  : REBUILDRATE NUMBER
  | PATROLREADRATE NUMBER
  | BGIRATE NUMBER
  | CCRATE NUMBER
  | RECONRATE NUMBER
  | SPINUPDRVCNT NUMBER
  | SPINUPDELAY NUMBER
  | COERCIONMODE NUMBER
  | DISKWRITECACHEENABLE NUMBER
  | CLUSTERENABLE NUMBER
  | CACHEFLUSH NUMBER
  | PREDFAILPOLLINT NUMBER
  | BATWARNDISABLE NUMBER
  | ECCBUCKETSIZE NUMBER
  | ECCBUCKETLEAKRATE NUMBER
  | ABORTCCONERROR NUMBER
  | ADPALARMENBL
  | ADPALARMDSBL
  | ADPALARMSILENCE
  | CPYBKENABLE NUMBER
  | AUTODTBACKPLANEDISABLE NUMBER
  | SMART_CPYBKENABLE NUMBER
  | SSD_SMART_CPYBKENABLE NUMBER
  | LOADBALANCE NUMBER
  | USEFDEONLYENCRYPT NUMBER
  | PRCORRECTUNCFGDAREAS NUMBER
  | NCQENBL
  | NCQDSBL
  | MAINT_PD_FAIL_HIST_ENBL NUMBER
  | ENBLSPINDNUNCFGDRV NUMBER
  | AUTOENHANCEDIMPORTENBL
  | AUTOENHANCEDIMPORTDSBL
  | EXPOSE_ENCL_DEV_ENBL NUMBER
  | RSTRHOTSPAREONINSERT NUMBER
  | DISABLEONLINECTRLRESET NUMBER
  | ALLOWBOOTWITHPINNEDCACHE NUMBER
  | DSBLSPINDNHOTSPARE NUMBER
  | SPINDOWNTIME NUMBER
  | DEFAULT_SNAPSHOT_SPACE NUMBER PERCENT
  | DEFAULT_VIEW_SPACE NUMBER PERCENT
  | AUTO_SNAPSHOT_SPACE NUMBER PERCENT
  | ENBL_JBOD NUMBER
  | DSBL_CACHEBYPASS NUMBER
  | SECUREALLPDS NUMBER
  | SECURITYKEYPERPD NUMBER
  | USE_DISK_ACTIVITY_FOR_LOCATE NUMBER
  | DEFAULTLDPSPOLICY adpPowerSavingOptions
  | DISABLELDPS INTERVAL NUMBER TIME NUMBER
  | SPINUPENCDRVCNT NUMBER
  | SPINUPENCDELAY NUMBER
  | DPMENABLE NUMBER
  | ENBL_E_GHSP NUMBER
  | ENBL_E_UG NUMBER
  | ENBL_E_SMARTER NUMBER
  | PREVENTPIIMPORT NUMBER
  | ENBLPI NUMBER
  | PERFMODE NUMBER
  | PERFMODE NUMBER MAXFLUSHLINES NUMBER NUMIOSTOORDER NUMBER
  | PERFMODE NUMBER MAXFLUSHLINES NUMBER MAXPDLATENCYMS NUMBER
  | SUPPORTSSDPATROLREAD NUMBER
  | FORCESGPIO NUMBER
  | FSHINTING NUMBER
  | HA NUMBER
  | LIMIT_SATA_3G NUMBER
  | ENABLEVC NUMBER
  ;

adpSetProp
  : SET_ADPPROPERTY adpSetPropOption adapterOption
  ;

adpGetPropOption
  : REBUILDRATE
  | PATROLREADRATE
  | BGIRATE
  | CCRATE
  | RECONRATE
  | SPINUPDRVCNT
  | SPINUPDELAY
  | COERCIONMODE
  | DISKWRITECACHEENABLE
  | CLUSTERENABLE
  | CACHEFLUSH
  | PREDFAILPOLLINT
  | BATWARNDISABLE
  | ECCBUCKETSIZE
  | ECCBUCKETLEAKRATE
  | ECCBUCKETCOUNT
  | ABORTCCONERROR
  | ADPALARMDSPLY
  | CPYBKENABLE
  | AUTODTBACKPLANEDISABLE
  | SMART_CPYBKENABLE
  | SSD_SMART_CPYBKENABLE
  | LOADBALANCE
  | USEFDEONLYENCRYPT
  | PRCORRECTUNCFGDAREAS
  | NCQDSPLY
  | MAINT_PD_FAIL_HIST_ENBL
  | ENBLSPINDNUNCFGDRV
  | WBSUPPORT
  | AUTOENHANCEDIMPORTDSPLY
  | EXPOSE_ENCL_DEV_ENBL
  | RSTRHOTSPAREONINSERT
  | DISABLEONLINECTRLRESET
  | ALLOWBOOTWITHPINNEDCACHE
  | DSBLSPINDNHOTSPARE
  | SPINDOWNTIME
  | DEFAULT_SNAPSHOT_SPACE
  | DEFAULT_VIEW_SPACE
  | AUTO_SNAPSHOT_SPACE
  | ENBL_JBOD
  | DSBL_CACHEBYPASS
  | SECUREALLPDS
  | SECURITYKEYPERPD
  | USE_DISK_ACTIVITY_FOR_LOCATE
  | DEFAULTLDPSPOLICY
  | SPINUPENCDRVCNT
  | SPINUPENCDELAY
  | DISABLELDPSINTERVAL
  | DISABLELDPSTIME
  | DISABLELDPS
  | DPMENABLE
  | ENBL_E_GHSP
  | ENBL_E_UG
  | ENBL_E_SMARTER
  | PREVENTPIIMPORT
  | ENBLPI
  | PERFMODE
  | PERFMODEVALUES
  | SUPPORTSSDPATROLREAD
  | FORCESGPIO
  | FSHINTING
  | HA
  | LIMIT_SATA_3G
  | ENABLEVC
  ;

adpGetProp
  : GET_ADPPROPERTY adpGetPropOption adapterOption
  ;

adpFacDefSet
  : ADPFACDEFSET adapterOption
  ;

adpSettingsOption
  : ADPSTGREAD fileName
  | ADPSTGWRITE fileName
  ;

adpSettings
  : ADPSETTINGS adpSettingsOption singleAdpOption
  ;

busNumSlaveAddrOption
  : %empty
  | BUS NUMBER SLAVEADDR NUMBER
  ;

adpHWDeviceOption
  : ADPSTGREAD DEVICETYPE NUMBER busNumSlaveAddrOption START NUMBER SIZE NUMBER fileName
  | ADPSTGREAD DEVICETYPE NUMBER busNumSlaveAddrOption SIZE NUMBER fileName
  | ADPSTGREAD DEVICETYPE NUMBER busNumSlaveAddrOption fileName
  | ADPSTGWRITE DEVICETYPE NUMBER busNumSlaveAddrOption START NUMBER fileName
  | ADPSTGWRITE DEVICETYPE NUMBER busNumSlaveAddrOption fileName
  ;

adpHWDevice
  : ADPHWDEVICE adpHWDeviceOption singleAdpOption
  ;

adpPageType
  : PAGETYPE ALPHANUM_CONSTANT NUMBER NUMBER
  ;

adpCfgPageOpt
  : ADPSTGREAD NUMBER adpPageType
  | ADPSTGWRITE NUMBER adpPageType
  ;

adpCfgPage
  : ADPCFGPAGE adpCfgPageOpt fileName singleAdpOption
  ;

adpSetVerify
  : ADPSETVERIFY fileName adapterOption
  ;

adpFactorySettingsOption
  : %empty
  | SETMFGDATA
  | SETMFCDATA
  | SETPCIDATA
  | SETSASADDR
  ;

adpFactorySettings
  : ADPFACTORYSETTINGS adpFactorySettingsOption fileName singleAdpOption
  ;

adpMfgSet
  : MFGSETTINGS fileName singleAdpOption
  ;

adpSetSasA
  : ADPSETSASA ALPHANUM_CONSTANT singleAdpOption
  ;

helpOption
  : HELP LEGACY pageOption
  | HELP LEGACY ALPHANUM_CONSTANT pageOption
  | HELP LEGACY ALPHANUM_CONSTANT adapterOption pageOption
  | HELP adapterOption pageOption
  | HELP_SHT LEGACY pageOption
  | HELP_SHT LEGACY ALPHANUM_CONSTANT pageOption
  | HELP_SHT LEGACY ALPHANUM_CONSTANT adapterOption pageOption
  | HELP_SHT adapterOption pageOption
  | Q_MARK LEGACY pageOption
  | Q_MARK LEGACY ALPHANUM_CONSTANT pageOption
  | Q_MARK LEGACY ALPHANUM_CONSTANT adapterOption pageOption
  | Q_MARK adapterOption pageOption
  ;

pageOption
  : %empty
  | PAGE
  ;

adpSetSubOEMId
  : ADPSETSUBOEMID ALPHANUM_CONSTANT singleAdpOption
  ;

adpGetSubOEMId
  : ADPGETSUBOEMID singleAdpOption
  ;

adpSetTime
  : SETTIME NUMBER NUMBER COLON NUMBER COLON NUMBER adapterOption
  ;

adpGetTime
  : GETTIME adapterOption
  ;

adpSetVerifyRaw
  : ADPSETVERIFY_RAW fileName adapterOption
  ;

setDelay
  : PRSETDELAY NUMBER
  ;

setStartTime
  : START_TIME NUMBER NUMBER
  ;

maxConcurrentPD
  : MAXCONCURRENT_PD NUMBER
  ;

adpPrOptions
  : PRENABLEAUTO
  | PRENABLEMANUAL
  | DISABLE
  | START
  | STOP
  | PRINFO
  | setDelay
  | setStartTime
  | maxConcurrentPD
  | SUSPEND
  | RESUME
  | PR_SSD_ENABLE
  | PR_SSD_DISABLE
  ;

adpPr
  : ADPPR adpPrOptions adapterOption
  ;

adpPrSetDelay
  : PRSETDELAY NUMBER adapterOption
  ;

excludeLdOp
  : %empty
  | EXCLUDE_LD LOGICAL_DRIVE numberList
  ;

CCSchedSetMode
  : MODESEQ
  | MODECONC
  ;

CCSchedSetStartTime
  : %empty
  | setStartTime
  ;

ccSchedSetDelay
  : %empty
  | setDelay
  ;

adpCCSchedOptions
  : PRINFO
  | DISABLE
  | CCSchedSetMode excludeLdOp CCSchedSetStartTime ccSchedSetDelay
  | setStartTime
  | setDelay
  ;

adpCCSched
  : CC_SCHEDULING adpCCSchedOptions adapterOption
  ;

adpBootDriveOptions
  : SET singleVdIdOption
  | SET pdIdList
  | UNSET singleVdIdOption
  | UNSET pdIdList
  | GET
  ;

adpBootDrive
  : ADPBOOTDRV adpBootDriveOptions adapterOption
  ;

adpBiosOptions
  : ENABLE
  | DISABLE
  | STOPONERROR
  | BYPASSERROR
  | ENBLAUTOSELECTBOOTLD
  | DSBLAUTOSELECTBOOTLD
  | DISPLAY
  | HEADLESSCONTINUEONERROR
  | HEADLESSAFEMODE
  ;

adpBios
  : ADPBIOS adpBiosOptions adapterOption
  ;

enDisableOptions
  : ENABLE
  | DISABLE
  ;

adpAutoRebuildOption
  : enDisableOptions
  | DISPLAY
  ;

adpAutoRebuild
  : ADPAUTORBLD adpAutoRebuildOption adapterOption
  ;

offset
  : %empty
  | OFFSET ALPHANUM_CONSTANT
  ;

getGGEEPDataOption
  : offset NUMBYTES NUMBER
  ;

startTime
  : STARTTIME ALPHANUM_CONSTANT NUMBER
  ;

ScheduleLearnOption
  : DISABLE
  | PRINFO
  | startTime
  ;

adpBbuCmdOption
  : %empty
  | GETBBUSTATUS
  | GETBBUCAPACITYINFO
  | GETBBUDESIGNINFO
  | BBULEARN
  | GETBBUPROPERTIES
  | BBUMFGSLEEP
  | BBUMFGSEAL
  | SETBBUPROPERTIES fileName
  | GETGGEEPDATA getGGEEPDataOption
  | GETBBUMODES
  | SCHEDULELEARN ScheduleLearnOption
  ;

cliVersionOption
  : %empty
  | CTRL
  | CLI
  | DRIVER
  | UEFI
  | PD
  ;

adpBbuCmd
  : ADPBBUCMD adpBbuCmdOption adapterOption
  ;

cliVersion
  : CLIVERSION cliVersionOption adapterOption
  ;

vFOptions
  : VF NUMBER
  ;

ldVfAccessOptions
  : ACCESS_RW
  | ACCESS_RO
  | ACCESS_BLK
  | HIDE
  ;

getLdVfMap
  : GETLDVFMAP vdIdOption adapterOption
  ;

setLdVfMap
  : SETLDVFMAP vdIdOption vFOptions ldVfAccessOptions adapterOption
  | SETLDVFMAP vdIdOption PF ldVfAccessOptions adapterOption
  ;

adpEventFile
  : %empty
  | fileName
  ;

adpEventInfo
  : %empty
  | PRINFO
  ;

adpEventWarning
  : %empty
  | EVENT_WARNING
  ;

adpEventCritical
  : %empty
  | EVENT_CRITICAL
  ;

adpEventFatal
  : %empty
  | EVENT_FATAL
  ;

adpEventFilter
  : adpEventInfo adpEventWarning adpEventCritical adpEventFatal
  | adpEventInfo adpEventWarning adpEventFatal adpEventCritical
  | adpEventInfo adpEventCritical adpEventWarning adpEventFatal
  | adpEventInfo adpEventCritical adpEventFatal adpEventWarning
  | adpEventInfo adpEventFatal adpEventWarning adpEventCritical
  | adpEventInfo adpEventFatal adpEventCritical adpEventWarning
  | adpEventWarning adpEventInfo adpEventCritical adpEventFatal
  | adpEventWarning adpEventInfo adpEventFatal adpEventCritical
  | adpEventWarning adpEventCritical adpEventInfo adpEventFatal
  | adpEventWarning adpEventCritical adpEventFatal adpEventInfo
  | adpEventWarning adpEventFatal adpEventInfo adpEventCritical
  | adpEventWarning adpEventFatal adpEventCritical adpEventInfo
  | adpEventCritical adpEventInfo adpEventWarning adpEventFatal
  | adpEventCritical adpEventInfo adpEventFatal adpEventWarning
  | adpEventCritical adpEventWarning adpEventInfo adpEventFatal
  | adpEventCritical adpEventWarning adpEventFatal adpEventInfo
  | adpEventCritical adpEventFatal adpEventInfo adpEventWarning
  | adpEventCritical adpEventFatal adpEventWarning adpEventInfo
  | adpEventFatal adpEventInfo adpEventWarning adpEventCritical
  | adpEventFatal adpEventInfo adpEventCritical adpEventWarning
  | adpEventFatal adpEventWarning adpEventInfo adpEventCritical
  | adpEventFatal adpEventWarning adpEventCritical adpEventInfo
  | adpEventFatal adpEventCritical adpEventInfo adpEventWarning
  | adpEventFatal adpEventCritical adpEventWarning adpEventInfo
  ;

adpEventLogOption
  : CLEAR
  | GETEVENTLOGINFO
  | GETCCINCON fileName vdIdOption
  | GETEVENTS adpEventFilter adpEventFile
  | GETSINCEREBOOT adpEventFilter adpEventFile
  | GETSINCESHUTDOWN adpEventFilter adpEventFile
  | INCLUDEDELETED adpEventFilter adpEventFile
  | GETLATEST NUMBER adpEventFilter adpEventFile
  ;

adpEventLog
  : ADPEVENTLOG adpEventLogOption adapterOption
  ;

fwTermLogOption
  : BBUON
  | BBUOFF
  | BBUOFF_TEMP
  | BBUGET
  | CLEAR
  | DISPLAY
  ;

fwTermLog
  : ADPTERMLOG fwTermLogOption adapterOption
  ;

encInfo
  : ENCINFO adapterOption
  ;

encStatus
  : ENCSTATUS adapterOption
  ;

adpFwFlashOption
  : fileName
  | fileName RESETNOW
  | fileName NOSIGCHK
  | fileName NOVERCHK
  | fileName RESETNOW NOVERCHK
  | fileName RESETNOW NOSIGCHK
  | fileName NOSIGCHK NOVERCHK
  | fileName NOVERCHK NOSIGCHK
  | fileName RESETNOW NOSIGCHK NOVERCHK
  | fileName RESETNOW NOVERCHK NOSIGCHK
  ;

adpUpdatePersistentPageOption
  : fileName
  | CLEAR
  | fileName NOSIGCHK
  | fileName NOVERCHK
  | fileName NOSIGCHK NOVERCHK
  | fileName NOVERCHK NOSIGCHK
  ;

fwTypeOption
  : %empty
  | FWTYPE NUMBER
  ;

adpFwFlash
  : ADPFWFLASH adpFwFlashOption fwTypeOption adapterOption
  ;

adpDowngrade
  : ADPDOWNGRADE adapterOption
  ;

adpUpdatePersistentPage
  : ADPUPDATEPERSISTENTCFGPAGE adpUpdatePersistentPageOption adapterOption
  ;

adpM0Flash
  : ADPM0FLASH fileName
  ;

adpFwDump
  : ADPFWDUMP
  | ADPFWDUMP fileName
  ;

phyInfo
  : PHYINFO PHY NUMBER adapterOption
  ;

laneInfo
  : LANEINFO LANE NUMBER adapterOption
  ;

phySetLinkSpeed
  : PHYSETLINKSPEED PHY NUMBER NUMBER adapterOption
  ;

adpDiag
  : ADPDIAG NUMBER adapterOption
  | ADPDIAG adapterOption
  ;

adpBatteryTest
  : ADPBATTEST adapterOption
  ;

fullStrSeekTest
  : FULLSTRSEEKTEST adapterOption
  ;

ctmOption
  : APPVERSION
  | APPVERSION adapterOption
  | ADPCOUNT
  | ADPLIST
  ;

vdInfo
  : LDINFO vdIdOption adapterOption
  ;

vdExpansionInfo
  : GETLDEXPANSIONINFO vdIdOption adapterOption
  ;

vdExpansion
  : LDEXPANSION percentageNum DONTEXPANDARRAY vdIdOption adapterOption
  | LDEXPANSION percentageNum vdIdOption adapterOption
  ;

vdSetPropCacheOption
  : DSBLPI
  | CIO
  | DIO
  | WT
  | WB
  | FORCED_WB
  | RA
  | RAN
  | CACHE_BADBBU
  | CACHE_BADBBU_NO
  ;

vdSetPropAccessOption
  : ACCESS_RW
  | ACCESS_RO
  | ACCESS_BLK
  | REMOVE_BLKACCESS
  ;

vdSetPropNameOption
  : NAME ALPHANUM_CONSTANT
  ;

vdSetPropDskCacheOption
  : DSKCACHE_EN
  | DSKCACHE_DIS
  ;

vdSetPropConsistnecyOption
  : CONSISTENT
  | INCONSISTENT
  ;

vdSetPropSharedOption
  : NONSHARED
  | SHARED
  ;

vdSetPropOption
  : vdSetPropCacheOption
  | vdSetPropAccessOption
  | vdSetPropNameOption
  | vdSetPropDskCacheOption
  | vdSetPropConsistnecyOption
  | vdSetPropSharedOption
  ;

vdSetProp
  : SET_LDPROPERTY vdSetPropOption vdIdOption adapterOption
  | SET_LDPROPERTY vdSetPropOption IMMEDIATE vdIdOption adapterOption
  ;

vdGetPropOption
  : CACHE
  | ACCESS
  | DSKCACHE
  | NAME
  | CONSISTENCY
  | PSPOLICY
  | DSBLPI
  | NONSHARED
  ;

vdGetProp
  : GET_LDPROPERTY vdGetPropOption vdIdOption adapterOption
  ;

vdInitOption
  : START
  | START FULL
  | STOP
  | SHOWPROG
  | PROGDSPLY
  ;

vdInit
  : LDINIT vdInitOption vdIdOption adapterOption
  ;

vdCcOption
  : START
  | START FORCE
  | STOP
  | SHOWPROG
  | PROGDSPLY
  | SUSPEND
  | RESUME
  ;

vdCc
  : LDCC vdCcOption vdIdOption adapterOption
  ;

vdBiOption
  : ENABLE
  | DISABLE
  | GETSETTING
  | STOP
  | SHOWPROG
  | PROGDSPLY
  | SUSPEND
  | RESUME
  ;

vdBi
  : LDBI vdBiOption vdIdOption adapterOption
  ;

reconAdd
  : ADD pdIdList
  ;

reconRemove
  : RMV pdIdList
  ;

addRemove
  : %empty
  | reconAdd
  | reconRemove
  ;

reconStart
  : START raidOption addRemove
  ;

vdReconOption
  : reconStart
  | SHOWPROG
  | PROGDSPLY
  | SUSPEND
  | RESUME
  ;

vdRecon
  : LDRECON vdReconOption singleVdIdOption singleAdpOption
  | LDRECON vdReconOption singleVdIdOption FORCE singleAdpOption
  ;

vdPdInfo
  : LDPDINFO adapterOption
  ;

vdGetNum
  : LDNUMBER adapterOption
  ;

cfgClr
  : ADPCFGCLR adapterOption
  | ADPCFGCLR FORCE adapterOption
  ;

multipleVdIdOption
  : LOGICAL_DRIVE numberList
  ;

targetIdOption
  : SNAPSHOT_TARGETID NUMBER
  ;

ViewAccessOption
  : ACCESS_RW
  | ACCESS_RO
  | ACCESS_BLK
  ;

viewParams
  : %empty
  | CREATE_VIEW SIZE NUMBER
  | CREATE_VIEW VIEW_NAME ALPHANUM_CONSTANT
  | CREATE_VIEW ViewAccessOption SIZE NUMBER
  | CREATE_VIEW VIEW_NAME ALPHANUM_CONSTANT ViewAccessOption SIZE NUMBER
  | CREATE_VIEW
  | CREATE_VIEW ViewAccessOption
  | CREATE_VIEW VIEW_NAME ALPHANUM_CONSTANT ViewAccessOption
  | CREATE_VIEW VIEW_NAME ALPHANUM_CONSTANT SIZE NUMBER
  ;

snapshotTime
  : SNAPSHOT_TIME NUMBER NUMBER COLON NUMBER COLON NUMBER
  ;

viewTime
  : VIEW_TIME NUMBER NUMBER COLON NUMBER COLON NUMBER
  ;

createViewParams
  : CREATE_VIEW snapshotTime VIEW_NAME ALPHANUM_CONSTANT ViewAccessOption SIZE NUMBER
  | CREATE_VIEW snapshotTime ViewAccessOption SIZE NUMBER
  | CREATE_VIEW snapshotTime VIEW_NAME ALPHANUM_CONSTANT SIZE NUMBER
  | CREATE_VIEW snapshotTime SIZE NUMBER
  | CREATE_VIEW snapshotTime VIEW_NAME ALPHANUM_CONSTANT ViewAccessOption
  | CREATE_VIEW snapshotTime ViewAccessOption
  | CREATE_VIEW snapshotTime VIEW_NAME ALPHANUM_CONSTANT
  | CREATE_VIEW snapshotTime
  ;

Snapshot
  : SNAPSHOT DISABLE singleVdIdOption adapterOption
  | SNAPSHOT ENABLE SIZE NUMBER targetIdOption AUTO_SNAPSHOT AUTO_DELETE_OLDEST_SNAPSHOT singleVdIdOption adapterOption
  | SNAPSHOT ENABLE SIZE NUMBER targetIdOption singleVdIdOption adapterOption
  | SNAPSHOT ENABLE SIZE NUMBER targetIdOption AUTO_SNAPSHOT singleVdIdOption adapterOption
  | SNAPSHOT ENABLE SIZE NUMBER targetIdOption AUTO_DELETE_OLDEST_SNAPSHOT singleVdIdOption adapterOption
  | SNAPSHOT ENABLE targetIdOption AUTO_SNAPSHOT AUTO_DELETE_OLDEST_SNAPSHOT singleVdIdOption adapterOption
  | SNAPSHOT ENABLE targetIdOption singleVdIdOption adapterOption
  | SNAPSHOT ENABLE targetIdOption AUTO_SNAPSHOT singleVdIdOption adapterOption
  | SNAPSHOT ENABLE targetIdOption AUTO_DELETE_OLDEST_SNAPSHOT singleVdIdOption adapterOption
  | SNAPSHOT SNAPSHOT_SETPROP AUTO_SNAPSHOT NUMBER singleVdIdOption adapterOption
  | SNAPSHOT SNAPSHOT_SETPROP AUTO_DELETE_OLDEST_SNAPSHOT NUMBER singleVdIdOption adapterOption
  | SNAPSHOT TAKE_SNAPSHOT SNAPSHOT_NAME ALPHANUM_CONSTANT viewParams multipleVdIdOption adapterOption
  | SNAPSHOT TAKE_SNAPSHOT viewParams multipleVdIdOption adapterOption
  | SNAPSHOT DELETE_SNAPSHOT snapshotTime FORCE multipleVdIdOption adapterOption
  | SNAPSHOT DELETE_SNAPSHOT snapshotTime YES multipleVdIdOption adapterOption
  | SNAPSHOT DELETE_SNAPSHOT snapshotTime multipleVdIdOption adapterOption
  | SNAPSHOT DELETE_SNAPSHOT ALL FORCE multipleVdIdOption adapterOption
  | SNAPSHOT DELETE_SNAPSHOT ALL YES multipleVdIdOption adapterOption
  | SNAPSHOT DELETE_SNAPSHOT ALL multipleVdIdOption adapterOption
  | SNAPSHOT DELETE_SNAPSHOT FORCE multipleVdIdOption adapterOption
  | SNAPSHOT DELETE_SNAPSHOT YES multipleVdIdOption adapterOption
  | SNAPSHOT DELETE_SNAPSHOT multipleVdIdOption adapterOption
  | SNAPSHOT createViewParams singleVdIdOption adapterOption
  | SNAPSHOT DELETE_VIEW snapshotTime singleVdIdOption adapterOption
  | SNAPSHOT DELETE_VIEW singleVdIdOption adapterOption
  | SNAPSHOT ROLLBACK snapshotTime singleVdIdOption adapterOption
  | SNAPSHOT ROLLBACK snapshotTime FORCE singleVdIdOption adapterOption
  | SNAPSHOT ROLLBACK snapshotTime YES singleVdIdOption adapterOption
  | SNAPSHOT PRINFO snapshotTime singleVdIdOption adapterOption
  | SNAPSHOT PRINFO viewTime singleVdIdOption adapterOption
  | SNAPSHOT PRINFO singleVdIdOption adapterOption
  | SNAPSHOT CLEAN_SNAPSHOT singleVdIdOption adapterOption
  | SNAPSHOT VIEW_INFO adapterOption
  | SNAPSHOT VIEW_INFO VIEW_TARGETID NUMBER adapterOption
  ;

adpShutDown
  : ADPSHUTDOWN adapterOption
  ;

adpRestart
  : ADPRESTART adapterOption
  ;

pdDffDiag
  : PDDFFDIAG DIAG_UNLOCK SECKEY ALPHANUM_CONSTANT LEVEL NUMBER pdIdList singleAdpOption
  | PDDFFDIAG DUMP_SMART_LOGS pdIdList singleAdpOption
  | PDDFFDIAG DUMP_SMART_LOGS pdIdList fileName singleAdpOption
  | PDDFFDIAG DUMP_PANIC_LOGS QUERY_PANIC pdIdList singleAdpOption
  | PDDFFDIAG DUMP_PANIC_LOGS EXTRACT_PANIC SLOT NUMBER pdIdList singleAdpOption
  | PDDFFDIAG DUMP_PANIC_LOGS ERASE_PANIC SLOT NUMBER pdIdList singleAdpOption
  | PDDFFDIAG DUMP_PANIC_LOGS QUERY_PANIC pdIdList fileName singleAdpOption
  | PDDFFDIAG DUMP_PANIC_LOGS EXTRACT_PANIC SLOT NUMBER pdIdList fileName singleAdpOption
  | PDDFFDIAG DUMP_PANIC_LOGS ERASE_PANIC SLOT NUMBER pdIdList fileName singleAdpOption
  | PDDFFDIAG DUMP_PANIC_LOGS CREATE_PANIC pdIdList singleAdpOption
  | PDDFFDIAG singleAdpOption
  ;

pdDffProv
  : PDDFFPROV PDDFF_LBA_PROV NUMBER pdIdList singleAdpOption
  ;

pdRemanufacture
  : PDREMANUFACTURE MFB ALPHANUM_CONSTANT DFW ALPHANUM_CONSTANT DFORMAT ALPHANUM_CONSTANT DID ALPHANUM_CONSTANT DCDU ALPHANUM_CONSTANT pdIdList singleAdpOption
  | PDREMANUFACTURE singleAdpOption
  ;

asdRemanufacture
  : ASDREMANUFACTURE MFB ALPHANUM_CONSTANT DFW ALPHANUM_CONSTANT DCF ALPHANUM_CONSTANT pdIdList singleAdpOption
  | ASDREMANUFACTURE singleAdpOption
  ;

vdConstSpec
  : raidOption CHANNEL_TARGET_LIST
  ;

wpOption
  : %empty
  | WT
  | WB
  ;

rpOption
  : %empty
  | RA
  | RAN
  ;

cacheOption
  : %empty
  | CIO
  | DIO
  ;

badBbuOption
  : %empty
  | CACHE_BADBBU
  | CACHE_BADBBU_NO
  ;

vdAddPropOption
  : wpOption rpOption cacheOption badBbuOption
  | wpOption cacheOption rpOption badBbuOption
  | rpOption wpOption cacheOption badBbuOption
  | rpOption cacheOption wpOption badBbuOption
  | cacheOption rpOption wpOption badBbuOption
  | cacheOption wpOption rpOption badBbuOption
  | wpOption rpOption badBbuOption cacheOption
  | wpOption cacheOption badBbuOption rpOption
  | rpOption wpOption badBbuOption cacheOption
  | rpOption cacheOption badBbuOption wpOption
  | cacheOption rpOption badBbuOption wpOption
  | cacheOption wpOption badBbuOption rpOption
  | wpOption badBbuOption rpOption cacheOption
  | wpOption badBbuOption cacheOption rpOption
  | rpOption badBbuOption wpOption cacheOption
  | rpOption badBbuOption cacheOption wpOption
  | cacheOption badBbuOption rpOption wpOption
  | cacheOption badBbuOption wpOption rpOption
  | badBbuOption wpOption rpOption cacheOption
  | badBbuOption wpOption cacheOption rpOption
  | badBbuOption rpOption wpOption cacheOption
  | badBbuOption rpOption cacheOption wpOption
  | badBbuOption cacheOption rpOption wpOption
  | badBbuOption cacheOption wpOption rpOption
  ;

vdSize
  : SIZE NUMBER
  | SIZE DEC_NUMBER
  | SIZE DEC_NUMBER SZ_MB
  | SIZE DEC_NUMBER SZ_GB
  | SIZE DEC_NUMBER SZ_TB
  | SIZE NUMBER SZ_MB
  | SIZE NUMBER SZ_GB
  | SIZE NUMBER SZ_TB
  ;

vdSizeOption
  : %empty
  | vdSizeOption vdSize
  ;

stripeSizeOption
  : %empty
  | STRPSZ NUMBER
  ;

afterVdOption
  : %empty
  | AFTERLD NUMBER
  ;

vdAddHspOption
  : %empty
  | HOTSPARE CHANNEL_TARGET_LIST
  ;

vdPowerSavingOptions
  : %empty
  | NONE
  | MAX
  | AUTO
  | DEFAULT
  | DONOTCACHE
  ;

vdAddSharedOption
  : %empty
  | NONSHARED
  ;

cfgEachDiskOption
  : vdAddPropOption stripeSizeOption cfgEncryptType vdPowerSavingOptions assignVdToCachePool vdAddSharedOption
  | stripeSizeOption vdAddPropOption cfgEncryptType vdPowerSavingOptions assignVdToCachePool vdAddSharedOption
  ;

cfgEachDisk
  : ADPCFGEACHDSKRAID0 cfgEachDiskOption adapterOption
  | ADPCFGEACHDSKRAID0 cfgEachDiskOption ENBLPI adapterOption
  ;

cfgOptions
  : vdAddPropOption vdSizeOption stripeSizeOption
  | vdAddPropOption stripeSizeOption vdSizeOption
  ;

assignVdToCachePool
  : %empty
  | CACHE
  ;

cfgAddOptions
  : vdConstSpec cfgOptions vdAddHspOption afterVdOption cfgEncryptType vdPowerSavingOptions assignVdToCachePool vdAddSharedOption
  ;

cfgVdAdd
  : ADPCFGADD cfgAddOptions singleAdpOption
  | ADPCFGADD cfgAddOptions FORCE singleAdpOption
  | ADPCFGADD cfgAddOptions ENBLPI singleAdpOption
  | ADPCFGADD cfgAddOptions ENBLPI FORCE singleAdpOption
  ;

swiftKeepWritePol
  : %empty
  | WT
  | WB
  | FORCED_WB
  ;

swiftKeepOptions
  : %empty
  | swiftKeepWritePol
  | vdSetPropNameOption swiftKeepWritePol
  ;

assignVdOption
  : ASSIGN vdIdOption
  ;

bootVolumeOption
  : BOOT_VOLUME vdSize
  ;

cfgSwiftKeepAdd
  : CFGSWIFTKEEPADD raidOption pdIdList swiftKeepOptions singleAdpOption
  | CFGSWIFTKEEPADD raidOption pdIdList swiftKeepOptions assignVdOption singleAdpOption
  | CFGSWIFTKEEPADD pdIdList swiftKeepOptions singleAdpOption
  | CFGSWIFTKEEPADD pdIdList swiftKeepOptions assignVdOption singleAdpOption
  | CFGSWIFTKEEPADD raidOption pdIdList swiftKeepOptions bootVolumeOption singleAdpOption
  ;

cfgSwiftKeepDel
  : CFGSWIFTKEEPDEL vdIdOption adapterOption
  ;

cfgSwiftKeepClr
  : CFGSWIFTKEEPCLR adapterOption
  | CFGSWIFTKEEPCLR FORCE adapterOption
  ;

swiftKeepOperations
  : SWIFTKEEP ASSIGN vdIdOption adapterOption
  | SWIFTKEEP REMOVE vdIdOption adapterOption
  ;

arraySpec
  : arrayNum CHANNEL_TARGET_LIST
  ;

arraySpecList
  : arraySpec arraySpec
  | arraySpecList arraySpec
  ;

cfgSpanAddOption
  : raidOption arraySpecList cfgOptions afterVdOption cfgEncryptType vdPowerSavingOptions vdAddSharedOption
  ;

cfgSpanAdd
  : ADPCFGSPANADD cfgSpanAddOption singleAdpOption
  | ADPCFGSPANADD cfgSpanAddOption FORCE singleAdpOption
  | ADPCFGSPANADD cfgSpanAddOption ENBLPI singleAdpOption
  | ADPCFGSPANADD cfgSpanAddOption ENBLPI FORCE singleAdpOption
  | ADPCFGSPANADD cfgSpanAddOption assignVdToCachePool singleAdpOption
  | ADPCFGSPANADD cfgSpanAddOption FORCE assignVdToCachePool singleAdpOption
  ;

cfgDsply
  : ADPCFGDISP adapterOption
  ;

cfgSwiftKeepDsply
  : SWIFTKEEPDSPLY adapterOption
  ;

cfgSave
  : ADPCFGSAVE fileName singleAdpOption
  ;

cfgRestore
  : ADPCFGRESTORE fileName singleAdpOption
  ;

cfgForeignpassPhrase
  : %empty
  | SECURITYKEY ALPHANUM_CONSTANT
  | PASSPHRASE ALPHANUM_CONSTANT
  ;

cfgForeignOption
  : SCAN cfgForeignpassPhrase
  | DISPLAY cfgForeignpassPhrase
  | DISPLAY NUMBER cfgForeignpassPhrase
  | PREVIEW cfgForeignpassPhrase
  | PREVIEW NUMBER cfgForeignpassPhrase
  | IMPORT cfgForeignpassPhrase
  | IMPORT NUMBER cfgForeignpassPhrase
  | CLEAR cfgForeignpassPhrase
  | CLEAR NUMBER cfgForeignpassPhrase
  ;

cfgForeign
  : ADPFRNCFG cfgForeignOption adapterOption
  ;

cfgLdDel
  : LDDEL vdIdOption adapterOption
  | LDDEL vdIdOption FORCE adapterOption
  ;

cfgFreeSpaceInfo
  : ADPFREESPACEINFO adapterOption
  ;

pdInfo
  : PDINFO pdIdList adapterOption
  ;

pdOnline
  : PDONLINE pdIdList adapterOption
  ;

pdOffline
  : PDOFFLINE pdIdList adapterOption
  ;

pdMakeGood
  : PDMAKEGOOD pdIdList adapterOption
  | PDMAKEGOOD pdIdList FORCE adapterOption
  ;

pdMakeSystem
  : PDMAKESYSTEM pdIdList adapterOption
  ;

arrays
  : arrayNum
  | arrays NUMBER
  ;

enclAff
  : %empty
  | ENCL_AFFINITY
  ;

nonRevertible
  : %empty
  | NONREVERTIBLE
  ;

pdHspSetOption
  : SET enclAff nonRevertible
  | SET DEDICATED arrays enclAff nonRevertible
  | SET DEDICATED enclAff arrays nonRevertible
  ;

setRemove
  : pdHspSetOption
  | RMV
  ;

pdHspOption
  : setRemove pdIdList
  ;

pdHsp
  : PDHSP pdHspOption adapterOption
  ;

pdOperationOption
  : START
  | STOP
  | SHOWPROG
  | PROGDSPLY
  | SUSPEND
  | RESUME
  ;

pdClear
  : PDCLEAR pdOperationOption pdIdList adapterOption
  ;

pdRbld
  : PDRBLD pdOperationOption pdIdList adapterOption
  ;

pdLocateOption
  : %empty
  | START
  | STOP
  ;

pdLocate
  : PDLOCATE pdLocateOption pdIdList adapterOption
  ;

pdMarkMissing
  : PDMARKMISSING pdIdList adapterOption
  ;

pdGetMissing
  : PDGETMISSING adapterOption
  ;

pdReplaceMissing
  : PDREPLACEMISSING pdIdList arrayNum ROWNUM NUMBER singleAdpOption
  ;

pdPrpRmv
  : PDPRPRMV pdIdList adapterOption
  | PDPRPRMV UNDO pdIdList adapterOption
  ;

pdGetNum
  : PDNUMBER adapterOption
  ;

pdList
  : PDLIST adapterOption
  ;

enclNumber
  : ENCL NUMBER
  ;

showEnclList
  : ENCLSHOWENCLLIST adapterOption
  ;

showVPD
  : ENCLSHOWVPD PAGE NUMBER enclNumber adapterOption
  ;

showPdList
  : ENCLSHOWPDLIST enclNumber adapterOption
  ;

enclOption
  : START
  | STOP
  ;

esmOption
  : ESM ALPHANUM_CONSTANT
  ;

enclLocate
  : ENCLLOCATE enclOption enclNumber adapterOption
  ;

enclFwDownload
  : ENCLFWDOWNLOAD enclNumber esmOption fileName adapterOption
  ;

pdOption
  : %empty
  | OFFLINE
  ;

sataBridgeOption
  : OFFLINE SATA_BRIDGE
  | SATA_BRIDGE
  ;

enclOfflineOption
  : OFFLINE FORCEACTIVATE enclIdList
  | FORCEACTIVATE enclIdList
  | OFFLINE enclIdList
  | enclIdList
  ;

fwDownloadOption
  : pdOption pdIdList
  | sataBridgeOption pdIdList
  | enclOfflineOption
  ;

modeOption
  : %empty
  | MODE NUMBER
  ;

pdFwDownload
  : PDFWDOWNLOAD fwDownloadOption fileName modeOption adapterOption
  ;

enclSetFacDef
  : ENCL_SETFACDEFAULT enclNumber esmOption adapterOption
  ;

muxNumOption
  : MUXNUM numberList
  | MUX_ALL
  ;

muxSubOptSetOption
  : MUXINTERNAL
  | MUXEXTERNAL
  | MUXAUTO
  ;

muxgetmode
  : MUXGETMODE muxNumOption adapterOption
  ;

muxsetmode
  : MUXSETMODE muxSubOptSetOption muxNumOption adapterOption
  ;

phyerrorcounters
  : PHYERRORCOUNTERS adapterOption
  ;

directpdMappingSubOptOption
  : DISPLAY
  | ENABLE
  | DISABLE
  ;

directpdmapping
  : DIRECTPDMAPPING directpdMappingSubOptOption adapterOption
  ;

pdIdCpyBkList
  : PHYSDRV CHANNEL_TARGET_LIST
  ;

pdCpyBk
  : PDCPYBK pdOperationOption pdIdCpyBkList adapterOption
  ;

spanCountOption
  : %empty
  | SPAN_COUNT NUMBER
  ;

sataOnlyOption
  : %empty
  | SATAONLY
  ;

cfgAllParamOptions
  : vdAddPropOption stripeSizeOption
  | stripeSizeOption vdAddPropOption
  ;

cfgAddHspTypeOption
  : HSP_TYPE enclAff nonRevertible
  | HSP_TYPE nonRevertible enclAff
  | HSP_TYPE DEDICATED enclAff nonRevertible
  | HSP_TYPE DEDICATED nonRevertible enclAff
  ;

cfgHspCountOption
  : %empty
  | HSP_COUNT NUMBER
  | HSP_COUNT NUMBER cfgAddHspTypeOption
  ;

cfgAllAddOptions
  : raidOption sataOnlyOption spanCountOption cfgAllParamOptions cfgHspCountOption cfgEncryptType vdPowerSavingOptions assignVdToCachePool vdAddSharedOption
  ;

cfgAllFreeDrvAdd
  : ADPCFGALLFREEDRV cfgAllAddOptions singleAdpOption
  | ADPCFGALLFREEDRV cfgAllAddOptions ENBLPI singleAdpOption
  ;

pdataidentifydata
  : PDATAIDDATA pdIdList fileName singleAdpOption
  ;

ldMakeSecure
  : LDMAKESECURE vdIdOption adapterOption
  ;

LdBBMClr
  : LDBBMCLR vdIdOption adapterOption
  ;

securityKeyOption
  : %empty
  | FORCE
  ;

pdInstantSecureErase
  : PDINSTANTSECUREERASE pdIdList securityKeyOption adapterOption
  ;

pdReprovision
  : PDREPROVISION pdIdList securityKeyOption adapterOption
  ;

oldsecuritykey
  : OLDSECURITYKEY ALPHANUM_CONSTANT
  ;

oldpassphrase
  : OLDPASSPHRASE ALPHANUM_CONSTANT
  ;

securityKey
  : SECURITYKEY ALPHANUM_CONSTANT
  ;

passPhrase
  : %empty
  | PASSPHRASE ALPHANUM_CONSTANT
  ;

passPhraseOption
  : PASSPHRASE ALPHANUM_CONSTANT
  ;

keyID
  : %empty
  | KEYID ALPHANUM_CONSTANT
  ;

destroyLockKey
  : DESTROYSECURITYKEY securityKeyOption singleAdpOption
  | DELETESECURITYKEY securityKeyOption singleAdpOption
  ;

changeSecurityKey
  : CHANGESECURITYKEY oldsecuritykey securityKey passPhrase keyID singleAdpOption
  | CHANGESECURITYKEY oldpassphrase passPhraseOption keyID singleAdpOption
  | CHANGESECURITYKEY USEEKMS singleAdpOption
  | CHANGESECURITYKEY securityKey passPhrase keyID singleAdpOption
  | CHANGESECURITYKEY passPhraseOption keyID singleAdpOption
  | CHANGESECURITYKEY USEEKMS oldsecuritykey singleAdpOption
  | CHANGESECURITYKEY USEEKMS oldpassphrase singleAdpOption
  ;

createSecurityKey
  : CREATESECURITYKEY securityKey passPhrase keyID singleAdpOption
  | CREATESECURITYKEY passPhraseOption keyID singleAdpOption
  | CREATESECURITYKEY USEEKMS singleAdpOption
  ;

setKeyID
  : SET_KEYID KEYID ALPHANUM_CONSTANT singleAdpOption
  ;

getKeyID
  : GET_KEYID singleAdpOption
  | GET_KEYID pdIdList singleAdpOption
  ;

verifySecurityKey
  : VERIFYSECURITYKEY securityKey singleAdpOption
  | VERIFYSECURITYKEY passPhraseOption singleAdpOption
  ;

getPreservedCacheList
  : PRESERVEDCACHELIST adapterOption
  ;

discardPreservedCacheList
  : DISCARDPRESERVEDCACHE vdIdOption adapterOption
  | DISCARDPRESERVEDCACHE vdIdOption FORCE adapterOption
  ;

adpalilog
  : ADPALILOG adapterOption
  ;

adpgetpciinfo
  : ADPGETPCIINFO adapterOption
  ;

getbbtentries
  : LDGETBBTENTRIES vdIdOption adapterOption
  ;

compareOption
  : COMPARE_FW ALPHANUM_CONSTANT
  | COMPARE_ID ALPHANUM_CONSTANT
  | COMPARE_BATT NUMBER
  | COMPARE_DIMM NUMBER
  ;

AdpInfoCompare
  : ADPINFOCOMPARE compareOption adapterOption
  ;

AdpNameRtn
  : ADPNAMERTN adapterOption
  ;

ShowSummary
  : SHOWSUMMARY fileName adapterOption
  | SHOWSUMMARY adapterOption
  ;

adpgetvpd
  : ADPGETVPD fileName singleAdpOption
  | ADPGETVPD singleAdpOption
  ;

adpsetvpd
  : ADPSETVPD fileName singleAdpOption
  ;

DpmStatOption
  : DPM_EXT
  | DPM_LCT
  | DPM_HIST
  | RA
  ;

DpmStatDisply
  : DISPLAY DpmStatOption pdIdList
  | DISPLAY DpmStatOption
  ;

DpmStatClear
  : CLEAR DpmStatOption
  ;

DpmStatDisplyClear
  : DpmStatDisply
  | DpmStatClear
  ;

DpmStat
  : DPMSTAT DpmStatDisplyClear adapterOption
  ;

AECStartOption
  : %empty
  | NUM_EVENTS NUMBER
  ;

AECCaptureOption
  : FULL
  | CONTINUOUS
  ;

AECGetOption
  : %empty
  | fileName
  ;

adpAEC
  : ADPAEC START AECStartOption adapterOption
  | ADPAEC STOP adapterOption
  | ADPAEC DISABLE adapterOption
  | ADPAEC CAPTURE_MODE AECCaptureOption adapterOption
  | ADPAEC GET AECGetOption adapterOption
  | ADPAEC SHOW adapterOption
  | ADPAEC FILTER NUMBER GROUP NUMBER adapterOption
  | ADPAEC CLEAR NUMBER GROUP NUMBER adapterOption
  ;

perfMonFormat
  : %empty
  | FORMAT CSV
  ;

perfMon
  : PERFMON START adapterOption
  | PERFMON START INTERVAL NUMBER adapterOption
  | PERFMON STOP adapterOption
  | PERFMON GET_RESULTS perfMonFormat fileName adapterOption
  ;

LDBreakMirror
  : LDBREAKMIRROR vdIdOption adapterOption
  ;

LDViewMirror
  : LDVIEWMIRROR vdIdOption adapterOption
  ;

LDJoinMirror
  : LDJOINMIRROR DATASRC NUMBER vdIdOption adapterOption
  | LDJOINMIRROR DATASRC NUMBER FORCE vdIdOption adapterOption
  ;

vdSetPwrPolicy
  : LDSETPOWERPOLICY powerSavingOptions vdIdOption adapterOption
  ;

ErasePatternOption
  : SIMPLE
  | SIMPLE ERASEPATTERN ALPHANUM_CONSTANT
  | NORMAL
  | NORMAL ERASEPATTERN ALPHANUM_CONSTANT
  | NORMAL ERASEPATTERN ALPHANUM_CONSTANT ERASEPATTERN ALPHANUM_CONSTANT
  | THOROUGH
  | THOROUGH ERASEPATTERN ALPHANUM_CONSTANT
  | THOROUGH ERASEPATTERN ALPHANUM_CONSTANT ERASEPATTERN ALPHANUM_CONSTANT
  | STANDARD
  ;

EraseStartOption
  : START ErasePatternOption DELETEVD
  | START ErasePatternOption
  ;

SecureEraseOption
  : EraseStartOption
  | STOP
  | SHOWPROG
  | PROGDSPLY
  ;

SecureErase
  : SECUREERASE SecureEraseOption vdIdOption adapterOption
  | SECUREERASE SecureEraseOption pdIdList adapterOption
  ;

fshint
  : FSHINT
  | FSHINT adapterOption
  | FSHINT ENABLE NUMBER vdIdOption adapterOption
  | FSHINT ENABLE vdIdOption adapterOption
  | FSHINT DISPLAY adapterOption
  ;

PciSetLinkSpeed
  : PCISETLINKSPEED NUMBER adapterOption
  ;

%%

static int legacylex(LEGACYSTYPE *value, ScannerInstance scanner) {
  const char *text = nullptr;
  int tokenId = scanToken(&text, scanner);
  *value = text;
  if (tokenId <= 0) return LGT_YYEOF;
  // Words only the current grammar knows reach this grammar as the undefined token.
  if (tokenId > kLegacyTokenIdMax) return LGT_LEGACYUNDEF;
  return tokenId;
}

// The legacy pass is silent: whatever it rejects, the current grammar reports.
static void legacyerror(ScannerInstance, const char *) {}

int parseLegacy(ScannerInstance scanner) {
  if (scanner == nullptr) return 1;
  legacyNotACommand = false;
  int result = runGuardedParse(legacyparse, scanner);
  if (legacyNotACommand) return kLegacyNotACommand;
  return result;
}

// Rows of the help catalogue: detailed rows V111 to V215.
// Plain data, in table order; each row holds its text, its gates (required command-processor
// id, build vendor code) and its keyword ids.
#include "cli/token_ids.h"
#include "help/help_entry.h"

namespace {

// Supplies the long help texts for virtual drive, controller, drive, enclosure and system
// commands, which leave this file only through the block at its end. The number before each
// keyword list is typed by hand and must match it: V193 says 6 and lists six ids. Texts are
// printf-style formats with one %s per syntax line that names the program, so V135 and V160 need
// three arguments and the others one. Keywords alone do not pick out one row: V116 and V117 share
// all four and differ in vendor code, 255 against 3, while V154, V157 and V158 match in gates too.
const HelpRow kRows[] = {
    // V111: /vx set iopolicy
    {"NAME: Set IO policy\n"
     "\n"
     "SYNTAX: %s /cx/vx set iopolicy=<cached|direct>\n"
     "\n"
     "DESCRIPTION: Sets the I/O policy of the virtual drive: cached I/O goes through the controller cache,\n"
     "direct reads bypass it.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_IOPOLICY, TOKEN_TAG_DETAILED}},
    // V112: /vx set accesspolicy
    {"NAME: Set access policy\n"
     "\n"
     "SYNTAX: %s /cx/vx set accesspolicy=<rw|ro|blocked|rmvblkd>\n"
     "\n"
     "DESCRIPTION: Sets the host access policy of the virtual drive: read and write, read only, blocked,\n"
     "or removes the blocked access.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_ACCPOLICY, TOKEN_TAG_DETAILED}},
    // V113: /vx set pdcache
    {"NAME: Set drive cache policy\n"
     "\n"
     "SYNTAX: %s /cx/vx set pdcache=<on|off|default>\n"
     "\n"
     "DESCRIPTION: Sets the write cache policy of the drives of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_PDCACHE, TOKEN_TAG_DETAILED}},
    // V114: /vx set name
    {"NAME: Set name\n"
     "\n"
     "SYNTAX: %s /cx/vx set name=<namestring>\n"
     "\n"
     "DESCRIPTION: Sets the name of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_NAME, TOKEN_TAG_DETAILED}},
    // V115: /vx set hostaccess
    {"NAME: Set host access\n"
     "\n"
     "SYNTAX: %s /cx/vx set hostaccess=<exclusiveaccess|sharedaccess>\n"
     "\n"
     "DESCRIPTION: Sets whether the virtual drive is accessible from one host only or shared.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_HOSTACCESS, TOKEN_TAG_DETAILED}},
    // V116: /vx set gw {36;255}
    {"NAME: Set power saving policy\n"
     "\n"
     "SYNTAX: %s /cx/vx set gw=<default|auto|none|max|maxnocache>\n"
     "\n"
     "DESCRIPTION: Sets the power-saving (GlowDial) policy of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     TOKEN_CPID_SET_VD_PROPERTY, 255, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_GW, TOKEN_TAG_DETAILED}},
    // V117: /vx set gw {36;3}
    {"NAME: Set power saving policy\n"
     "\n"
     "SYNTAX: %s /cx/vx set gw=<default|auto|none|max>\n"
     "\n"
     "DESCRIPTION: Sets the power-saving (GlowDial) policy of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     TOKEN_CPID_SET_VD_PROPERTY, 3, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_GW, TOKEN_TAG_DETAILED}},
    // V118: /vx set autobgi
    {"NAME: Set auto background initialization\n"
     "\n"
     "SYNTAX: %s /cx/vx set autobgi=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the automatic background initialization of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_AUTOBGI, TOKEN_TAG_DETAILED}},
    // V119: /vx set pi
    {"NAME: Disable protection information\n"
     "\n"
     "SYNTAX: %s /cx/vx set pi=off\n"
     "\n"
     "DESCRIPTION: Disables protection information on the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_PI, TOKEN_TAG_DETAILED}},
    // V120: /vx show
    {"NAME: Show virtual drive\n"
     "\n"
     "SYNTAX: %s /cx/vx show\n"
     "\n"
     "DESCRIPTION: Shows the summary of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 3, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V121: /vx show all
    {"NAME: Show virtual drive details\n"
     "\n"
     "SYNTAX: %s /cx/vx show all\n"
     "\n"
     "DESCRIPTION: Shows the detailed information of the virtual drives: the drive table, the member drives\n"
     "and the properties.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_DETAILED}},
    // V122: /vx show init
    {"NAME: Show initialization\n"
     "\n"
     "SYNTAX: %s /cx/vx show init\n"
     "\n"
     "DESCRIPTION: Shows the progress of the initialization of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_INIT, TOKEN_TAG_DETAILED}},
    // V123: /vx show cc
    {"NAME: Show consistency check\n"
     "\n"
     "SYNTAX: %s /cx/vx show cc\n"
     "\n"
     "DESCRIPTION: Shows the progress of the consistency check of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_CC, TOKEN_TAG_DETAILED}},
    // V124: /vx show erase
    {"NAME: Show erase\n"
     "\n"
     "SYNTAX: %s /cx/vx show erase\n"
     "\n"
     "DESCRIPTION: Shows the progress of the secure erase of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_ERASE, TOKEN_TAG_DETAILED}},
    // V125: /cx set cc
    {"NAME: Set consistency check\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx set consistencycheck|cc=[off|seq|conc] [delay=<value>]\n"
     "\t[starttime=yyyy/mm/dd hh] [excludevd=x-y,z|none]\n"
     "\n"
     "DESCRIPTION: Sets the schedule of the consistency check of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "cc - off - disables the scheduled consistency check; seq - checks the virtual drives one after\n"
     "the other; conc - checks the virtual drives concurrently.\n"
     "delay - the delay in hours between two consistency checks.\n"
     "starttime - the date and hour of the next consistency check.\n"
     "excludevd - the virtual drives left out of the consistency check, or none.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_CC, TOKEN_TAG_DETAILED}},
    // V126: /cx show cc
    {"NAME: Show consistency check\n"
     "\n"
     "SYNTAX: %s /cx show cc\n"
     "\n"
     "DESCRIPTION: Shows the schedule and the state of the consistency check of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_CC, TOKEN_TAG_DETAILED}},
    // V127: /cx show ocr
    {"NAME: Show online controller reset\n"
     "\n"
     "SYNTAX: %s /cx show ocr\n"
     "\n"
     "DESCRIPTION: Shows whether the online controller reset is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_OCR, TOKEN_TAG_DETAILED}},
    // V128: /cx set ocr
    {"NAME: Set online controller reset\n"
     "\n"
     "SYNTAX: %s /cx set ocr=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the online controller reset.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_OCR, TOKEN_TAG_DETAILED}},
    // V129: /cx show sesmultipathcfg
    {"NAME: Show SES multipath configuration\n"
     "\n"
     "SYNTAX: %s /cx show sesmultipathcfg\n"
     "\n"
     "DESCRIPTION: Shows the SES multipath configuration setting of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_SESMULTIPATHCFG, TOKEN_TAG_DETAILED}},
    // V130: /cx set sesmultipathcfg
    {"NAME: Set SES multipath configuration\n"
     "\n"
     "SYNTAX: %s /cx set sesmultipathcfg=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the SES multipath configuration of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SESMULTIPATHCFG, TOKEN_TAG_DETAILED}},
    // V131: /vx show migrate
    {"NAME: Show migration\n"
     "\n"
     "SYNTAX: %s /cx/vx show migrate\n"
     "\n"
     "DESCRIPTION: Shows the progress of the migration of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_MIGRATE, TOKEN_TAG_DETAILED}},
    // V132: /vx show bgi
    {"NAME: Show background initialization\n"
     "\n"
     "SYNTAX: %s /cx/vx show bgi\n"
     "\n"
     "DESCRIPTION: Shows the progress of the background initialization of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_BGI, TOKEN_TAG_DETAILED}},
    // V133: /vx show autobgi
    {"NAME: Show auto background initialization\n"
     "\n"
     "SYNTAX: %s /cx/vx show autobgi\n"
     "\n"
     "DESCRIPTION: Shows the automatic background initialization setting of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_AUTOBGI, TOKEN_TAG_DETAILED}},
    // V134: /vx start init
    {"NAME: Start initialization\n"
     "\n"
     "SYNTAX: %s /cx/vx start init [full] [force]\n"
     "\n"
     "DESCRIPTION: Starts a fast initialization of the virtual drives.\n"
     "\n"
     "OPTIONS:\n"
     "full - starts a full initialization.\n"
     "force - initializes even a virtual drive that holds an OS or file system.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_START, TOKEN_INIT, TOKEN_TAG_DETAILED}},
    // V135: /vx start erase
    {"NAME: Start erase\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx/vx start erase simple [patternA=<val>|patternB=<val>] [force]\n"
     "%s /cx/vx start erase normal|thorough [patternA=<val>] [patternB=<val>] [force]\n"
     "%s /cx/vx start erase standard [force]\n"
     "\n"
     "DESCRIPTION: Starts a secure erase of the virtual drives.\n"
     "\n"
     "OPTIONS:\n"
     "simple|normal|thorough|standard - the erase type.\n"
     "patternA|patternB - the 8-bit patterns written by the erase.\n"
     "force - erases even a virtual drive that holds an OS or file system.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_START, TOKEN_ERASE, TOKEN_TAG_DETAILED}},
    // V136: /vx start cc
    {"NAME: Start consistency check\n"
     "\n"
     "SYNTAX: %s /cx/vx start cc [force]\n"
     "\n"
     "DESCRIPTION: Starts a consistency check of the virtual drives; force starts it on a virtual drive\n"
     "that is not initialized.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_START, TOKEN_CC, TOKEN_TAG_DETAILED}},
    // V137: /vx start migrate
    {"NAME: Start migration\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx/vx start migrate type=raidx [option=add|remove\n"
     "\tdrives=[e:]s|[e:]s-x|[e:]s-x,y] [force]\n"
     "\n"
     "DESCRIPTION: Migrates the virtual drive to the given RAID level, optionally adding or removing drives.\n"
     "\n"
     "OPTIONS:\n"
     "type - the new RAID level.\n"
     "option - add or remove the drives given by drives.\n"
     "force - migrates even when the drive security does not match.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_START, TOKEN_MIGRATE, TOKEN_TAG_DETAILED}},
    // V138: /vx stop init
    {"NAME: Stop initialization\n"
     "\n"
     "SYNTAX: %s /cx/vx stop init\n"
     "\n"
     "DESCRIPTION: Stops the initialization of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_STOP, TOKEN_INIT, TOKEN_TAG_DETAILED}},
    // V139: /vx stop erase
    {"NAME: Stop erase\n"
     "\n"
     "SYNTAX: %s /cx/vx stop erase\n"
     "\n"
     "DESCRIPTION: Stops the secure erase of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_STOP, TOKEN_ERASE, TOKEN_TAG_DETAILED}},
    // V140: /vx stop cc
    {"NAME: Stop consistency check\n"
     "\n"
     "SYNTAX: %s /cx/vx stop cc\n"
     "\n"
     "DESCRIPTION: Stops the consistency check of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_STOP, TOKEN_CC, TOKEN_TAG_DETAILED}},
    // V141: /vx stop bgi
    {"NAME: Stop background initialization\n"
     "\n"
     "SYNTAX: %s /cx/vx stop bgi\n"
     "\n"
     "DESCRIPTION: Stops the background initialization of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_STOP, TOKEN_BGI, TOKEN_TAG_DETAILED}},
    // V142: /vx pause cc
    {"NAME: Pause consistency check\n"
     "\n"
     "SYNTAX: %s /cx/vx pause cc\n"
     "\n"
     "DESCRIPTION: Pauses the consistency check of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_PAUSE, TOKEN_CC, TOKEN_TAG_DETAILED}},
    // V143: /vx pause bgi
    {"NAME: Pause background initialization\n"
     "\n"
     "SYNTAX: %s /cx/vx pause bgi\n"
     "\n"
     "DESCRIPTION: Pauses the background initialization of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_PAUSE, TOKEN_BGI, TOKEN_TAG_DETAILED}},
    // V144: /vx resume cc
    {"NAME: Resume consistency check\n"
     "\n"
     "SYNTAX: %s /cx/vx resume cc\n"
     "\n"
     "DESCRIPTION: Resumes the paused consistency check of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_RESUME, TOKEN_CC, TOKEN_TAG_DETAILED}},
    // V145: /vx resume bgi
    {"NAME: Resume background initialization\n"
     "\n"
     "SYNTAX: %s /cx/vx resume bgi\n"
     "\n"
     "DESCRIPTION: Resumes the paused background initialization of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_RESUME, TOKEN_BGI, TOKEN_TAG_DETAILED}},
    // V146: sysinfo show
    {"NAME: Show system\n"
     "\n"
     "DESCRIPTION: Shows the system information and the overview of the controllers and adapters.\n"
     "\n"
     "SYNTAX: %s show\n",
     0, 0, 3, {TOKEN_SYSINFO, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V147: sysinfo show all
    {"NAME: Show system details\n"
     "\n"
     "DESCRIPTION: Shows the system information, the overview of the controllers and adapters,\n"
     "and the drives that need attention.\n"
     "\n"
     "SYNTAX: %s show all\n",
     0, 0, 4, {TOKEN_SYSINFO, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_DETAILED}},
    // V148: ctrlcount show
    {"NAME: Show controller count\n"
     "\n"
     "DESCRIPTION: Shows the number of controllers in the system.\n"
     "\n"
     "SYNTAX: %s show ctrlcount\n",
     0, 0, 3, {TOKEN_CTRL_CNT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V149: file it show
    {"NAME: Show image file\n"
     "\n"
     "DESCRIPTION: Shows the versions held by a firmware image file without writing it to a controller.\n"
     "\n"
     "SYNTAX: %s show file=<filepath>\n",
     0, 0, 4, {TOKEN_FILEPATH, TOKEN_TAG_IT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V150: /cx show
    {"NAME: Show controller\n"
     "\n"
     "SYNTAX: %s /cx show\n"
     "\n"
     "DESCRIPTION: Shows the summary of the controller: basic information, images, foreign configuration,\n"
     "topology, virtual drives, drives and the battery.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 3, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V151: /cx show all
    {"NAME: Show controller details\n"
     "\n"
     "SYNTAX: %s /cx show all\n"
     "\n"
     "DESCRIPTION: Shows every information of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_DETAILED}},
    // V152: /cx show preservedcache
    {"NAME: Show preserved cache\n"
     "\n"
     "SYNTAX: %s /cx show preservedcache\n"
     "\n"
     "DESCRIPTION: Shows the virtual drives whose cached data the controller preserves.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_PRESERVED_CACHE, TOKEN_TAG_DETAILED}},
    // V153: /vx delete preservedcache
    {"NAME: Delete preserved cache\n"
     "\n"
     "SYNTAX: %s /cx/vx delete preservedcache [force]\n"
     "\n"
     "DESCRIPTION: Discards the preserved cache of the virtual drives; with force an offline virtual drive\n"
     "is deleted after its cache is discarded.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_DEL, TOKEN_PRESERVED_CACHE, TOKEN_TAG_DETAILED}},
    // V154: /sx download it
    {"NAME: Download drive firmware\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx[/ex]/sx download src=<filepath> [satabridge] [mode= 5|7] [parallel] [force]\n"
     "\n"
     "DESCRIPTION: Downloads the firmware file to the drives.\n"
     "\n"
     "OPTIONS:\n"
     "src - the firmware file.\n"
     "satabridge - downloads to the SATA bridge of the drive.\n"
     "mode - 5 - sends the whole file in one download; 7 - sends it in 32 KB chunks with offsets (default).\n"
     "parallel - downloads to all the drives at once.\n"
     "force - downloads even when the drive is in use.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_DOWNLOAD, TOKEN_TAG_IT, TOKEN_TAG_DETAILED}},
    // V155: /sx download status
    {"NAME: Show drive download status\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx download status\n"
     "\n"
     "DESCRIPTION: Shows the status of a parallel drive firmware download.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_DOWNLOAD, TOKEN_STATUS, TOKEN_TAG_DETAILED}},
    // V156: /ex download
    {"NAME: Download enclosure firmware\n"
     "\n"
     "SYNTAX: %s /cx/ex download src=<filepath> [forceactivate]\n"
     "\n"
     "DESCRIPTION: Downloads the firmware file to the enclosures.\n"
     "\n"
     "OPTIONS:\n"
     "forceactivate - activates the new firmware at once.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n",
     0, 0, 3, {TOKEN_TAG_ENCL, TOKEN_DOWNLOAD, TOKEN_TAG_DETAILED}},
    // V157: /sx download it
    {"NAME: Download drive firmware offline\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx[/ex]/sx download src=<filepath> mode= E offline [activatenow] [delay=<val>]\n"
     "\n"
     "DESCRIPTION: Downloads the firmware file to the drives and keeps it without activating it (mode E).\n"
     "\n"
     "OPTIONS:\n"
     "activatenow - activates the firmware after the download.\n"
     "delay - the delay in seconds before the activation.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_DOWNLOAD, TOKEN_TAG_IT, TOKEN_TAG_DETAILED}},
    // V158: /sx download it
    {"NAME: Activate drive firmware\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx[/ex]/sx download  mode= F offline [delay=<val>]\n"
     "\n"
     "DESCRIPTION: Activates the firmware that the drives hold from an earlier download (mode F).\n"
     "\n"
     "OPTIONS:\n"
     "delay - the delay in seconds before the activation.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_DOWNLOAD, TOKEN_TAG_IT, TOKEN_TAG_DETAILED}},
    // V159: /sx secureerase
    {"NAME: Secure erase drive\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx secureerase [force]\n"
     "\n"
     "DESCRIPTION: Erases a secured drive and returns it to an unsecured state, or recovers a drive locked by\n"
     "a foreign key.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n"
     "\n"
     "OPTIONS:\n"
     "force - erases even a drive that holds an OS or file system.\n",
     0, 0, 3, {TOKEN_TAG_SLOT, TOKEN_SECUREERASE, TOKEN_TAG_DETAILED}},
    // V160: /sx start erase
    {"NAME: Start drive erase\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx[/ex]/sx start erase simple [patternA=<val>|patternB=<val>]\n"
     "%s /cx[/ex]/sx start erase normal|thorough|crypto [patternA=<val>] [patternB=<val>]\n"
     "%s /cx[/ex]/sx start erase standard|threepass\n"
     "\n"
     "DESCRIPTION: Starts an erase of drives that are not self-encrypting.\n"
     "\n"
     "OPTIONS:\n"
     "simple|normal|thorough|standard|threepass|crypto - the erase type.\n"
     "patternA|patternB - the 8-bit patterns written by the erase.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_START, TOKEN_ERASE, TOKEN_TAG_DETAILED}},
    // V161: /sx start sanitize {19;3}
    {"NAME: Start sanitize\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx start sanitize <cryptoerase|overwrite|blockerase> [ause]\n"
     "\n"
     "DESCRIPTION: Starts a sanitize of the drives.\n"
     "\n"
     "OPTIONS:\n"
     "cryptoerase|overwrite|blockerase - the sanitize method.\n"
     "ause - allows unrestricted sanitize exit.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.",
     TOKEN_CPID_START_DRV_OPERATION, 3, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_START, TOKEN_SANITIZE, TOKEN_TAG_DETAILED}},
    // V162: /sx show sanitize {18;3}
    {"NAME: Show sanitize\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show sanitize\n"
     "\n"
     "DESCRIPTION: Shows the progress of the sanitize of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     TOKEN_CPID_SHOW_DRV_OPER_STAT, 3, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_SANITIZE, TOKEN_TAG_DETAILED}},
    // V163: /sx stop erase
    {"NAME: Stop drive erase\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx stop erase\n"
     "\n"
     "DESCRIPTION: Stops the erase of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_STOP, TOKEN_ERASE, TOKEN_TAG_DETAILED}},
    // V164: /sx show erase
    {"NAME: Show drive erase\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show erase\n"
     "\n"
     "DESCRIPTION: Shows the progress of the erase of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_ERASE, TOKEN_TAG_DETAILED}},
    // V165: /sx show jbod summary
    {"NAME: Show JBOD\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show jbod\n"
     "\n"
     "DESCRIPTION: Shows the JBOD drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 5, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_JBOD, TOKEN_TAG_SUMMARY, TOKEN_TAG_DETAILED}},
    // V166: /sx show jbod all
    {"NAME: Show JBOD details\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show jbod all\n"
     "\n"
     "DESCRIPTION: Shows the detailed information of the JBOD drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 5, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_JBOD, TOKEN_ALL, TOKEN_TAG_DETAILED}},
    // V167: /sx delete jbod force
    {"NAME: Delete JBOD\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx delete jbod [force]\n"
     "\n"
     "DESCRIPTION: Turns the JBOD drives back into unconfigured drives.\n"
     "\n"
     "OPTIONS:\n"
     "force - deletes even a JBOD that holds an OS or file system.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 5, {TOKEN_TAG_SLOT, TOKEN_TAG_DEL, TOKEN_JBOD, TOKEN_FORCE, TOKEN_TAG_DETAILED}},
    // V168: /sx it set bootdrive
    {"NAME: Set boot drive\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx set bootdrive=<on|off> \n"
     "\n"
     "DESCRIPTION: Makes the drive the boot device of the adapter, or withdraws it. The change takes effect\n"
     "at the next boot.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n"
     "Note: This command supports only IT Controllers\n",
     0, 0, 5, {TOKEN_TAG_SLOT, TOKEN_TAG_IT, TOKEN_TAG_SET, TOKEN_BOOTDRIVE, TOKEN_TAG_DETAILED}},
    // V169: /vx set bootdrive
    {"NAME: Set boot drive\n"
     "\n"
     "SYNTAX: %s /cx/vx set bootdrive=<on|off>\n"
     "\n"
     "DESCRIPTION: Makes the virtual drive the boot drive of the controller, or withdraws it.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_BOOTDRIVE, TOKEN_TAG_DETAILED}},
    // V170: /cx show bootdrive
    {"NAME: Show boot drive\n"
     "\n"
     "SYNTAX: %s /cx show bootdrive\n"
     "\n"
     "DESCRIPTION: Shows the boot drive of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_BOOTDRIVE, TOKEN_TAG_DETAILED}},
    // V171: /cx set bootwithpinnedcache
    {"NAME: Set boot with pinned cache\n"
     "\n"
     "SYNTAX: %s /cx set bootwithpinnedcache=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets whether the controller boots while it holds preserved (pinned) cache.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_ALLOWBOOTWITHPINNEDCACHE, TOKEN_TAG_DETAILED}},
    // V172: /cx bootwithpinnedcache show
    {"NAME: Show boot with pinned cache\n"
     "\n"
     "SYNTAX: %s /cx show bootwithpinnedcache\n"
     "\n"
     "DESCRIPTION: Shows whether the controller boots while it holds preserved (pinned) cache.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ALLOWBOOTWITHPINNEDCACHE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V173: /cx set activityforlocate
    {"NAME: Set activity for locate\n"
     "\n"
     "SYNTAX: %s /cx set activityforlocate=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets whether the drive activity indication is used to locate a drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_ACTIVITYFORLOCATE, TOKEN_TAG_DETAILED}},
    // V174: /cx activityforlocate show
    {"NAME: Show activity for locate\n"
     "\n"
     "SYNTAX: %s /cx show activityforlocate\n"
     "\n"
     "DESCRIPTION: Shows whether the drive activity indication is used to locate a drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ACTIVITYFORLOCATE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V175: /cx set copyback
    {"NAME: Set copyback\n"
     "\n"
     "SYNTAX: %s /cx set copyback=<on|off> type=<ctrl|smartssd|smarthdd|all>\n"
     "\n"
     "DESCRIPTION: Enables or disables copyback, or the SMART copyback of the given drive type.\n"
     "\n"
     "OPTIONS:\n"
     "type - ctrl - copyback of the controller; smartssd - SMART copyback on SSDs;\n"
     "smarthdd - SMART copyback on hard drives; all - every kind.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_COPYBACK, TOKEN_TAG_DETAILED}},
    // V176: /cx copyback show
    {"NAME: Show copyback\n"
     "\n"
     "SYNTAX: %s /cx show copyback\n"
     "\n"
     "DESCRIPTION: Shows the copyback settings of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_COPYBACK, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V177: /cx set jbod {27}
    {"NAME: Set jbod on controller\n"
     "\n"
     "SYNTAX: %s /cx set jbod=<on|off> [force]\n"
     "\n"
     "DESCRIPTION: Enables or Disables JBOD mode. If Enabled, by default drives become system drives\n"
     "OPTIONS: \n"
     "force - It is used when the system has any JBOD with OS/FS on it.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This property change is applicable only on selected controllers.\n",
     TOKEN_CPID_SET_CTRL_PROPS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_JBOD, TOKEN_TAG_DETAILED}},
    // V178: /cx jbod show {12}
    {"NAME: Show jbod\n"
     "\n"
     "SYNTAX: %s /cx show jbod\n"
     "\n"
     "DESCRIPTION: Shows whether the JBOD mode of the controller is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_INFO, 0, 4, {TOKEN_TAG_CTRL, TOKEN_JBOD, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V179: /cx set assemblynumber
    {"NAME: Set assembly number\n"
     "\n"
     "SYNTAX: %s /cx set assemblynumber=<value>\n"
     "\n"
     "DESCRIPTION: Sets the board assembly number of the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_ASSEMBLYNUMBER, TOKEN_TAG_DETAILED}},
    // V180: /cx assemblynumber show
    {"NAME: Show assembly number\n"
     "\n"
     "SYNTAX: %s /cx show assemblynumber\n"
     "\n"
     "DESCRIPTION: Shows the board assembly number of the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ASSEMBLYNUMBER, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V181: /cx set tracernumber
    {"NAME: Set tracer number\n"
     "\n"
     "SYNTAX: %s /cx set tracernumber=<value>\n"
     "\n"
     "DESCRIPTION: Sets the board tracer number of the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_TRACERNUMBER, TOKEN_TAG_DETAILED}},
    // V182: /cx tracernumber show {12}
    {"NAME: Show tracer number\n"
     "\n"
     "SYNTAX: %s /cx show tracernumber\n"
     "\n"
     "DESCRIPTION: Shows the board tracer number of the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_INFO, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TRACERNUMBER, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V183: /cx set updatevpd
    {"NAME: Update VPD\n"
     "\n"
     "SYNTAX: %s /cx set updatevpd file=<filepath>\n"
     "\n"
     "DESCRIPTION: Writes the vital product data (VPD) compiled from the VPD source text file to the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_UPDATE_VPD, TOKEN_TAG_DETAILED}},
    // V184: /cx show it vpd
    {"NAME: Show VPD\n"
     "\n"
     "SYNTAX: %s /cx show vpd\n"
     "\n"
     "DESCRIPTION: Shows the vital product data (VPD) of the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_TAG_IT, TOKEN_VPD, TOKEN_TAG_DETAILED}},
    // V185: /cx it download efibios {103}
    {"NAME: Download EFI BIOS\n"
     "\n"
     "SYNTAX: %s /cx download efibios file=<filepath>\n"
     "\n"
     "DESCRIPTION: Flashes the EFI BIOS image of the file to the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     TOKEN_CPID_CTRL_FWFLASH, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_EFIBIOS, TOKEN_TAG_DETAILED}},
    // V186: /cx it download cpld {103}
    {"NAME: Download CPLD\n"
     "\n"
     "SYNTAX: %s /cx download cpld file=<filepath>\n"
     "\n"
     "DESCRIPTION: Flashes the CPLD image of the file to the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     TOKEN_CPID_CTRL_FWFLASH, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_CPLD, TOKEN_TAG_DETAILED}},
    // V187: /cx it download psoc {103}
    {"NAME: Download PSoC\n"
     "\n"
     "SYNTAX: %s /cx download psoc file=<filepath>\n"
     "\n"
     "DESCRIPTION: Programs the PSoC microcontroller of the adapter with the image of the file.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     TOKEN_CPID_CTRL_FWFLASH, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_PSOC, TOKEN_TAG_DETAILED}},
    // V188: /cx it download bios {103}
    {"NAME: Download BIOS\n"
     "\n"
     "SYNTAX: %s /cx download bios file=<filepath>\n"
     "\n"
     "DESCRIPTION: Flashes the BIOS image of the file to the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     TOKEN_CPID_CTRL_FWFLASH, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_BIOS, TOKEN_TAG_DETAILED}},
    // V189: /cx it download fcode {103}
    {"NAME: Download FCode\n"
     "\n"
     "SYNTAX: %s /cx download fcode file=<filepath>\n"
     "\n"
     "DESCRIPTION: Flashes the FCode image of the file to the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     TOKEN_CPID_CTRL_FWFLASH, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_FCODE, TOKEN_TAG_DETAILED}},
    // V190: /cx it erase nvsram {77}
    {"NAME: Erase NVSRAM\n"
     "\n"
     "SYNTAX: %s /cx erase nvsram\n"
     "\n"
     "DESCRIPTION: Erases the NVSRAM region of the adapter flash.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     TOKEN_CPID_CTRL_ERASE, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ERASE, TOKEN_NVSRAM, TOKEN_TAG_DETAILED}},
    // V191: /cx it erase fwbackup {77}
    {"NAME: Erase firmware backup\n"
     "\n"
     "SYNTAX: %s /cx erase fwbackup\n"
     "\n"
     "DESCRIPTION: Erases the firmware backup region of the adapter flash.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     TOKEN_CPID_CTRL_ERASE, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ERASE, TOKEN_FWBACKUP, TOKEN_TAG_DETAILED}},
    // V192: /cx it erase bootservices {77}
    {"NAME: Erase boot services\n"
     "\n"
     "SYNTAX: %s /cx erase bootservices\n"
     "\n"
     "DESCRIPTION: Erases the boot services region of the adapter flash.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     TOKEN_CPID_CTRL_ERASE, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ERASE, TOKEN_BOOTSERVICES, TOKEN_TAG_DETAILED}},
    // V193: /cx it erase all excludemfg {95}
    {"NAME: Erase flash\n"
     "\n"
     "SYNTAX: %s /cx erase all [excludemfg] [file=<filename>]\n"
     "\n"
     "DESCRIPTION: Erases the complete flash of the adapter.\n"
     "\n"
     "OPTIONS:\n"
     "excludemfg - erases the flash except the manufacturing area.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     TOKEN_CPID_VX_CTRL_ERASE, 0, 6, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ERASE, TOKEN_ALL, TOKEN_EXCLUDEMFG, TOKEN_TAG_DETAILED}},
    // V194: /cx it erase perconfpage {77}
    {"NAME: Erase persistent configuration pages\n"
     "\n"
     "SYNTAX: %s /cx erase perconfpage\n"
     "\n"
     "DESCRIPTION: Erases the persistent configuration pages of the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     TOKEN_CPID_CTRL_ERASE, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ERASE, TOKEN_PERCONFPAGE, TOKEN_TAG_DETAILED}},
    // V195: /cx it erase mpb {77}
    {"NAME: Erase manufacturing region\n"
     "\n"
     "SYNTAX: %s /cx erase mpb\n"
     "\n"
     "DESCRIPTION: Erases the manufacturing region (MPB) of the adapter flash.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     TOKEN_CPID_CTRL_ERASE, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ERASE, TOKEN_MPB, TOKEN_TAG_DETAILED}},
    // V196: /cx boardname show
    {"NAME: Show board name\n"
     "\n"
     "SYNTAX: %s /cx show boardname\n"
     "\n"
     "DESCRIPTION: Shows the board name of the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_BOARDNAME, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V197: /cx set sasadd
    {"NAME: Set SAS address\n"
     "\n"
     "SYNTAX: %s /cx set sasadd=<address> [devicename|methodport]\n"
     "\n"
     "DESCRIPTION: Sets the SAS address of every phy of the adapter; the adapter is reset after the change.\n"
     "\n"
     "OPTIONS:\n"
     "devicename - also sets the device name.\n"
     "methodport - sets the address per port.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SASADD, TOKEN_TAG_DETAILED}},
    // V198: /cx set sasaddhi
    {"NAME: Set SAS address\n"
     "\n"
     "SYNTAX: %s /cx set sasaddhi=<high address> sasaddlow=<low address> [devicename|methodport]\n"
     "\n"
     "DESCRIPTION: Sets the SAS address of every phy of the adapter from its high and low part; the adapter\n"
     "is reset after the change.\n"
     "\n"
     "OPTIONS:\n"
     "sasaddhi - the high 32 bits of the address.\n"
     "sasaddlow - the low 32 bits of the address.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SASADDHI, TOKEN_TAG_DETAILED}},
    // V199: /cx sasadd show
    {"NAME: Show SAS address\n"
     "\n"
     "SYNTAX: %s /cx show sasadd\n"
     "\n"
     "DESCRIPTION: Shows the SAS address of the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SASADD, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V200: /cx it set oob mode maxpayloadsize maxpacketsize {96}
    {"NAME: Set out of band management\n"
     "\n"
     "SYNTAX: %s /cx set oob mode=<pcie|i2c> maxpayloadsize=<value> maxpacketsize=<value>\n"
     "\n"
     "DESCRIPTION: Sets the out of band management interface of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "mode - pcie or i2c.\n"
     "maxpayloadsize - the largest payload.\n"
     "maxpacketsize - the largest packet.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_OOBINFO, 0, 8, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_SET, TOKEN_OOB, TOKEN_MODE, TOKEN_PAYLOAD, TOKEN_PACKET, TOKEN_TAG_DETAILED}},
    // V201: /cx it show oob {96}
    {"NAME: Show out of band management\n"
     "\n"
     "SYNTAX: %s /cx show oob\n"
     "\n"
     "DESCRIPTION: Shows the out of band management settings of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_OOBINFO, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_SHOW, TOKEN_OOB, TOKEN_TAG_DETAILED}},
    // V202: /cx autorebuild set
    {"NAME: Set auto rebuild\n"
     "\n"
     "SYNTAX: %s /cx set autorebuild=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the automatic rebuild onto a hot spare or a new drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOREBUILD, TOKEN_TAG_SET, TOKEN_TAG_DETAILED}},
    // V203: /cx ldlimit set
    {"NAME: Set virtual drive limit\n"
     "\n"
     "SYNTAX: %s /cx set ldlimit=<default|max>\n"
     "\n"
     "DESCRIPTION: Sets the number of virtual drives the controller supports.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: The change takes effect after a reboot.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_LDRESTRICT, TOKEN_TAG_SET, TOKEN_TAG_DETAILED}},
    // V204: /cx autorebuild show
    {"NAME: Show auto rebuild\n"
     "\n"
     "SYNTAX: %s /cx show autorebuild\n"
     "\n"
     "DESCRIPTION: Shows whether the automatic rebuild is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOREBUILD, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V205: /cx autoconfig set {27;255}
    {"NAME: Set auto configuration\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx set autoconfig [= < none | R0 [immediate] | JBOD > ]  \n"
     "                      [[sesmgmt=on|off]  [securesed=on|off] \n"
     "                      [multipath=on|off] [multiinit=on|off] \n"
     "\t\t\t\t\t   [discardpinnedcache=<Val>] [failPDOnReadME=on|off] \n"
     "\t\t\t\t\t   [Lowlatency=low|off]]\n"
     "\n"
     "DESCRIPTION: Sets what the controller does with unconfigured drives, and its personality options.\n"
     "\n"
     "OPTIONS:\n"
     "none - unconfigured drives are left as they are.\n"
     "R0 - each unconfigured drive becomes a RAID 0 virtual drive; immediate applies it at once.\n"
     "JBOD - each unconfigured drive becomes a JBOD.\n"
     "sesmgmt - SES management.\n"
     "multipath - multipath support.\n"
     "discardpinnedcache - discards pinned cache automatically.\n"
     "failPDOnReadME - fails a drive on a read medium error.\n"
     "securesed - secures self-encrypting drives.\n"
     "multiinit - multi initiator support.\n"
     "Lowlatency - the low latency mode.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_CTRL_PROPS, 255, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOCONFIG, TOKEN_TAG_SET, TOKEN_TAG_DETAILED}},
    // V206: /cx autoconfig set {27;2}
    {"NAME: Set auto configuration\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx set autoconfig [= < none | R0 [immediate] | JBOD > ]  \n"
     "                      [[sesmgmt=on/off]  [securesed=on/off] \n"
     "                      [multipath=on/off] [multiinit=on/off] \n"
     "\t\t\t\t\t   [discardpinnedcache=<Val>] [failPDOnReadME=on/off] \n"
     "\t\t\t\t\t   [Lowlatency=low/off]]\n"
     "\n"
     "DESCRIPTION: Sets what the controller does with unconfigured drives, and its personality options.\n"
     "\n"
     "OPTIONS:\n"
     "none - unconfigured drives are left as they are.\n"
     "R0 - each unconfigured drive becomes a RAID 0 virtual drive; immediate applies it at once.\n"
     "JBOD - each unconfigured drive becomes a JBOD.\n"
     "sesmgmt - SES management.\n"
     "multipath - multipath support.\n"
     "discardpinnedcache - discards pinned cache automatically.\n"
     "failPDOnReadME - fails a drive on a read medium error.\n"
     "securesed - secures self-encrypting drives.\n"
     "multiinit - multi initiator support.\n"
     "Lowlatency - the low latency mode.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_CTRL_PROPS, 2, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOCONFIG, TOKEN_TAG_SET, TOKEN_TAG_DETAILED}},
    // V207: /cx autoconfig set {27;3}
    {"NAME: Set auto configuration\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx set autoconfig [= < none | R0 [immediate] | JBOD > ]  \n"
     "                      [[sesmgmt=on|off]  [multipath=on|off] \n"
     "\t\t\t\t\t   [discardpinnedcache=<Val>] [failPDOnReadME=on|off]]\n"
     "\n"
     "DESCRIPTION: Sets what the controller does with unconfigured drives, and its personality options.\n"
     "\n"
     "OPTIONS:\n"
     "none - unconfigured drives are left as they are.\n"
     "R0 - each unconfigured drive becomes a RAID 0 virtual drive; immediate applies it at once.\n"
     "JBOD - each unconfigured drive becomes a JBOD.\n"
     "sesmgmt - SES management.\n"
     "multipath - multipath support.\n"
     "discardpinnedcache - discards pinned cache automatically.\n"
     "failPDOnReadME - fails a drive on a read medium error.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_CTRL_PROPS, 3, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOCONFIG, TOKEN_TAG_SET, TOKEN_TAG_DETAILED}},
    // V208: /cx autoconfig show
    {"NAME: Show auto configuration\n"
     "\n"
     "SYNTAX: %s /cx show autoconfig\n"
     "\n"
     "DESCRIPTION: Shows the auto configuration setting of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOCONFIG, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V209: /cx set cachebypass
    {"NAME: Set cache bypass\n"
     "\n"
     "SYNTAX: %s /cx set cachebypass=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the cache bypass of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_CACHEBYPASS, TOKEN_TAG_DETAILED}},
    // V210: /cx cachebypass show
    {"NAME: Show cache bypass\n"
     "\n"
     "SYNTAX: %s /cx show cachebypass\n"
     "\n"
     "DESCRIPTION: Shows whether the cache bypass of the controller is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CACHEBYPASS, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V211: /cx set usefdeonlyencrypt
    {"NAME: Set use FDE only encrypt\n"
     "\n"
     "SYNTAX: %s /cx set usefdeonlyencrypt=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets whether only full disk encryption drives are used for security.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_USEFDEONLYENCRYPT, TOKEN_TAG_DETAILED}},
    // V212: /cx usefdeonlyencrypt show
    {"NAME: Show use FDE only encrypt\n"
     "\n"
     "SYNTAX: %s /cx show usefdeonlyencrypt\n"
     "\n"
     "DESCRIPTION: Shows whether only full disk encryption drives are used for security.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_USEFDEONLYENCRYPT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V213: /cx set prcorrectunconfiguredareas
    {"NAME: Set patrol read correct unconfigured areas\n"
     "\n"
     "SYNTAX: %s /cx set prcorrectunconfiguredareas=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets whether patrol read corrects media errors in unconfigured areas.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PRCORRECTCONFGUREDAREAS, TOKEN_TAG_DETAILED}},
    // V214: /cx prcorrectunconfiguredareas show
    {"NAME: Show patrol read correct unconfigured areas\n"
     "\n"
     "SYNTAX: %s /cx show prcorrectunconfiguredareas\n"
     "\n"
     "DESCRIPTION: Shows whether patrol read corrects media errors in unconfigured areas.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PRCORRECTCONFGUREDAREAS, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V215: /cx set batterywarning
    {"NAME: Set battery warning\n"
     "\n"
     "SYNTAX: %s /cx set batterywarning=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the battery warning at boot.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_BATTERYWARNING, TOKEN_TAG_DETAILED}},
};

}  // namespace

// The count comes from the array itself, so adding or removing a row needs no edit here; rows V111
// to V215 give 215 - 111 + 1 = 105. The division works only while kRows is a true array in scope,
// since on a pointer sizeof would give the pointer's size. The block refers to the rows by the
// array's name, which is hidden in the unnamed namespace but has static storage, so it stays valid
// for the whole run. A const object at namespace scope is private to its file unless an earlier
// declaration makes it extern, so other files can link to this name only with such a declaration.
const HelpRowBlock kHelpDetailedRows2 = {kRows, sizeof kRows / sizeof kRows[0]};

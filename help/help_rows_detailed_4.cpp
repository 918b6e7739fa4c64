// Rows of the help catalogue: detailed rows V321 to V425.
// Plain data, in table order; each row holds its text, its gates (required command-processor
// id, build vendor code) and its keyword ids.
#include "cli/token_ids.h"
#include "help/help_entry.h"

namespace {

// Supplies the detailed help texts for controller, battery, Cellguard, virtual drive and related
// commands as a constant table, which leaves this unit only through the block at the end. After
// its text, a row gives the command-processor gate, the vendor gate, the keyword count and the
// keywords. The count is written by hand and includes the closing TOKEN_TAG_DETAILED, so it must
// change with the list: V321 lists four ids and says 4. Keywords alone don't identify a row: V371
// to V373 share theirs and differ in vendor code (255, 2, 3) and text. Each text has one %s, ahead
// of the command's arguments.
const HelpRow kRows[] = {
    // V321: /cx show linkconfig
    {"NAME: Show link configuration\n"
     "\n"
     "SYNTAX: %s /cx show linkconfig\n"
     "\n"
     "DESCRIPTION: Shows the PCIe link configuration of the lane switches of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_LINK_INFO, TOKEN_TAG_DETAILED}},
    // V322: /cx set linkconfig
    {"NAME: Set link configuration\n"
     "\n"
     "SYNTAX: %s /cx set linkconfig [conname=cx,cy] configid=<val>\n"
     "\n"
     "DESCRIPTION: Selects one of the PCIe link configurations the controller offers.\n"
     "\n"
     "OPTIONS:\n"
     "conname - the two connector names.\n"
     "configid - the link configuration id.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: The change takes effect after a reboot.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_LINK_INFO, TOKEN_TAG_DETAILED}},
    // V323: /px phy show all
    {"NAME: Show phy details\n"
     "\n"
     "SYNTAX: %s /cx/px show all\n"
     "\n"
     "DESCRIPTION: Shows the phys, then their error counters.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/px - specifies a phy where X is the phy index.\n",
     0, 0, 5, {TOKEN_TAG_PHY, TOKEN_PHY, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_DETAILED}},
    // V324: /bbu set {31}
    {"NAME: Set battery properties\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx/bbu set [learnDelayInterval=<val>] [bbuMode=<val>]\n"
     "\t[autolearnmode=<val>] [learnStartTime=<DDD HH|off>] [powermode=sleep]\n"
     "\t[writeaccess=sealed]\n"
     "\n"
     "DESCRIPTION: Sets the learn settings and modes of the battery.\n"
     "\n"
     "OPTIONS:\n"
     "learnDelayInterval - the hours by which the next learn cycle is delayed, at most 168.\n"
     "bbuMode - the battery mode.\n"
     "autolearnmode - 0 - enabled; 1 - disabled; 2 - warn via event.\n"
     "learnStartTime - the weekday and hour of the next automatic learn cycle, or off.\n"
     "powermode - sleep puts the battery into sleep mode.\n"
     "writeaccess - sealed seals the write access of the battery.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/bbu - specifies the battery backup unit of the controller.\n",
     TOKEN_CPID_CTRL_BBUSET, 0, 3, {TOKEN_TAG_BBU, TOKEN_TAG_SET, TOKEN_TAG_DETAILED}},
    // V325: /bbu show modes
    {"NAME: Show battery modes\n"
     "\n"
     "SYNTAX: %s /cx/bbu show modes\n"
     "\n"
     "DESCRIPTION: Shows the battery modes the battery offers, with the retention time, learn cycle and service\n"
     "life of each.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/bbu - specifies the battery backup unit of the controller.\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_MODES, TOKEN_TAG_DETAILED}},
    // V326: /bbu show properties
    {"NAME: Show battery properties\n"
     "\n"
     "SYNTAX: %s /cx/bbu show properties\n"
     "\n"
     "DESCRIPTION: Shows the learn properties of the battery.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/bbu - specifies the battery backup unit of the controller.\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_BBU_PROP, TOKEN_TAG_DETAILED}},
    // V327: /bbu show gasgauge
    {"NAME: Show battery gas gauge data\n"
     "\n"
     "SYNTAX: %s /cx/bbu show gasgauge offset=<hex value> numbytes=<n>\n"
     "\n"
     "DESCRIPTION: Shows data of the EEPROM of the battery gas gauge.\n"
     "\n"
     "OPTIONS:\n"
     "offset - the hexadecimal offset.\n"
     "numbytes - the number of bytes.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/bbu - specifies the battery backup unit of the controller.\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_BBU_GASGAUGEGEEPDATA, TOKEN_TAG_DETAILED}},
    // V328: /bbu start retentiontest {66}
    {"NAME: Start battery retention test\n"
     "\n"
     "SYNTAX: %s /cx/bbu start retentiontest\n"
     "\n"
     "DESCRIPTION: Starts the retention test of the battery.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/bbu - specifies the battery backup unit of the controller.\n",
     TOKEN_CPID_BBU_RETENTIONTEST, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_START, TOKEN_RETENTIONTEST, TOKEN_TAG_DETAILED}},
    // V329: /bbu show
    {"NAME: Show battery\n"
     "\n"
     "SYNTAX: %s /cx/bbu show\n"
     "\n"
     "DESCRIPTION: Shows the summary of the battery.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/bbu - specifies the battery backup unit of the controller.\n",
     0, 0, 3, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V330: /bbu show all
    {"NAME: Show battery details\n"
     "\n"
     "SYNTAX: %s /cx/bbu show all\n"
     "\n"
     "DESCRIPTION: Shows the status, capacity, design and properties of the battery.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/bbu - specifies the battery backup unit of the controller.\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_DETAILED}},
    // V331: /bbu show status
    {"NAME: Show battery status\n"
     "\n"
     "SYNTAX: %s /cx/bbu show status\n"
     "\n"
     "DESCRIPTION: Shows the status of the battery: readings, state, firmware status and gas gauge status.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/bbu - specifies the battery backup unit of the controller.\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_STATUS, TOKEN_TAG_DETAILED}},
    // V332: /bbu start learn
    {"NAME: Start battery learn\n"
     "\n"
     "SYNTAX: %s /cx/bbu start learn\n"
     "\n"
     "DESCRIPTION: Starts a learn cycle of the battery now.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/bbu - specifies the battery backup unit of the controller.\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_START, TOKEN_LEARNJOB, TOKEN_TAG_DETAILED}},
    // V333: /bbu set-cmd mfg {22}
    {"NAME: Set battery manufacturing data\n"
     "\n"
     "SYNTAX: %s /cx/bbu set mfg file=<filepath>\n"
     "\n"
     "DESCRIPTION: Writes the manufacturing data of the file to the battery.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/bbu - specifies the battery backup unit of the controller.\n",
     TOKEN_CPID_CTRL_BBUMFG, 0, 4, {TOKEN_TAG_BBU, TOKEN_SET, TOKEN_MFG, TOKEN_TAG_DETAILED}},
    // V334: /cg start learn
    {"NAME: Start Cellguard learn\n"
     "\n"
     "SYNTAX: %s /cx/cg start learn\n"
     "\n"
     "DESCRIPTION: Starts a learn cycle of the Cellguard now.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/cg - specifies the Cellguard (cache protection module) of the controller.\n",
     0, 0, 4, {TOKEN_OBJ_CG, TOKEN_TAG_START, TOKEN_LEARNJOB, TOKEN_TAG_DETAILED}},
    // V335: /cg start retentiontest {66}
    {"NAME: Start Cellguard retention test\n"
     "\n"
     "SYNTAX: %s /cx/cg start retentiontest\n"
     "\n"
     "DESCRIPTION: Starts the retention test of the Cellguard.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/cg - specifies the Cellguard (cache protection module) of the controller.\n",
     TOKEN_CPID_BBU_RETENTIONTEST, 0, 4, {TOKEN_OBJ_CG, TOKEN_TAG_START, TOKEN_RETENTIONTEST, TOKEN_TAG_DETAILED}},
    // V336: /cg show
    {"NAME: Show Cellguard\n"
     "\n"
     "SYNTAX: %s /cx/cg show\n"
     "\n"
     "DESCRIPTION: Shows the summary of the Cellguard.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/cg - specifies the Cellguard (cache protection module) of the controller.\n",
     0, 0, 3, {TOKEN_OBJ_CG, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V337: /cg show all
    {"NAME: Show Cellguard details\n"
     "\n"
     "SYNTAX: %s /cx/cg show all\n"
     "\n"
     "DESCRIPTION: Shows the status, design and properties of the Cellguard.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/cg - specifies the Cellguard (cache protection module) of the controller.\n",
     0, 0, 4, {TOKEN_OBJ_CG, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_DETAILED}},
    // V338: /cg show status
    {"NAME: Show Cellguard status\n"
     "\n"
     "SYNTAX: %s /cx/cg show status\n"
     "\n"
     "DESCRIPTION: Shows the status of the Cellguard.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/cg - specifies the Cellguard (cache protection module) of the controller.\n",
     0, 0, 4, {TOKEN_OBJ_CG, TOKEN_TAG_SHOW, TOKEN_STATUS, TOKEN_TAG_DETAILED}},
    // V339: /bbu show learn
    {"NAME: Show battery learn\n"
     "\n"
     "SYNTAX: %s /cx/bbu show learn\n"
     "\n"
     "DESCRIPTION: Shows the learn settings and the last learn of the battery.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/bbu - specifies the battery backup unit of the controller.\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_LEARNJOB, TOKEN_TAG_DETAILED}},
    // V340: /cg show learn
    {"NAME: Show Cellguard learn\n"
     "\n"
     "SYNTAX: %s /cx/cg show learn\n"
     "\n"
     "DESCRIPTION: Shows the learn settings and the last learn of the Cellguard.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/cg - specifies the Cellguard (cache protection module) of the controller.\n",
     0, 0, 4, {TOKEN_OBJ_CG, TOKEN_TAG_SHOW, TOKEN_LEARNJOB, TOKEN_TAG_DETAILED}},
    // V341: /cx show securitykey
    {"NAME: Show security key identifier\n"
     "\n"
     "SYNTAX: %s /cx show securitykey keyid\n"
     "\n"
     "DESCRIPTION: Shows the identifier of the drive security key of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_SECURITYKEY, TOKEN_TAG_DETAILED}},
    // V342: /cx start pr
    {"NAME: Start patrol read\n"
     "\n"
     "SYNTAX: %s /cx start patrolread\n"
     "\n"
     "DESCRIPTION: Starts a patrol read on the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_START, TOKEN_PATROLREAD, TOKEN_TAG_DETAILED}},
    // V343: /cx stop pr
    {"NAME: Stop patrol read\n"
     "\n"
     "SYNTAX: %s /cx stop patrolread\n"
     "\n"
     "DESCRIPTION: Stops the patrol read of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_STOP, TOKEN_PATROLREAD, TOKEN_TAG_DETAILED}},
    // V344: /cx pause pr
    {"NAME: Pause patrol read\n"
     "\n"
     "SYNTAX: %s /cx pause patrolread\n"
     "\n"
     "DESCRIPTION: Pauses the patrol read of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_PAUSE, TOKEN_PATROLREAD, TOKEN_TAG_DETAILED}},
    // V345: /cx resume pr
    {"NAME: Resume patrol read\n"
     "\n"
     "SYNTAX: %s /cx resume patrolread\n"
     "\n"
     "DESCRIPTION: Resumes the paused patrol read of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_RESUME, TOKEN_PATROLREAD, TOKEN_TAG_DETAILED}},
    // V346: /cx show pr
    {"NAME: Show patrol read\n"
     "\n"
     "SYNTAX: %s /cx show patrolread\n"
     "\n"
     "DESCRIPTION: Shows the patrol read schedule and state of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_PATROLREAD, TOKEN_TAG_DETAILED}},
    // V347: /cx show powermonitoringinfo
    {"NAME: Show power monitoring information\n"
     "\n"
     "SYNTAX: %s /cx show powermonitoringinfo\n"
     "\n"
     "DESCRIPTION: Shows the power the controller draws, in milliwatts.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_POWER_MONITORING, TOKEN_TAG_DETAILED}},
    // V348: /cx show ldlimit
    {"NAME: Show virtual drive limit\n"
     "\n"
     "SYNTAX: %s /cx show ldlimit\n"
     "\n"
     "DESCRIPTION: Shows the virtual drive limit of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_LDRESTRICT, TOKEN_TAG_DETAILED}},
    // V349: /cx set pr
    {"NAME: Set patrol read\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx set patrolread=on mode=<auto|manual> [starttime=yyyy/mm/dd hh]\n"
     "\t[maxconcurrentpd=<value>] [includessds=<on|off|onlymixed>] [uncfgareas=<on|off>]\n"
     "\n"
     "DESCRIPTION: Enables patrol read with its schedule.\n"
     "\n"
     "OPTIONS:\n"
     "mode - auto - the controller starts patrol read itself; manual - patrol read runs when started.\n"
     "starttime - the date and hour of the next patrol read.\n"
     "maxconcurrentpd - the number of drives read at once.\n"
     "includessds - whether SSDs are read too; onlymixed - only in drive groups that mix SSDs and hard drives.\n"
     "uncfgareas - whether areas outside the virtual drives are read too.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PATROLREAD, TOKEN_TAG_DETAILED}},
    // V350: /cx set pr
    {"NAME: Set patrol read\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx set patrolread [starttime=yyyy/mm/dd hh] [excludevd=x-y,z|none]\n"
     "\t[delay=<value>]\n"
     "\n"
     "DESCRIPTION: Changes the schedule of patrol read.\n"
     "\n"
     "OPTIONS:\n"
     "starttime - the date and hour of the next patrol read.\n"
     "excludevd - the virtual drives left out, or none.\n"
     "delay - the delay in hours between two patrol reads.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PATROLREAD, TOKEN_TAG_DETAILED}},
    // V351: /cx set pr
    {"NAME: Disable patrol read\n"
     "\n"
     "DESCRIPTION: Disables patrol read on the controller. E.g. '%s /cx set patrolread=off'\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PATROLREAD, TOKEN_TAG_DETAILED}},
    // V352: /cx show badblocks
    {"NAME: Show bad block count\n"
     "\n"
     "SYNTAX: %s /cx show badblocks\n"
     "\n"
     "DESCRIPTION: Shows the number of bad blocks of the cache memory.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_BADBLOCKS, TOKEN_TAG_DETAILED}},
    // V353: /cx flasherase
    {"NAME: Erase cache protection flash\n"
     "\n"
     "DESCRIPTION: Erases the flash of the cache protection module (NV cache erase).\n"
     "\n"
     "SYNTAX: %s /cx flasherase\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 3, {TOKEN_TAG_CTRL, TOKEN_FLASHERASE, TOKEN_TAG_DETAILED}},
    // V354: /cx shutdown {56;2}
    {"NAME: Shut down controller\n"
     "\n"
     "SYNTAX: %s /cx shutdown\n"
     "\n"
     "DESCRIPTION: Shuts the controller down: the cache is flushed and the drives are prepared\n"
     "for a power off.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_SHUTDOWN, 2, 3, {TOKEN_TAG_CTRL, TOKEN_SHUTDOWN, TOKEN_TAG_DETAILED}},
    // V355: /mx set mode {23}
    {"NAME: Set connector mode\n"
     "\n"
     "SYNTAX: %s /cx/mx set mode=<internal|external|auto>\n"
     "\n"
     "DESCRIPTION: Sets the mode of the connector multiplexer: the internal connector, the external connector,\n"
     "or the controller chooses (auto).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/mx - specifies a connector multiplexer where X is the connector index.\n",
     TOKEN_CPID_CTRL_CONNECTORMODE, 0, 4, {TOKEN_TAG_MX, TOKEN_TAG_SET, TOKEN_MODE, TOKEN_TAG_DETAILED}},
    // V356: /mx show-cmd {23}
    {"NAME: Show connector mode\n"
     "\n"
     "SYNTAX: %s /cx/mx show\n"
     "\n"
     "DESCRIPTION: Shows the mode of the connector multiplexer.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/mx - specifies a connector multiplexer where X is the connector index.\n",
     TOKEN_CPID_CTRL_CONNECTORMODE, 0, 3, {TOKEN_TAG_MX, TOKEN_SHOW, TOKEN_TAG_DETAILED}},
    // V357: /cx transform
    {"NAME: Transform controller\n"
     "\n"
     "SYNTAX: %s /cx transform iVX\n"
     "\n"
     "DESCRIPTION: Downgrades the controller to the integrated RAID personality.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: The change takes effect after a reboot.\n",
     0, 0, 3, {TOKEN_TAG_CTRL, TOKEN_TRANSFORM, TOKEN_TAG_DETAILED}},
    // V358: /cx restart
    {"NAME: Restart controller\n"
     "\n"
     "SYNTAX: %s /cx restart\n"
     "\n"
     "DESCRIPTION: Restarts the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 3, {TOKEN_TAG_CTRL, TOKEN_RESTART, TOKEN_TAG_DETAILED}},
    // V359: /cx suboemid show {60}
    {"NAME: Show sub OEM id\n"
     "\n"
     "SYNTAX: %s /cx show suboemid\n"
     "\n"
     "DESCRIPTION: Shows the sub OEM id of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SUBOEMID, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SUBOEMID, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V360: /cx set suboemid {60}
    {"NAME: Set sub OEM id\n"
     "\n"
     "SYNTAX: %s /cx set suboemid=<value>\n"
     "\n"
     "DESCRIPTION: Sets the sub OEM id of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SUBOEMID, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SUBOEMID, TOKEN_TAG_DETAILED}},
    // V361: /cx show mfg {83}
    {"NAME: Show manufacturing data\n"
     "\n"
     "SYNTAX: %s /cx show mfg\n"
     "\n"
     "DESCRIPTION: Shows the manufacturing data of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SHOW_MFG, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_MFG, TOKEN_TAG_DETAILED}},
    // V362: /cx set mfg {67}
    {"NAME: Set manufacturing data\n"
     "\n"
     "SYNTAX: %s /cx set mfg file=<filepath>\n"
     "\n"
     "DESCRIPTION: Writes the manufacturing data of the file to the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_MFGSETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_MFG, TOKEN_TAG_DETAILED}},
    // V363: /vx show bbmt {70}
    {"NAME: Show bad block table\n"
     "\n"
     "SYNTAX: %s /cx/vx show bbmt\n"
     "\n"
     "DESCRIPTION: Shows how many entries of the bad block table of the virtual drives are corrected and\n"
     "how many remain uncorrected.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     TOKEN_CPID_BBMT, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_BBMT, TOKEN_TAG_DETAILED}},
    // V364: /vx delete bbmt {70}
    {"NAME: Delete bad block table\n"
     "\n"
     "SYNTAX: %s /cx/vx delete bbmt\n"
     "\n"
     "DESCRIPTION: Clears the bad block table of the virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     TOKEN_CPID_BBMT, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_DEL, TOKEN_BBMT, TOKEN_TAG_DETAILED}},
    // V365: /cx delete nvram {71}
    {"NAME: Delete NVRAM\n"
     "\n"
     "SYNTAX: %s /cx delete nvram\n"
     "\n"
     "DESCRIPTION: Clears the NVRAM of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_NVRAM, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_NVRAM, TOKEN_TAG_DETAILED}},
    // V366: /cx get hwdevice {59}
    {"NAME: Get hardware device page\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx get hwdevice devicetype=<value> [bus=<value> slaveaddress=<value>]\n"
     "\t[offset=<value> [size=<value>]] file=<filepath>\n"
     "\n"
     "DESCRIPTION: Reads the data of a hardware device of the controller into the file.\n"
     "\n"
     "OPTIONS:\n"
     "devicetype - the hardware device.\n"
     "bus - the bus of the device.\n"
     "slaveaddress - the address of the device on the bus.\n"
     "offset - the first byte.\n"
     "size - the number of bytes.\n"
     "file - the file.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_FACTORY_HWDEVICE_PAGE, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_HW_DEVICE, TOKEN_TAG_DETAILED}},
    // V367: /cx set hwdevice {59}
    {"NAME: Set hardware device page\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx set hwdevice devicetype=<value> [bus=<value> slaveaddress=<value>] [offset=<value> [size=<value>]] file=<filepath>\n"
     "\n"
     "DESCRIPTION: Writes the data of the file to a hardware device of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "devicetype - the hardware device.\n"
     "bus - the bus of the device.\n"
     "slaveaddress - the address of the device on the bus.\n"
     "offset - the first byte.\n"
     "size - the number of bytes.\n"
     "file - the file.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_FACTORY_HWDEVICE_PAGE, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_HW_DEVICE, TOKEN_TAG_DETAILED}},
    // V368: /cx show dequeuelog
    {"NAME : Show dequeue log\n"
     "\n"
     "SYNTAX: %s /cx show dequeuelog file=<filepath>\n"
     "\n"
     "DESCRIPTION: Copies the debug queue log of the controller into the file.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_DEQUEUELOG, TOKEN_TAG_DETAILED}},
    // V369: /cx show memscrubpatterns {72}
    {"NAME: Show memory scrub patterns\n"
     "\n"
     "SYNTAX: %s /cx show memscrubpatterns\n"
     "\n"
     "DESCRIPTION: Shows the memory scrub patterns the controller offers.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_MEM_SCRUB, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_MEMSCRUBPATTERNS, TOKEN_TAG_DETAILED}},
    // V370: /cx set memscrubpattern {72}
    {"NAME: Set memory scrub pattern\n"
     "\n"
     "SYNTAX: %s /cx set memscrubpattern=<value> [force]\n"
     "\n"
     "DESCRIPTION: Sets the memory scrub pattern of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "force - sets the pattern without asking.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_MEM_SCRUB, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_MEMSCRUBPATTERN, TOKEN_TAG_DETAILED}},
    // V371: /cx set personality {27;255}
    {"NAME: Set personality\n"
     "\n"
     "SYNTAX: %s /cx set personality=<RAID|HBA>\n"
     "\n"
     "DESCRIPTION: Sets the personality of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: The change takes effect after a reboot.\n",
     TOKEN_CPID_SET_CTRL_PROPS, 255, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PERSONALITY, TOKEN_TAG_DETAILED}},
    // V372: /cx set personality {27;2}
    {"NAME: Set personality\n"
     "\n"
     "SYNTAX: %s /cx set personality=<RAID|HBA|JBOD|eHBA>\n"
     "\n"
     "DESCRIPTION: Sets the personality of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: The change takes effect after a reboot.\n",
     TOKEN_CPID_SET_CTRL_PROPS, 2, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PERSONALITY, TOKEN_TAG_DETAILED}},
    // V373: /cx set personality {27;3}
    {"NAME: Set personality\n"
     "\n"
     "SYNTAX: %s /cx set personality=<RAID|JBOD>\n"
     "\n"
     "DESCRIPTION: Sets the personality of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: The change takes effect after a reboot.\n",
     TOKEN_CPID_SET_CTRL_PROPS, 3, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PERSONALITY, TOKEN_TAG_DETAILED}},
    // V374: /cx personality show
    {"NAME: Show personality\n"
     "\n"
     "SYNTAX: %s /cx show personality\n"
     "\n"
     "DESCRIPTION: Shows the current, requested and supported personalities of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PERSONALITY, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V375: /cx set profile
    {"NAME: Set profile\n"
     "\n"
     "SYNTAX: %s /cx set profile profileid=<id>\n"
     "\n"
     "DESCRIPTION: Selects the profile with the given id.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: The new profile is applied at the next reboot.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PROFILE, TOKEN_TAG_DETAILED}},
    // V376: /cx profile show
    {"NAME: Show profile\n"
     "\n"
     "SYNTAX: %s /cx show profile\n"
     "\n"
     "DESCRIPTION: Shows the profiles the controller offers, with their mode and device limits.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PROFILE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V377: /cx set immediateio
    {"NAME: Set immediate IO\n"
     "\n"
     "SYNTAX: %s /cx set immediateio=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the legacy immediate I/O of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_IMMEDIATE_IO, TOKEN_TAG_DETAILED}},
    // V378: /cx set largeiosupport
    {"NAME: Set large IO support\n"
     "\n"
     "SYNTAX: %s /cx set largeiosupport=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the large I/O support of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_LARGEIOSUPPORT, TOKEN_TAG_DETAILED}},
    // V379: /cx set unmap
    {"NAME: Set unmap\n"
     "\n"
     "SYNTAX: %s /cx set unmap=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables SCSI unmap on the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_UNMAP, TOKEN_TAG_DETAILED}},
    // V380: /cx set driveactivityled
    {"NAME: Set drive activity LED\n"
     "\n"
     "SYNTAX: %s /cx set driveactivityled=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the drive activity LED.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_DRIVEACTIVITY_LED, TOKEN_TAG_DETAILED}},
    // V381: /cx set flushwriteverify
    {"NAME: Set flush write verify\n"
     "\n"
     "SYNTAX: %s /cx set flushwriteverify=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the write verify during a cache flush.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_ENABLEFLUSHWRITEVERIFY, TOKEN_TAG_DETAILED}},
    // V382: /cx flushwriteverify show
    {"NAME: Show flush write verify\n"
     "\n"
     "SYNTAX: %s /cx show flushwriteverify\n"
     "\n"
     "DESCRIPTION: Shows whether the write verify during a cache flush is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ENABLEFLUSHWRITEVERIFY, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V383: /cx unmap show
    {"NAME: Show unmap\n"
     "\n"
     "SYNTAX: %s /cx show unmap\n"
     "\n"
     "DESCRIPTION: Shows whether SCSI unmap is enabled on the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_UNMAP, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V384: /cx largeiosupport show
    {"NAME: Show large IO support\n"
     "\n"
     "SYNTAX: %s /cx show largeiosupport\n"
     "\n"
     "DESCRIPTION: Shows whether the large I/O support is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_LARGEIOSUPPORT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V385: /cx set driveactivityled
    {"NAME: Set drive activity LED\n"
     "\n"
     "SYNTAX: %s /cx set driveactivityled=<on|off>\n"
     "\n"
     "DESCRIPTION: Turns the drive activity indication of the drive LEDs on or off.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_DRIVEACTIVITY_LED, TOKEN_TAG_DETAILED}},
    // V386: /cx immediateio show
    {"NAME: Show immediate IO\n"
     "\n"
     "SYNTAX: %s /cx show immediateio\n"
     "\n"
     "DESCRIPTION: Shows whether the legacy immediate I/O is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_IMMEDIATE_IO, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V387: /cx driveactivityled show
    {"NAME: Show drive activity LED\n"
     "\n"
     "SYNTAX: %s /cx show driveactivityled\n"
     "\n"
     "DESCRIPTION: Shows whether the drive activity LED is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_DRIVEACTIVITY_LED, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V388: /cx set jbodwritecache {27;255}
    {"NAME: Set JBOD write cache\n"
     "\n"
     "SYNTAX: %s /cx set jbodwritecache=<on|off|default>\n"
     "\n"
     "DESCRIPTION: Sets the write cache of the JBOD drives, or keeps the default of each drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_CTRL_PROPS, 255, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_JBODWRITECACHE, TOKEN_TAG_DETAILED}},
    // V389: /cx set jbodwritecache {27;3}
    {"NAME: Set JBOD write cache\n"
     "\n"
     "SYNTAX: %s /cx set jbodwritecache=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets the write cache of the JBOD drives, or keeps the default of each drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_CTRL_PROPS, 3, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_JBODWRITECACHE, TOKEN_TAG_DETAILED}},
    // V390: /cx jbodwritecache show {12;255}
    {"NAME: Show JBOD write cache\n"
     "\n"
     "SYNTAX: %s /cx show jbodwritecache\n"
     "\n"
     "DESCRIPTION: Shows the write cache setting of the JBOD drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_INFO, 255, 4, {TOKEN_TAG_CTRL, TOKEN_JBODWRITECACHE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V391: /cx jbodwritecache show {12;3}
    {"NAME: Show JBOD write cache\n"
     "\n"
     "SYNTAX: %s /cx show jbodwritecache\n"
     "\n"
     "DESCRIPTION: Shows the write cache setting of the JBOD drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_INFO, 3, 4, {TOKEN_TAG_CTRL, TOKEN_JBODWRITECACHE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V392: /cx show pdfailevents
    {"NAME: Show drive failure events\n"
     "\n"
     "SYNTAX: %s /cx show pdfailevents [lastoneday] [lastseqnum=<val>] [file=<filepath>]\n"
     "\n"
     "DESCRIPTION: Shows the media error events of the drives, or appends them to a CSV file.\n"
     "\n"
     "OPTIONS:\n"
     "lastoneday - only the events of the last 24 hours.\n"
     "lastseqnum - starts at this sequence number.\n"
     "file - the CSV file.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_PDFAILEVENTS, TOKEN_TAG_DETAILED}},
    // V393: /cx set pdfaileventoptions {27;255}
    {"NAME: Set drive failure event options\n"
     "\n"
     "SYNTAX: %s /cx set pdfaileventoptions [detectiontype=<val>] [correctiveaction=<val>] [errorthreshold=<val>]\n"
     "\n"
     "DESCRIPTION: Sets how the controller detects and handles failing drives.\n"
     "\n"
     "OPTIONS:\n"
     "detectiontype - 0 - none; 1 - through SMART; 2 - through error counters; 3 - both.\n"
     "correctiveaction - 0 - only log events; 1 - take corrective action.\n"
     "errorthreshold - 0 - every 8 hours; 1 - every hour; 2 - every 15 minutes; 3 - every 5 minutes.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_CTRL_PROPS, 255, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PDFAILEVENT_OPT, TOKEN_TAG_DETAILED}},
    // V394: /cx set pdfaileventoptions {27;3}
    {"NAME: Set drive failure event options\n"
     "\n"
     "SYNTAX: %s /cx set pdfaileventoptions [detectiontype=<val>] [correctiveaction=<val>]\n"
     "\n"
     "DESCRIPTION: Sets how the controller detects and handles failing drives.\n"
     "\n"
     "OPTIONS:\n"
     "detectiontype - 0 - none; 1 - through SMART; 2 - through error counters; 3 - both.\n"
     "correctiveaction - 0 - only log events; 1 - take corrective action.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_CTRL_PROPS, 3, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PDFAILEVENT_OPT, TOKEN_TAG_DETAILED}},
    // V395: /cx pdfaileventoptions show {12;255}
    {"NAME: Show drive failure event options\n"
     "\n"
     "SYNTAX: %s /cx show pdfaileventoptions\n"
     "\n"
     "DESCRIPTION: Shows how the controller detects and handles failing drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_INFO, 255, 4, {TOKEN_TAG_CTRL, TOKEN_PDFAILEVENT_OPT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V396: /cx pdfaileventoptions show {12;3}
    {"NAME: Show drive failure event options\n"
     "\n"
     "SYNTAX: %s /cx show pdfaileventoptions\n"
     "\n"
     "DESCRIPTION: Shows how the controller detects and handles failing drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_INFO, 3, 4, {TOKEN_TAG_CTRL, TOKEN_PDFAILEVENT_OPT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V397: /vx show vfmap
    {"NAME: Show virtual function map\n"
     "\n"
     "SYNTAX: %s /cx/vx show vfmap\n"
     "\n"
     "DESCRIPTION: Shows the virtual function access of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_VFMAP, TOKEN_TAG_DETAILED}},
    // V398: /vx set vfmap {36}
    {"NAME: Set virtual function map\n"
     "\n"
     "SYNTAX: %s /cx/vx set vfmap vf=<value> access=<rw|ro|blocked|hidden>\n"
     "\n"
     "DESCRIPTION: Sets the access (rw, ro, blocked or hidden) of a virtual function to the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     TOKEN_CPID_SET_VD_PROPERTY, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_VFMAP, TOKEN_TAG_DETAILED}},
    // V399: /cx show alilog
    {"NAME : Show all log\n"
     "\n"
     "SYNTAX: %s /cx show alilog [logfile[=filename]]\n"
     "\n"
     "DESCRIPTION: show every information of the controller\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_VW_ALILOG, TOKEN_TAG_DETAILED}},
    // V400: /cx set config {94}
    {"NAME: Set configuration\n"
     "\n"
     "SYNTAX: %s /cx set config file=<fileName>\n"
     "\n"
     "DESCRIPTION: Restores the configuration saved in the file on the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_GET_CONFIG, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_CONFIG, TOKEN_TAG_DETAILED}},
    // V401: /cx get config {94}
    {"NAME: Get configuration\n"
     "\n"
     "SYNTAX: %s /cx get config file=<fileName>\n"
     "\n"
     "DESCRIPTION: Saves the configuration of the controller into the file.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_GET_CONFIG, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_CONFIG, TOKEN_TAG_DETAILED}},
    // V402: /dx transport set
    {"NAME: Set transport\n"
     "\n"
     "SYNTAX: %s /cx/dx set transport=<on|off> [edhsp=<on|off>] [sdhsp=<on|off>]\n"
     "\n"
     "DESCRIPTION: Marks the drive group ready to be moved to another controller, with the dedicated hot spares\n"
     "that go with it, or clears the mark.\n"
     "\n"
     "OPTIONS:\n"
     "edhsp - exclusive dedicated hot spares go with the drive group.\n"
     "sdhsp - shared dedicated hot spares go with the drive group.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/dx - specifies the drive group where X is the drive group index.\n",
     0, 0, 4, {TOKEN_TAG_DG, TOKEN_TRANSPORT, TOKEN_TAG_SET, TOKEN_TAG_DETAILED}},
    // V403: /cx set largeqd
    {"NAME: Set large queue depth\n"
     "\n"
     "SYNTAX: %s /cx set largeqd=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the large queue depth of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_LARGEQDEPTH, TOKEN_TAG_DETAILED}},
    // V404: /cx largeqd show
    {"NAME: Show large queue depth\n"
     "\n"
     "SYNTAX: %s /cx show largeqd\n"
     "\n"
     "DESCRIPTION: Shows whether the large queue depth is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_LARGEQDEPTH, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V405: /cx set debug
    {"NAME: Set firmware debug\n"
     "\n"
     "SYNTAX: %s /cx set debug type=<value> option=<value> [level=<value in hex>]\n"
     "\n"
     "DESCRIPTION: Sets a firmware debug option of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "type - the debug type, 0 to 128.\n"
     "option - 0, 1, 2 or 4.\n"
     "level - the debug level in hexadecimal.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_DEBUG, TOKEN_TAG_DETAILED}},
    // V406: /cx set debug
    {"NAME: Reset firmware debug\n"
     "\n"
     "SYNTAX: %s /cx set debug reset all\n"
     "\n"
     "DESCRIPTION: Resets every firmware debug option of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_DEBUG, TOKEN_TAG_DETAILED}},
    // V407: /jbodx show unmap
    {"NAME: Show JBOD unmap\n"
     "\n"
     "SYNTAX: %s /cx/jbodx show unmap\n"
     "\n"
     "DESCRIPTION: Shows the SCSI unmap setting of the JBODs.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/jbodx - specifies the JBOD where X is the JBOD ID.\n",
     0, 0, 4, {TOKEN_TAG_JBOD, TOKEN_TAG_SHOW, TOKEN_UNMAP, TOKEN_TAG_DETAILED}},
    // V408: /jbodx set unmap
    {"NAME: Set JBOD unmap\n"
     "\n"
     "SYNTAX: %s /cx/jbodx set unmap=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables SCSI unmap on the JBODs.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/jbodx - specifies the JBOD where X is the JBOD ID.\n",
     0, 0, 4, {TOKEN_TAG_JBOD, TOKEN_TAG_SET, TOKEN_UNMAP, TOKEN_TAG_DETAILED}},
    // V409: /cx snapdump show {110;255}
    {"NAME : Show snapdump\n"
     "\n"
     "SYNTAX: %s /cx show snapdump\n"
     "\n"
     "DESCRIPTION: Shows the snapdump settings and the snapdumps the controller holds.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SNAPDUMP, 255, 4, {TOKEN_TAG_CTRL, TOKEN_SNAPDUMP, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V410: /cx snapdump show {110;2}
    {"NAME : Show snapdump\n"
     "\n"
     "SYNTAX: %s /cx show snapdump\n"
     "\n"
     "DESCRIPTION: Shows the snapdump settings and the snapdumps the controller holds.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SNAPDUMP, 2, 4, {TOKEN_TAG_CTRL, TOKEN_SNAPDUMP, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V411: /cx set snapdump state {110;255}
    {"NAME : Set snapdump\n"
     "\n"
     "SYNTAX: %s /cx set snapdump state=on|off\n"
     "\n"
     "DESCRIPTION: Enables or disables the snapdump of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SNAPDUMP, 255, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SNAPDUMP, TOKEN_STATE, TOKEN_TAG_DETAILED}},
    // V412: /cx set snapdump state {110;2}
    {"NAME : Set snapdump\n"
     "\n"
     "SYNTAX: %s /cx set snapdump state=on|off\n"
     "\n"
     "DESCRIPTION: Enables or disables the snapdump of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SNAPDUMP, 2, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SNAPDUMP, TOKEN_STATE, TOKEN_TAG_DETAILED}},
    // V413: /cx set snapdump savecount delayocr {110;255}
    {"NAME: Set snapdump properties\n"
     "\n"
     "SYNTAX: %s /cx set snapdump [ savecount=<value> | delayocr=<value> ]\n"
     "\n"
     "DESCRIPTION: Sets the snapdump properties of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "savecount - the number of snapdumps that persist on the controller across reboots (0 to 255).\n"
     "delayocr - the delay in seconds (15 to 60) after which the driver triggers an online controller reset.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SNAPDUMP, 255, 6, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SNAPDUMP, TOKEN_SAVECOUNT, TOKEN_DELAYOCR, TOKEN_TAG_DETAILED}},
    // V414: /cx set snapdump savecount delayocr {110;2}
    {"NAME: Set snapdump properties\n"
     "\n"
     "SYNTAX: %s /cx set snapdump [ savecount=<value> | delayocr=<value> ]\n"
     "\n"
     "DESCRIPTION: Sets the snapdump properties of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "savecount - the number of snapdumps that persist on the controller across reboots (0 to 255).\n"
     "delayocr - the delay in seconds (15 to 60) after which the driver triggers an online controller reset.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SNAPDUMP, 2, 6, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SNAPDUMP, TOKEN_SAVECOUNT, TOKEN_DELAYOCR, TOKEN_TAG_DETAILED}},
    // V415: /cx get snapdump norttdump {110;255}
    {"NAME: Get snapdump\n"
     "\n"
     "SYNTAX: %s /cx get snapdump [id=[ all | <value> file=<fileName> ] ] [norttdump]\n"
     "\n"
     "DESCRIPTION: Copies snapdumps of the controller into files; without id the controller first takes a new one.\n"
     "\n"
     "OPTIONS:\n"
     "id - all - every snapdump; <value> - the snapdump with this id, into the file.\n"
     "norttdump - does not copy the RTT dump of the driver.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SNAPDUMP, 255, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_SNAPDUMP, TOKEN_NORTTDUMP, TOKEN_TAG_DETAILED}},
    // V416: /cx get snapdump norttdump {110;2}
    {"NAME: Get snapdump\n"
     "\n"
     "SYNTAX: %s /cx get snapdump [id=[ all | <value> file=<fileName> ] ] [norttdump]\n"
     "\n"
     "DESCRIPTION: Copies snapdumps of the controller into files; without id the controller first takes a new one.\n"
     "\n"
     "OPTIONS:\n"
     "id - all - every snapdump; <value> - the snapdump with this id, into the file.\n"
     "norttdump - does not copy the RTT dump of the driver.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SNAPDUMP, 2, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_SNAPDUMP, TOKEN_NORTTDUMP, TOKEN_TAG_DETAILED}},
    // V417: /cx get snapdump norttdump {110;3}
    {"NAME: Get snapdump\n"
     "\n"
     "SYNTAX: %s /cx get snapdump [id=[ all | <value> file=<fileName> ] ]\n"
     "\n"
     "DESCRIPTION: Copies snapdumps of the controller into files; without id the controller first takes a new one.\n"
     "\n"
     "OPTIONS:\n"
     "id - all - every snapdump; <value> - the snapdump with this id, into the file.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SNAPDUMP, 3, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_SNAPDUMP, TOKEN_NORTTDUMP, TOKEN_TAG_DETAILED}},
    // V418: /cx delete snapdump {110;255}
    {"NAME: Delete snapdump\n"
     "\n"
     "SYNTAX: %s /cx delete snapdump [force]\n"
     "\n"
     "DESCRIPTION: Deletes the snapdumps the controller holds.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SNAPDUMP, 255, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_SNAPDUMP, TOKEN_TAG_DETAILED}},
    // V419: /cx delete snapdump {110;2}
    {"NAME: Delete snapdump\n"
     "\n"
     "SYNTAX: %s /cx delete snapdump [force]\n"
     "\n"
     "DESCRIPTION: Deletes the snapdumps the controller holds.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SNAPDUMP, 2, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_SNAPDUMP, TOKEN_TAG_DETAILED}},
    // V420: get rttdump {97}
    {"NAME: Get rttdump\n"
     "\n"
     "DESCRIPTION: Gets all the controllers rttdump data and saves to a file.\n"
     "\n"
     "SYNTAX: %s get rttdump\n",
     TOKEN_CPID_SYSTEM_GET, 0, 3, {TOKEN_TAG_GET, TOKEN_RTTDUMP, TOKEN_TAG_DETAILED}},
    // V421: /cx colinfo show {80}
    {"NAME: Show column information\n"
     "\n"
     "SYNTAX: %s /cx show colinfo\n"
     "\n"
     "DESCRIPTION: Shows the column information of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_COLINFO, 0, 4, {TOKEN_TAG_CTRL, TOKEN_COLINFO, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V422: /cx colinfo delete {80}
    {"NAME: Delete column information\n"
     "\n"
     "SYNTAX: %s /cx delete colinfo\n"
     "\n"
     "DESCRIPTION: Deletes the column information of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_COLINFO, 0, 4, {TOKEN_TAG_CTRL, TOKEN_COLINFO, TOKEN_TAG_DEL, TOKEN_TAG_DETAILED}},
    // V423: /cx htbparams show it
    {"NAME: Show host trace buffer\n"
     "\n"
     "SYNTAX: %s /cx show htbparams\n"
     "\n"
     "DESCRIPTION: Shows the host trace buffer sizes of the adapter.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_HTB, TOKEN_TAG_SHOW, TOKEN_TAG_IT, TOKEN_TAG_DETAILED}},
    // V424: /cx htbparams set it
    {"NAME: Disable host trace buffer\n"
     "\n"
     "SYNTAX: %s /cx set htbparams=off\n"
     "\n"
     "DESCRIPTION: Turns the host trace buffer of the adapter off.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_HTB, TOKEN_TAG_SET, TOKEN_TAG_IT, TOKEN_TAG_DETAILED}},
    // V425: /cx htbparams set it
    {"NAME: Set host trace buffer\n"
     "\n"
     "SYNTAX: %s /cx set htbparams[=on] maxsize=<KB> minsize=<KB> decrementsize=<KB>\n"
     "\n"
     "DESCRIPTION: Sets the host trace buffer sizes of the adapter, in KB.\n"
     "\n"
     "OPTIONS:\n"
     "maxsize - the largest size.\n"
     "minsize - the smallest size.\n"
     "decrementsize - the decrement size.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command supports only IT Controllers\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_HTB, TOKEN_TAG_SET, TOKEN_TAG_IT, TOKEN_TAG_DETAILED}},
};

}  // namespace

// The row count is computed from the array itself, so adding or removing a row needs no edit here:
// V321 to V425 gives 425 - 321 + 1 = 105. The division works only while kRows is a true array in
// scope; on a pointer it would yield a wrong count. The block holds no copy of the rows, and kRows
// has static storage, so its address stays valid for the whole run. A const at namespace scope has
// internal linkage in C++ unless an extern declaration is visible first, so other units can link
// to this name only with such a declaration in an included header.
const HelpRowBlock kHelpDetailedRows4 = {kRows, sizeof kRows / sizeof kRows[0]};

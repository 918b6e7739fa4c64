// Rows of the help catalogue: detailed rows V216 to V320.
// Plain data, in table order; each row holds its text, its gates (required command-processor
// id, build vendor code) and its keyword ids.
#include "cli/token_ids.h"
#include "help/help_entry.h"

namespace {

// Supplies the detailed help pages for controller, phy and PCIe lane commands as a constant table,
// published through the block at the end. After the text come the two gates, zero in most rows,
// then the number of keyword ids, which must match the list: 3 for flushcache, 5 for set factory
// defaults. Each list starts with a scope tag and ends with TOKEN_TAG_DETAILED; its order can
// differ from the typed syntax, as "show ncq" is stored with TOKEN_MNCQ before TOKEN_TAG_SHOW.
// Rows may share keywords and differ only in vendor code, like the gw rows for 255, 2 and 3. Texts
// contain one or two %s placeholders.
const HelpRow kRows[] = {
    // V216: /cx batterywarning show
    {"NAME: Show battery warning\n"
     "\n"
     "SYNTAX: %s /cx show batterywarning\n"
     "\n"
     "DESCRIPTION: Shows whether the battery warning at boot is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_BATTERYWARNING, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V217: /cx set abortcconerror
    {"NAME: Set abort consistency check on error\n"
     "\n"
     "SYNTAX: %s /cx set abortcconerror=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets whether a consistency check stops at the first error.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_ABORTCCONERROR, TOKEN_TAG_DETAILED}},
    // V218: /cx abortcconerror show
    {"NAME: Show abort consistency check on error\n"
     "\n"
     "SYNTAX: %s /cx show abortcconerror\n"
     "\n"
     "DESCRIPTION: Shows whether a consistency check stops at the first error.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ABORTCCONERROR, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V219: /cx set ncq
    {"NAME: Set NCQ\n"
     "\n"
     "SYNTAX: %s /cx set ncq=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables native command queuing on the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_MNCQ, TOKEN_TAG_DETAILED}},
    // V220: /cx set configautobalance
    {"NAME: Set configuration auto balance\n"
     "\n"
     "SYNTAX: %s /cx set configautobalance=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the automatic balancing of the configuration.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_CONFIGAUTOBALANCE, TOKEN_TAG_DETAILED}},
    // V221: /cx ncq show
    {"NAME: Show NCQ\n"
     "\n"
     "SYNTAX: %s /cx show ncq\n"
     "\n"
     "DESCRIPTION: Shows whether native command queuing is enabled on the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MNCQ, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V222: /cx configautobalance show
    {"NAME: Show configuration auto balance\n"
     "\n"
     "SYNTAX: %s /cx show configautobalance\n"
     "\n"
     "DESCRIPTION: Shows whether the automatic balancing of the configuration is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CONFIGAUTOBALANCE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V223: /cx set maintainpdfailhistory
    {"NAME: Set maintain drive fail history\n"
     "\n"
     "SYNTAX: %s /cx set maintainpdfailhistory=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets whether the controller keeps the failure history of its drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_MAINTAINPDFAILHISTORY, TOKEN_TAG_DETAILED}},
    // V224: /cx maintainpdfailhistory show
    {"NAME: Show maintain drive fail history\n"
     "\n"
     "SYNTAX: %s /cx show maintainpdfailhistory\n"
     "\n"
     "DESCRIPTION: Shows whether the controller keeps the failure history of its drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MAINTAINPDFAILHISTORY, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V225: /cx set restorehotspare
    {"NAME: Set restore hot spare on insertion\n"
     "\n"
     "SYNTAX: %s /cx set restorehotspare=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets whether a drive inserted in the slot of a failed hot spare becomes the hot spare again.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_RESTOREHOTSPAREONINSERTION, TOKEN_TAG_DETAILED}},
    // V226: /cx restorehotspare show
    {"NAME: Show restore hot spare on insertion\n"
     "\n"
     "SYNTAX: %s /cx show restorehotspare\n"
     "\n"
     "DESCRIPTION: Shows whether a drive inserted in the slot of a failed hot spare becomes the hot spare again.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_RESTOREHOTSPAREONINSERTION, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V227: /cx set bios
    {"NAME: Set BIOS\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx set bios [state=<on|off>] [mode=<SOE|PE|IE|SME>] [abs=<on|off>]\n"
     "%s /cx set bios [state=<on|off>] deviceexposure=<value>\n"
     "\n"
     "DESCRIPTION: Sets the BIOS state, boot error mode, auto boot select and device exposure of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "state - enables or disables the BIOS.\n"
     "mode - SOE - stop on errors; PE - pause on errors; IE - ignore errors; SME - safe mode on errors.\n"
     "abs - auto select of the boot virtual drive.\n"
     "deviceexposure - the number of devices the BIOS exposes.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_BIOS, TOKEN_TAG_DETAILED}},
    // V228: /cx bios show
    {"NAME: Show BIOS\n"
     "\n"
     "SYNTAX: %s /cx show bios\n"
     "\n"
     "DESCRIPTION: Shows the BIOS state, boot error mode, auto boot select and device exposure.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_BIOS, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V229: /cx set alarm
    {"NAME: Set alarm\n"
     "\n"
     "SYNTAX: %s /cx set alarm=<on|off|silence>\n"
     "\n"
     "DESCRIPTION: Enables, disables or silences the alarm of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_CTRL_ALARM, TOKEN_TAG_DETAILED}},
    // V230: /cx alarm show
    {"NAME: Show alarm\n"
     "\n"
     "SYNTAX: %s /cx show alarm\n"
     "\n"
     "DESCRIPTION: Shows the alarm state of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CTRL_ALARM, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V231: /cx set deviceorderbyfirmware
    {"NAME: Set firmware device order\n"
     "\n"
     "SYNTAX: %s /cx set deviceorderbyfirmware=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the firmware based ordering of the devices.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_FIRMWAREDEVICEORDER, TOKEN_TAG_DETAILED}},
    // V232: /cx show deviceorderbyfirmware
    {"NAME: Show firmware device order\n"
     "\n"
     "SYNTAX: %s /cx show deviceorderbyfirmware\n"
     "\n"
     "DESCRIPTION: Shows whether the firmware based ordering of the devices is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_FIRMWAREDEVICEORDER, TOKEN_TAG_DETAILED}},
    // V233: /cx set foreignautoimport
    {"NAME: Set foreign auto import\n"
     "\n"
     "SYNTAX: %s /cx set foreignautoimport=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets whether foreign configurations are imported automatically.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_FOREIGNAUTOIMPORT, TOKEN_TAG_DETAILED}},
    // V234: /cx foreignautoimport show
    {"NAME: Show foreign auto import\n"
     "\n"
     "SYNTAX: %s /cx show foreignautoimport\n"
     "\n"
     "DESCRIPTION: Shows whether foreign configurations are imported automatically.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_FOREIGNAUTOIMPORT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V235: /cx set directpdmapping
    {"NAME: Set direct drive mapping\n"
     "\n"
     "SYNTAX: %s /cx set directpdmapping=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the direct mapping of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: The change takes effect after a reboot.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_DIRECTPDMAPPING, TOKEN_TAG_DETAILED}},
    // V236: /cx directpdmapping show
    {"NAME: Show direct drive mapping\n"
     "\n"
     "SYNTAX: %s /cx show directpdmapping\n"
     "\n"
     "DESCRIPTION: Shows whether the direct mapping of the drives is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_DIRECTPDMAPPING, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V237: /cx set rebuildrate
    {"NAME: Set rebuild rate\n"
     "\n"
     "SYNTAX: %s /cx set rebuildrate=<value>\n"
     "\n"
     "DESCRIPTION: Sets the share of the controller resources given to rebuilds, in percent (0 to 100).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_REBUILDRATE, TOKEN_TAG_DETAILED}},
    // V238: /cx rebuildrate show
    {"NAME: Show rebuild rate\n"
     "\n"
     "SYNTAX: %s /cx show rebuildrate\n"
     "\n"
     "DESCRIPTION: Shows the rebuild rate of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_REBUILDRATE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V239: /cx set loadbalancemode
    {"NAME: Set load balance mode\n"
     "\n"
     "SYNTAX: %s /cx set loadbalancemode=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the load balancing over the paths of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_LOADBALANCE, TOKEN_TAG_DETAILED}},
    // V240: /cx loadbalancemode show
    {"NAME: Show load balance mode\n"
     "\n"
     "SYNTAX: %s /cx show loadbalancemode\n"
     "\n"
     "DESCRIPTION: Shows whether the load balancing is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_LOADBALANCE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V241: /cx set eghs
    {"NAME: Set emergency hot spare\n"
     "\n"
     "SYNTAX: %s /cx set eghs [state=<on|off>] [smarter=<on|off>] [eug=<on|off>]\n"
     "\n"
     "DESCRIPTION: Sets whether global hot spares, unconfigured good drives and SMART errors are used for\n"
     "emergency spares.\n"
     "\n"
     "OPTIONS:\n"
     "state - global hot spares as emergency spares.\n"
     "smarter - emergency spares for SMART errors.\n"
     "eug - unconfigured good drives as emergency spares.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_ENBL_GHSP, TOKEN_TAG_DETAILED}},
    // V242: /cx eghs show
    {"NAME: Show emergency hot spare\n"
     "\n"
     "SYNTAX: %s /cx show eghs\n"
     "\n"
     "DESCRIPTION: Shows the emergency spare settings of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ENBL_GHSP, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V243: /cx set cacheflushint
    {"NAME: Set cache flush interval\n"
     "\n"
     "SYNTAX: %s /cx set cacheflushint=<value>\n"
     "\n"
     "DESCRIPTION: Sets the interval of the cache flush in seconds (0 to 255).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_CACHEFLUSH_INTERVAL, TOKEN_TAG_DETAILED}},
    // V244: /cx cacheflushint show
    {"NAME: Show cache flush interval\n"
     "\n"
     "SYNTAX: %s /cx show cacheflushint\n"
     "\n"
     "DESCRIPTION: Shows the interval of the cache flush.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CACHEFLUSH_INTERVAL, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V245: /cx set prrate
    {"NAME: Set patrol read rate\n"
     "\n"
     "SYNTAX: %s /cx set prrate=<value>\n"
     "\n"
     "DESCRIPTION: Sets the share of the controller resources given to patrol read, in percent (0 to 100).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PATROLREADRATE, TOKEN_TAG_DETAILED}},
    // V246: /cx prrate show
    {"NAME: Show patrol read rate\n"
     "\n"
     "SYNTAX: %s /cx show prrate\n"
     "\n"
     "DESCRIPTION: Shows the patrol read rate of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PATROLREADRATE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V247: /cx set ccrate
    {"NAME: Set consistency check rate\n"
     "\n"
     "SYNTAX: %s /cx set ccrate=<value>\n"
     "\n"
     "DESCRIPTION: Sets the share of the controller resources given to consistency checks, in percent\n"
     "(0 to 100).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_CCRATE, TOKEN_TAG_DETAILED}},
    // V248: /cx ccrate show
    {"NAME: Show consistency check rate\n"
     "\n"
     "SYNTAX: %s /cx show ccrate\n"
     "\n"
     "DESCRIPTION: Shows the consistency check rate of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CCRATE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V249: /cx energypack show {100;3}
    {"NAME: Show energy pack\n"
     "\n"
     "SYNTAX: %s /cx show energypack\n"
     "\n"
     "DESCRIPTION: Shows the state of the energy pack of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_MCINFO, 3, 4, {TOKEN_TAG_CTRL, TOKEN_ENERGYPACK, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V250: /cx set bgirate
    {"NAME: Set background initialization rate\n"
     "\n"
     "SYNTAX: %s /cx set bgirate=<value>\n"
     "\n"
     "DESCRIPTION: Sets the share of the controller resources given to background initialization, in percent\n"
     "(0 to 100).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_BGIRATE, TOKEN_TAG_DETAILED}},
    // V251: /cx bgirate show
    {"NAME: Show background initialization rate\n"
     "\n"
     "SYNTAX: %s /cx show bgirate\n"
     "\n"
     "DESCRIPTION: Shows the background initialization rate of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_BGIRATE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V252: /cx set dpm
    {"NAME: Set drive performance monitoring\n"
     "\n"
     "SYNTAX: %s /cx set dpm=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the drive performance monitoring.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_DPM, TOKEN_TAG_DETAILED}},
    // V253: /cx dpm show
    {"NAME: Show drive performance monitoring\n"
     "\n"
     "SYNTAX: %s /cx show dpm\n"
     "\n"
     "DESCRIPTION: Shows whether the drive performance monitoring is enabled.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_DPM, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V254: /cx set sgpioforce
    {"NAME: Set SGPIO force\n"
     "\n"
     "SYNTAX: %s /cx set sgpioforce=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets whether the controller forces SGPIO.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SGPIOFORCE, TOKEN_TAG_DETAILED}},
    // V255: /cx sgpioforce show
    {"NAME: Show SGPIO force\n"
     "\n"
     "SYNTAX: %s /cx show sgpioforce\n"
     "\n"
     "DESCRIPTION: Shows whether the controller forces SGPIO.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SGPIOFORCE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V256: /cx set reconrate
    {"NAME: Set reconstruction rate\n"
     "\n"
     "SYNTAX: %s /cx set reconrate|migraterate=<value>\n"
     "\n"
     "DESCRIPTION: Sets the share of the controller resources given to reconstruction (migration), in percent\n"
     "(0 to 100).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_RECONRATE, TOKEN_TAG_DETAILED}},
    // V257: /cx set supportssdpatrolread
    {"NAME: Set patrol read on SSDs\n"
     "\n"
     "SYNTAX: %s /cx set supportssdpatrolread=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets whether patrol read also reads the SSDs.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SUPPORTSSDPATROLREAD, TOKEN_TAG_DETAILED}},
    // V258: /cx reconrate show
    {"NAME: Show reconstruction rate\n"
     "\n"
     "SYNTAX: %s /cx show reconrate|migraterate\n"
     "\n"
     "DESCRIPTION: Shows the reconstruction rate of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_RECONRATE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V259: /cx set spinupdrivecount
    {"NAME: Set spin up drive count\n"
     "\n"
     "SYNTAX: %s /cx set spinupdrivecount=<value>\n"
     "\n"
     "DESCRIPTION: Sets the number of drives spun up at once.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SPINUPDRVCNT, TOKEN_TAG_DETAILED}},
    // V260: /cx spinupdrivecount show
    {"NAME: Show spin up drive count\n"
     "\n"
     "SYNTAX: %s /cx show spinupdrivecount\n"
     "\n"
     "DESCRIPTION: Shows the number of drives spun up at once.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SPINUPDRVCNT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V261: /cx wbsupport show
    {"NAME: Show write back support\n"
     "\n"
     "SYNTAX: %s /cx show wbsupport\n"
     "\n"
     "DESCRIPTION: Shows whether write back caching is possible now.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_WBSUPPORT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V262: /cx set spinupdelay
    {"NAME: Set spin up delay\n"
     "\n"
     "SYNTAX: %s /cx set spinupdelay=<value>\n"
     "\n"
     "DESCRIPTION: Sets the delay between two drive spin ups, in seconds.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SPINUPDELAY, TOKEN_TAG_DETAILED}},
    // V263: /cx spinupdelay show
    {"NAME: Show spin up delay\n"
     "\n"
     "SYNTAX: %s /cx show spinupdelay\n"
     "\n"
     "DESCRIPTION: Shows the delay between two drive spin ups.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SPINUPDELAY, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V264: /cx set coercion
    {"NAME: Set coercion mode\n"
     "\n"
     "SYNTAX: %s /cx set coercion=<value>\n"
     "\n"
     "DESCRIPTION: Sets the capacity coercion mode of the drives.\n"
     "\n"
     "OPTIONS:\n"
     "coercion - 0 - none; 1 - 128 MB; 2 - 1 GB.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_MCOERCIONMODE, TOKEN_TAG_DETAILED}},
    // V265: /cx coercion show
    {"NAME: Show coercion mode\n"
     "\n"
     "SYNTAX: %s /cx show coercion\n"
     "\n"
     "DESCRIPTION: Shows the capacity coercion mode of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MCOERCIONMODE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V266: /cx set limitmaxratesata
    {"NAME: Set SATA rate limit\n"
     "\n"
     "SYNTAX: %s /cx set limitmaxratesata=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets whether the SATA link rate is limited to 3 Gb/s.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_LIMIT_SATA_3G, TOKEN_TAG_DETAILED}},
    // V267: /cx limitmaxratesata show
    {"NAME: Show SATA rate limit\n"
     "\n"
     "SYNTAX: %s /cx show limitmaxratesata\n"
     "\n"
     "DESCRIPTION: Shows whether the SATA link rate is limited to 3 Gb/s.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_LIMIT_SATA_3G, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V268: /cx set hddthermalpollinterval
    {"NAME: Set HDD thermal poll interval\n"
     "\n"
     "SYNTAX: %s /cx set hddthermalpollinterval=<value>\n"
     "\n"
     "DESCRIPTION: Sets the interval of the temperature poll of the hard drives, in seconds (0 to 65535).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_HDDTHERMALPOLLINT, TOKEN_TAG_DETAILED}},
    // V269: /cx hddthermalpollinterval show
    {"NAME: Show HDD thermal poll interval\n"
     "\n"
     "SYNTAX: %s /cx show hddthermalpollinterval\n"
     "\n"
     "DESCRIPTION: Shows the interval of the temperature poll of the hard drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_HDDTHERMALPOLLINT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V270: /cx set ssdthermalpollinterval
    {"NAME: Set SSD thermal poll interval\n"
     "\n"
     "SYNTAX: %s /cx set ssdthermalpollinterval=<value>\n"
     "\n"
     "DESCRIPTION: Sets the interval of the temperature poll of the SSDs, in seconds (0 to 65535).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SSDTHERMALPOLLINT, TOKEN_TAG_DETAILED}},
    // V271: /cx ssdthermalpollinterval show
    {"NAME: Show SSD thermal poll interval\n"
     "\n"
     "SYNTAX: %s /cx show ssdthermalpollinterval\n"
     "\n"
     "DESCRIPTION: Shows the interval of the temperature poll of the SSDs.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SSDTHERMALPOLLINT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V272: /cx set smartpollinterval
    {"NAME: Set SMART poll interval\n"
     "\n"
     "SYNTAX: %s /cx set smartpollinterval=<value>\n"
     "\n"
     "DESCRIPTION: Sets the interval of the SMART poll of the drives, in seconds.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SMARTPOLLINTERVAL, TOKEN_TAG_DETAILED}},
    // V273: /cx smartpollinterval show
    {"NAME: Show SMART poll interval\n"
     "\n"
     "SYNTAX: %s /cx show smartpollinterval\n"
     "\n"
     "DESCRIPTION: Shows the interval of the SMART poll of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SMARTPOLLINTERVAL, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V274: /cx set eccbucketsize
    {"NAME: Set ECC bucket size\n"
     "\n"
     "SYNTAX: %s /cx set eccbucketsize=<value>\n"
     "\n"
     "DESCRIPTION: Sets the size of the ECC error bucket (0 to 255).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_ECCBUCKETSIZE, TOKEN_TAG_DETAILED}},
    // V275: /cx eccbucketsize show
    {"NAME: Show ECC bucket size\n"
     "\n"
     "SYNTAX: %s /cx show eccbucketsize\n"
     "\n"
     "DESCRIPTION: Shows the size of the ECC error bucket.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ECCBUCKETSIZE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V276: /cx set eccbucketleakrate
    {"NAME: Set ECC bucket leak rate\n"
     "\n"
     "SYNTAX: %s /cx set eccbucketleakrate=<value>\n"
     "\n"
     "DESCRIPTION: Sets the leak rate of the ECC error bucket, in minutes (0 to 65535).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_ECCBUCKETLEAKRATE, TOKEN_TAG_DETAILED}},
    // V277: /cx eccbucketleakrate show
    {"NAME: Show ECC bucket leak rate\n"
     "\n"
     "SYNTAX: %s /cx show eccbucketleakrate\n"
     "\n"
     "DESCRIPTION: Shows the leak rate of the ECC error bucket.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ECCBUCKETLEAKRATE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V278: /cx set backplane
    {"NAME: Set backplane\n"
     "\n"
     "SYNTAX: %s /cx set backplane [mode=<0|1|2|3>] [expose=<on|off>]\n"
     "\n"
     "DESCRIPTION: Sets the auto detection of the backplanes and the exposure of the enclosure devices.\n"
     "\n"
     "OPTIONS:\n"
     "mode - 0 - auto detect SGPIO and i2c SEP; 1 - no SGPIO auto detect; 2 - no i2c SEP auto detect;\n"
     "3 - neither.\n"
     "expose - exposes the enclosure devices.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_AUTOBACKPLANE, TOKEN_TAG_DETAILED}},
    // V279: /cx backplane show
    {"NAME: Show backplane\n"
     "\n"
     "SYNTAX: %s /cx show backplane\n"
     "\n"
     "DESCRIPTION: Shows the backplane settings of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOBACKPLANE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V280: /cx perfmode show
    {"NAME: Show performance mode\n"
     "\n"
     "SYNTAX: %s /cx show perfmode\n"
     "\n"
     "DESCRIPTION: Shows the performance mode of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PERFMODE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V281: /cx set perfmode
    {"NAME: Set performance mode\n"
     "\n"
     "SYNTAX: %s /cx set perfmode=<0|1> [maxflushlines=<val>] [numiostoorder=<val>]\n"
     "\n"
     "DESCRIPTION: Sets the performance mode of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "perfmode - 0 - tuned to provide best IOPS; 1 - tuned to provide least latency.\n"
     "maxflushlines - the largest number of cache lines flushed at once.\n"
     "numiostoorder - the number of I/Os to order.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: The change takes effect after a reboot.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PERFMODE, TOKEN_TAG_DETAILED}},
    // V282: /cx perfmodevalues show
    {"NAME: Show performance mode values\n"
     "\n"
     "SYNTAX: %s /cx show perfmodevalues\n"
     "\n"
     "DESCRIPTION: Shows the tuning values of the performance modes.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PERFMODEVALUES, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V283: /cx set pi
    {"NAME: Set protection information\n"
     "\n"
     "SYNTAX: %s /cx set pi [state=<on|off>] [import=<on|off>]\n"
     "\n"
     "DESCRIPTION: Sets the protection information support and import of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "state - enables protection information.\n"
     "import - allows the import of foreign protected virtual drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PI, TOKEN_TAG_DETAILED}},
    // V284: /cx pi show
    {"NAME: Show protection information\n"
     "\n"
     "SYNTAX: %s /cx show pi\n"
     "\n"
     "DESCRIPTION: Shows the protection information settings of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PI, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V285: /cx set time
    {"NAME: Set time\n"
     "\n"
     "SYNTAX: %s /cx set time=<yyyymmdd hh:mm:ss|systemtime>\n"
     "\n"
     "DESCRIPTION: Sets the time of the controller to the given date and time, or to the system time.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_TIME, TOKEN_TAG_DETAILED}},
    // V286: /cx time show
    {"NAME: Show time\n"
     "\n"
     "SYNTAX: %s /cx show time\n"
     "\n"
     "DESCRIPTION: Shows the time of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TIME, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V287: /cx set gw {27;255}
    {"NAME: Set power saving\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx set gw=<on type=<1|2|3|4>|off type=<1|2|3|4>>\n"
     "      [defaultldtype=<auto|none|max|maxnocache>] [disableldps=hh:mm interval=<val>]\n"
     "      [spindowntime=<val>] [spinupencdrvcnt=<val>] [spinupencdelay=<val>]\n"
     "\n"
     "DESCRIPTION: Sets the power-saving (GlowDial) settings of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "gw - on or off the power saving of the drives given by type.\n"
     "type - 1 - unconfigured drives; 2 - hot spares; 3 - virtual drives; 4 - all.\n"
     "defaultldtype - the default power-saving policy of new virtual drives.\n"
     "disableldps - the daily time from which virtual drive power saving is off, for interval hours.\n"
     "spindowntime - the idle time in minutes before a drive is spun down.\n"
     "spinupencdrvcnt - the number of drives of an enclosure spun up at once.\n"
     "spinupencdelay - the delay between two enclosure spin ups.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_CTRL_PROPS, 255, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_GW, TOKEN_TAG_DETAILED}},
    // V288: /cx set gw {27;2}
    {"NAME: Set power saving\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx set gw=<on type=<1|2|3|4>|off type=<1|2|3|4>>\n"
     "      [defaultldtype=<auto|none|max|maxnocache>] [disableldps=hh:mm interval=<val>]\n"
     "      [spindowntime=<val>]\n"
     "\n"
     "DESCRIPTION: Sets the power-saving (GlowDial) settings of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "gw - on or off the power saving of the drives given by type.\n"
     "type - 1 - unconfigured drives; 2 - hot spares; 3 - virtual drives; 4 - all.\n"
     "defaultldtype - the default power-saving policy of new virtual drives.\n"
     "disableldps - the daily time from which virtual drive power saving is off, for interval hours.\n"
     "spindowntime - the idle time in minutes before a drive is spun down.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_CTRL_PROPS, 2, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_GW, TOKEN_TAG_DETAILED}},
    // V289: /cx set gw {27;3}
    {"NAME: Set power saving\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx set gw=<on type=<1|2|3|4>|off type=<1|2|3|4>>\n"
     "      [defaultldtype=<auto|none|max>] [spindowntime=<val>]\n"
     "\n"
     "DESCRIPTION: Sets the power-saving (GlowDial) settings of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "gw - on or off the power saving of the drives given by type.\n"
     "type - 1 - unconfigured drives; 2 - hot spares; 3 - virtual drives; 4 - all.\n"
     "defaultldtype - the default power-saving policy of new virtual drives.\n"
     "spindowntime - the idle time in minutes before a drive is spun down.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_CTRL_PROPS, 3, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_GW, TOKEN_TAG_DETAILED}},
    // V290: /cx gw show
    {"NAME: Show power saving\n"
     "\n"
     "SYNTAX: %s /cx show gw\n"
     "\n"
     "DESCRIPTION: Shows the power-saving (GlowDial) settings of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_GW, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V291: /cx pci show
    {"NAME: Show PCI information\n"
     "\n"
     "SYNTAX: %s /cx show pci\n"
     "\n"
     "DESCRIPTION: Shows the PCI bus, device and function number of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PCI, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V292: /cx set factory defaults {61}
    {"NAME: Set factory defaults\n"
     "\n"
     "SYNTAX: %s /cx set factory defaults\n"
     "\n"
     "DESCRIPTION: Restores the factory default settings of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: The change takes effect after a reboot.\n",
     TOKEN_CPID_SET_FACTORY_DEFAULTS, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_FACTORY, TOKEN_DEFAULTS, TOKEN_TAG_DETAILED}},
    // V293: /cx set factory {62}
    {"NAME: Set factory data\n"
     "\n"
     "SYNTAX: %s /cx set factory file=<filepath>\n"
     "%s /cx set factory pcidata|mfgdata|mfcdata|sasaddress file=<filepath>\n"
     "\n"
     "DESCRIPTION: Writes factory data of the file to the controller: all of it, or only the PCI data, the\n"
     "manufacturing data, the manufacturing defaults or the SAS address.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_FACTORY_SETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_FACTORY, TOKEN_TAG_DETAILED}},
    // V294: /cx compare factory {62}
    {"NAME: Compare factory data\n"
     "\n"
     "SYNTAX: %s /cx compare factory file=<filepath>\n"
     "\n"
     "DESCRIPTION: Compares the factory data of the controller with the data of the file.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_FACTORY_SETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_COMPARE, TOKEN_FACTORY, TOKEN_TAG_DETAILED}},
    // V295: /cx download {103;255}
    {"NAME: Download controller firmware\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx download file=<filepath> [fwtype=<value>] [resetnow] [nosigchk] [noverchk] [force]\n"
     "\n"
     "DESCRIPTION: Flashes the firmware package of the file to the controller.\n"
     "\n"
     "OPTIONS:\n"
     "file - the firmware package.\n"
     "fwtype - 0 - the application package (default); 1 - the module firmware; 2 - the battery gas gauge firmware.\n"
     "resetnow - online update: the controller activates the new firmware at once.\n"
     "nosigchk - skips the check word test of the image.\n"
     "noverchk - skips the version tests.\n"
     "force - flashes even where the firmware asks for force.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_FWFLASH, 255, 3, {TOKEN_TAG_CTRL, TOKEN_DOWNLOAD, TOKEN_TAG_DETAILED}},
    // V296: /cx download {103;2}
    {"NAME: Download controller firmware\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx download file=<filepath> [fwtype=<0|1|2>] [resetnow] [nosigchk] [noverchk] [force]\n"
     "\n"
     "DESCRIPTION: Flashes the firmware package of the file to the controller.\n"
     "\n"
     "OPTIONS:\n"
     "file - the firmware package.\n"
     "fwtype - 0 - the application package (default); 1 - the module firmware; 2 - the battery gas gauge firmware.\n"
     "resetnow - online update: the controller activates the new firmware at once.\n"
     "nosigchk - skips the check word test of the image.\n"
     "noverchk - skips the version tests.\n"
     "force - flashes even where the firmware asks for force.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_FWFLASH, 2, 3, {TOKEN_TAG_CTRL, TOKEN_DOWNLOAD, TOKEN_TAG_DETAILED}},
    // V297: /cx download {103;3}
    {"NAME: Download controller firmware\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx download file=<filepath> [locale=<dual|active|backup>] [fwtype=<value>] [resetnow] [noverchk] [force]\n"
     "\n"
     "DESCRIPTION: Flashes the firmware package of the file to the controller, on a dual image controller\n"
     "to the regions given by locale.\n"
     "\n"
     "OPTIONS:\n"
     "file - the firmware package.\n"
     "locale - dual - both images; active - the active image; backup - the backup image.\n"
     "fwtype - 0 - the application package (default); 1 - the module firmware; 3 - the master boot block.\n"
     "resetnow - online update: the controller activates the new firmware at once.\n"
     "noverchk - skips the version tests.\n"
     "force - flashes even where the firmware asks for force.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_FWFLASH, 3, 3, {TOKEN_TAG_CTRL, TOKEN_DOWNLOAD, TOKEN_TAG_DETAILED}},
    // V298: /cx it download
    {"NAME: Download adapter firmware\n"
     "\n"
     "SYNTAX: %s /cx download file=<filepath> [noverchk] [noreset] [forcehcb]\n"
     "\n"
     "DESCRIPTION: Flashes the firmware image of the file to the adapter after checking its signature,\n"
     "its checksum and its version.\n"
     "\n"
     "OPTIONS:\n"
     "noverchk - skips the check of the version.\n"
     "noreset - does not reset the adapter after the flash.\n"
     "forcehcb - flashes the host boot image too.\n"
     "\n"
     "Note: This command supports only IT Controllers\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_TAG_DETAILED}},
    // V299: /cx it download completeflash {104}
    {"NAME: Download complete flash\n"
     "\n"
     "SYNTAX: %s /cx download completeflash fileone=<filepath> filetwo=<filepath> [forcehcb]\n"
     "\n"
     "DESCRIPTION: Flashes two complete flash images to the controller.\n"
     "\n"
     "OPTIONS:\n"
     "fileone - the first image.\n"
     "filetwo - the second image.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_COMPLETE_CTRL_FWFLASH, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_COMPLETEFLASH, TOKEN_TAG_DETAILED}},
    // V300: /cx it download component {89}
    {"NAME: Download component\n"
     "\n"
     "SYNTAX: %s /cx download component fileone=<filepath> filetwo=<filepath>\n"
     "\n"
     "DESCRIPTION: Flashes two component images to the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_COMPONENT_CTRL_FWFLASH, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_COMPONENT, TOKEN_TAG_DETAILED}},
    // V301: /cx get flash {98}
    {"NAME: Get flash images\n"
     "\n"
     "SYNTAX: %s /cx get flash fileone=<filepath> filetwo=<filepath>\n"
     "\n"
     "DESCRIPTION: Uploads the two flash images of the controller into the files.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_GET_NON_OP_IMAGE, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_FLASH, TOKEN_TAG_DETAILED}},
    // V302: /cx download package {105}
    {"NAME: Download firmware package\n"
     "\n"
     "SYNTAX: %s /cx download file=<filepath> package\n"
     "\n"
     "DESCRIPTION: Flashes every component of the firmware package to the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_FWPAKFLASH, 0, 4, {TOKEN_TAG_CTRL, TOKEN_DOWNLOAD, TOKEN_PACKAGE, TOKEN_TAG_DETAILED}},
    // V303: /cx flushcache
    {"NAME: Flush cache\n"
     "\n"
     "DESCRIPTION: Flushes the controller cache and the drive caches.\n"
     "\n"
     "SYNTAX: %s /cx flushcache\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 3, {TOKEN_TAG_CTRL, TOKEN_TAG_FLUSH, TOKEN_TAG_DETAILED}},
    // V304: /px set linkspeed phy
    {"NAME: Set phy link speed\n"
     "\n"
     "SYNTAX: %s /cx/px set linkspeed=<0|1.5|3|6|12>\n"
     "\n"
     "DESCRIPTION: Sets the largest link speed of the phys, in Gb/s (0 - no limit).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/px - specifies a phy where X is the phy index.\n"
     "Note: The change takes effect after a reboot.\n",
     0, 0, 5, {TOKEN_TAG_PHY, TOKEN_TAG_SET, TOKEN_PHY_LINK_SPEED, TOKEN_PHY, TOKEN_TAG_DETAILED}},
    // V305: /lnx lane set
    {"NAME: Set lane speed\n"
     "\n"
     "SYNTAX: %s /cx/lnx set lanespeed=<0|2.5|5|8|16>\n"
     "\n"
     "DESCRIPTION: Sets the speed of the PCIe lanes, in GT/s (0 - no limit).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/lnx - specifies a PCIe lane where X is the lane index.\n"
     "Note: The change takes effect after a reboot.\n",
     0, 0, 4, {TOKEN_TAG_LANE, TOKEN_LANE, TOKEN_TAG_SET, TOKEN_TAG_DETAILED}},
    // V306: /px compare linkspeed phy
    {"NAME: Compare phy link speed\n"
     "\n"
     "SYNTAX: %s /cx/px compare linkspeed=<0-7>\n"
     "\n"
     "DESCRIPTION: Compares the negotiated link speed of the phys of an IT controller with the given rate.\n"
     "\n"
     "OPTIONS:\n"
     "linkspeed - 0 - link down; 1 - 3.0 Gbps; 2 - 6.0 Gbps; 3 - 12.0 Gbps; 4 - 2.5 GTps; 5 - 5.0 GTps;\n"
     "6 - 8.0 GTps; 7 - 16.0 GTps.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/px - specifies a phy where X is the phy index.\n",
     0, 0, 5, {TOKEN_TAG_PHY, TOKEN_TAG_COMPARE, TOKEN_PHY_LINK_SPEED, TOKEN_PHY, TOKEN_TAG_DETAILED}},
    // V307: /cx it compare bios
    {"NAME: Compare BIOS version\n"
     "\n"
     "SYNTAX: %s /cx compare bios ver =<bios version>\n"
     "\n"
     "DESCRIPTION: Compares the BIOS version of the adapter with the given version.\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_COMPARE, TOKEN_BIOS, TOKEN_TAG_DETAILED}},
    // V308: /cx it compare fwprodid
    {"NAME: Compare firmware product id\n"
     "\n"
     "SYNTAX: %s /cx compare fwprodid ver =<fw product id version>\n"
     "\n"
     "DESCRIPTION: Compares the firmware product id of the adapter with the given hexadecimal id.\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_COMPARE, TOKEN_FWPRODID, TOKEN_TAG_DETAILED}},
    // V309: /cx it compare ssid
    {"NAME: Compare subsystem id\n"
     "\n"
     "SYNTAX: %s /cx compare ssid ver =<ssid version>\n"
     "\n"
     "DESCRIPTION: Compares the subsystem vendor and device ids of the adapter with the given ids (two hexadecimal\n"
     "numbers separated by a colon).\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_COMPARE, TOKEN_SSID, TOKEN_TAG_DETAILED}},
    // V310: /cx it compare firmware
    {"NAME: Compare firmware version\n"
     "\n"
     "SYNTAX: %s /cx compare firmware ver =<firmware version>\n"
     "\n"
     "DESCRIPTION: Compares the firmware version of the adapter with the given version.\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_COMPARE, TOKEN_FIRMWARE, TOKEN_TAG_DETAILED}},
    // V311: /cx it get bios
    {"NAME: Get BIOS image\n"
     "\n"
     "SYNTAX: %s /cx get bios file=<filename>\n"
     "\n"
     "DESCRIPTION: Uploads the BIOS region of the adapter flash into the file.\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_GET, TOKEN_BIOS, TOKEN_TAG_DETAILED}},
    // V312: /cx it get firmware
    {"NAME: Get firmware image\n"
     "\n"
     "SYNTAX: %s /cx get firmware file=<filename>\n"
     "\n"
     "DESCRIPTION: Uploads the firmware region of the adapter flash into the file.\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_GET, TOKEN_FIRMWARE, TOKEN_TAG_DETAILED}},
    // V313: /cx it get mpb
    {"NAME: Get manufacturing region\n"
     "\n"
     "SYNTAX: %s /cx get mpb file=<filename>\n"
     "\n"
     "DESCRIPTION: Uploads the manufacturing region (MPB) of the adapter flash into the file.\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_GET, TOKEN_MPB, TOKEN_TAG_DETAILED}},
    // V314: /cx it get fwbackup
    {"NAME: Get firmware backup\n"
     "\n"
     "SYNTAX: %s /cx get fwbackup file=<filename>\n"
     "\n"
     "DESCRIPTION: Uploads the firmware backup region of the adapter flash into the file.\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_GET, TOKEN_FWBACKUP, TOKEN_TAG_DETAILED}},
    // V315: /cx get it nvdata
    {"NAME: Get NVDATA\n"
     "\n"
     "SYNTAX: %s /cx get nvdata file=<filename>\n"
     "\n"
     "DESCRIPTION: Uploads the NVDATA region of the adapter flash into the file.\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_TAG_IT, TOKEN_NVDATA, TOKEN_TAG_DETAILED}},
    // V316: /cx it get flash
    {"NAME: Get flash\n"
     "\n"
     "SYNTAX: %s /cx get flash file=<filename>\n"
     "\n"
     "DESCRIPTION: Uploads the whole flash of the adapter into the file.\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_GET, TOKEN_FLASH, TOKEN_TAG_DETAILED}},
    // V317: /cx set pcilinkspeed {69}
    {"NAME: Set PCI link speed\n"
     "\n"
     "SYNTAX: %s /cx set pcilinkspeed=<value>\n"
     "\n"
     "DESCRIPTION: Sets the PCI link speed of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_FACTORY_SET_PCILINKSPPED, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PCI_SET_LINKSPEED, TOKEN_TAG_DETAILED}},
    // V318: /cx set sbr
    {"NAME: Set SBR\n"
     "\n"
     "SYNTAX: %s /cx set sbr\n"
     "\n"
     "DESCRIPTION: Refreshes the stored SBR of the adapter, which the adapter takes after the next manual reset\n"
     "or reboot.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SBR, TOKEN_TAG_DETAILED}},
    // V319: /px phy show
    {"NAME: Show phy\n"
     "\n"
     "SYNTAX: %s /cx/px show\n"
     "\n"
     "DESCRIPTION: Shows the phys: what is attached, the link speed and the port.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/px - specifies a phy where X is the phy index.\n",
     0, 0, 4, {TOKEN_TAG_PHY, TOKEN_PHY, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V320: /lnx lane show
    {"NAME: Show lane\n"
     "\n"
     "SYNTAX: %s /cx/lnx show\n"
     "\n"
     "DESCRIPTION: Shows the PCIe lanes: state, connector, link and speeds.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/lnx - specifies a PCIe lane where X is the lane index.\n",
     0, 0, 4, {TOKEN_TAG_LANE, TOKEN_LANE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
};

}  // namespace

// The row count is the array's byte size divided by that of one row, so adding or removing a row
// needs no edit here; V216 to V320 gives 105. This works only while kRows is a true array in
// scope, since sizeof on a pointer would give the pointer's size. The rows have static storage and
// internal linkage, so they last for the whole run and other files reach them through this block,
// not by name. A namespace-scope const is itself internal in C++ unless a declaration seen earlier
// says extern, so other files can link to this name only with such a declaration.
const HelpRowBlock kHelpDetailedRows3 = {kRows, sizeof kRows / sizeof kRows[0]};

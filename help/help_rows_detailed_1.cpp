// Rows of the help catalogue: detailed rows V1 to V110.
// Plain data, in table order; each row holds its text, its gates (required command-processor
// id, build vendor code) and its keyword ids.
#include "cli/token_ids.h"
#include "help/help_entry.h"

namespace {

// Each row is text, required processor id, vendor code, keyword count, keyword ids; braces in a
// row's comment, as in {2;255}, repeat its gates. The count must equal the ids listed, at most 8.
// One too few drops the last id, here TOKEN_TAG_DETAILED, so detailed requests miss the row; one
// too many adds a zero id. Each "%s" becomes the program name: V22 has three, V3 none. Rows with
// equal keywords, such as V5 to V7, are told apart by their gates alone; V36 and V37 share gates
// too, so a request matching one prints both, in this order.
const HelpRow kRows[] = {
    // V1: /cx maintenance show
    {"NAME: Show maintenance mode\n"
     "\n"
     "SYNTAX: %s /cx show maintenance\n"
     "\n"
     "DESCRIPTION: Shows whether the controller runs in normal mode or in the maintenance mode without devices.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MAINTENANCE, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V2: /cx set maintenance
    {"NAME: Set maintenance mode\n"
     "\n"
     "SYNTAX: %s /cx set maintenance mode=<normal|nodevices>\n"
     "\n"
     "DESCRIPTION: Puts the controller into maintenance mode (nodevices), in which it exposes no devices to\n"
     "the host, or back into normal mode (normal).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "Note: This command is supported only on controllers with the maintenance mode capability.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_MAINTENANCE, TOKEN_TAG_DETAILED}},
    // V3: /cx fwbootregion show {102;3}
    {"NAME: Show firmware boot region\n"
     "\n"
     "SYNTAX: /cx show fwbootregion\n"
     "\n"
     "DESCRIPTION: Shows the flash region (primary or secondary) from which the controller boots its firmware.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_FWREGION, 3, 4, {TOKEN_TAG_CTRL, TOKEN_FWBOOTREGION, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V4: /cx set fwbootregion {102;3}
    {"NAME: Set firmware boot region\n"
     "\n"
     "SYNTAX: /cx set fwbootregion=<primary|secondary>\n"
     "\n"
     "DESCRIPTION: Selects the flash region from which the controller boots its firmware at the next reset.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_FWREGION, 3, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_FWBOOTREGION, TOKEN_TAG_DETAILED}},
    // V5: /cx /vx add {2;255}
    {"NAME: Add virtual drive\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx add vd r[0|1|5|6|00|10|50|60]\n"
     "\t[Size=<VD1_Sz>,<VD2_Sz>,..|all] [name=<VDNAME1>,..] \n"
     "\tdrives=e:s|e:s-x|e:s-x,y,e:s-x,y,z [PDperArray=x][SED]\n"
     "\t[pdcache=on|off|default][pi][GlowDial(gw)=default|automatic(auto)|\n"
     "\tnone|maximum(max)|MaximumWithoutCaching(maxnocache)][WT|WB|AWB][nora|ra]\n"
     "\t[direct|cached] [cachevd][unmap] [Strip=<8|16|32|64|128|256|512|1024>]\n"
     "\t[AfterVd=X] [EmulationType=0|1|2] [Spares = [e:]s|[e:]s-x|[e:]s-x,y]\n"
     "\t[force][ExclusiveAccess] [Cbsize=0|1|2 Cbmode=0|1|2|3|4|7] \n"
     "\n"
     "DESCRIPTION: Creates a virtual drive of the given RAID level on the drives named by drives=.\n"
     "Several sizes create several virtual drives on the same drive group;\n"
     "the last size may be all to use the remaining space.\n"
     "\n"
     "OPTIONS:\n"
     "r[0|1|5|6|00|10|50|60] - the RAID level of the virtual drive.\n"
     "Size - the size of each virtual drive; a size without unit is taken in MB, all uses the remaining space.\n"
     "name - the names of the virtual drives, one per size.\n"
     "drives - the drives of the new drive group: enclosure:slot, a range or a list.\n"
     "PDperArray - the number of drives of each span of a spanned RAID level.\n"
     "SED - creates the virtual drive secured, on self-encrypting drives.\n"
     "pdcache - the write cache policy of the drives.\n"
     "pi - enables protection information on the virtual drive.\n"
     "GlowDial(gw) - the power-saving policy of the virtual drive.\n"
     "WT|WB|AWB - write through, write back, or always write back.\n"
     "nora|ra - no read ahead or read ahead.\n"
     "direct|cached - the I/O policy.\n"
     "cachevd - associates the new virtual drive with the SSD cache.\n"
     "unmap - enables SCSI unmap on the virtual drive.\n"
     "Strip - the strip size in KB.\n"
     "AfterVd - creates the virtual drive in the free space after the virtual drive X.\n"
     "EmulationType - 0 - default emulation, 1 - disable emulation, 2 - force emulation.\n"
     "Spares - dedicated hot spares of the new drive group.\n"
     "force - creates the virtual drive even on drives that hold an OS or file system.\n"
     "ExclusiveAccess - the virtual drive is accessible from one host only.\n"
     "Cbsize|Cbmode - the cache bypass size and mode of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_ADD_VD, 255, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_TAG_DETAILED}},
    // V6: /cx /vx add {2;2}
    {"NAME: Add virtual drive\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx add vd r[0|1|5|6|10|50|60]\n"
     "\t[Size=<VD1_Sz>,<VD2_Sz>,..|all] [name=<VDNAME1>,..] \n"
     "\tdrives=e:s|e:s-x|e:s-x,y,e:s-x,y,z [PDperArray=x][SED]\n"
     "\t[pdcache=on|off|default][pi][GlowDial(gw)=default|automatic(auto)|\n"
     "\tnone|maximum(max)|MaximumWithoutCaching(maxnocache)][wt|wb|fwb][nora|ra]\n"
     "\t[direct|cached] [cachevd][unmap]\n"
     "\t[Strip=<64|128|256|512|1024>] [AfterVd=X] [EmulationType=0|1|2]\n"
     "\t[Spares = [e:]s|[e:]s-x|[e:]s-x,y] [force][ExclusiveAccess]\n"
     "   [Cbsize=0|1|2 Cbmode=0|1|2|3|4|5|6|7] \n"
     "\n"
     "DESCRIPTION: Creates a virtual drive of the given RAID level on the drives named by drives=.\n"
     "Several sizes create several virtual drives on the same drive group;\n"
     "the last size may be all to use the remaining space.\n"
     "\n"
     "OPTIONS:\n"
     "r[0|1|5|6|10|50|60] - the RAID level of the virtual drive.\n"
     "Size - the size of each virtual drive; a size without unit is taken in MB, all uses the remaining space.\n"
     "name - the names of the virtual drives, one per size.\n"
     "drives - the drives of the new drive group: enclosure:slot, a range or a list.\n"
     "PDperArray - the number of drives of each span of a spanned RAID level.\n"
     "SED - creates the virtual drive secured, on self-encrypting drives.\n"
     "pdcache - the write cache policy of the drives.\n"
     "pi - enables protection information on the virtual drive.\n"
     "GlowDial(gw) - the power-saving policy of the virtual drive.\n"
     "wt|wb|fwb - write through, write back, or forced write back.\n"
     "nora|ra - no read ahead or read ahead.\n"
     "direct|cached - the I/O policy.\n"
     "cachevd - associates the new virtual drive with the SSD cache.\n"
     "unmap - enables SCSI unmap on the virtual drive.\n"
     "Strip - the strip size in KB.\n"
     "AfterVd - creates the virtual drive in the free space after the virtual drive X.\n"
     "EmulationType - 0 - default emulation, 1 - disable emulation, 2 - force emulation.\n"
     "Spares - dedicated hot spares of the new drive group.\n"
     "force - creates the virtual drive even on drives that hold an OS or file system.\n"
     "ExclusiveAccess - the virtual drive is accessible from one host only.\n"
     "Cbsize|Cbmode - the cache bypass size and mode of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_ADD_VD, 2, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_TAG_DETAILED}},
    // V7: /cx /vx add {2;3}
    {"NAME: Add virtual drive\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx add vd r[0|1|5|6|10|50|60]\n"
     "\t[Size=<VD1_Sz>,<VD2_Sz>,..|all] [name=<VDNAME1>,..] \n"
     "\tdrives=e:s|e:s-x|e:s-x,y,e:s-x,y,z [PDperArray=x][SED]\n"
     "\t[pdcache=on|off|default][pi][GlowDial(gw)=default|automatic(auto)|\n"
     "\tnone|maximum(max)|MaximumWithoutCaching(maxnocache)][WT|WB|AWB][nora|ra]\n"
     "\t[direct|cached] [cachevd][unmap] [Strip=<8|16|32|64|128|256|512|1024>]\n"
     "\t[AfterVd=X] [EmulationType=0|1|2] [Spares = [e:]s|[e:]s-x|[e:]s-x,y]\n"
     "\t[force][ExclusiveAccess] [Cbsize=0|1|2 Cbmode=0|1|2|3|4|7] \n"
     "\n"
     "DESCRIPTION: Creates a virtual drive of the given RAID level on the drives named by drives=.\n"
     "Several sizes create several virtual drives on the same drive group;\n"
     "the last size may be all to use the remaining space.\n"
     "\n"
     "OPTIONS:\n"
     "r[0|1|5|6|10|50|60] - the RAID level of the virtual drive.\n"
     "Size - the size of each virtual drive; a size without unit is taken in MB, all uses the remaining space.\n"
     "name - the names of the virtual drives, one per size.\n"
     "drives - the drives of the new drive group: enclosure:slot, a range or a list.\n"
     "PDperArray - the number of drives of each span of a spanned RAID level.\n"
     "SED - creates the virtual drive secured, on self-encrypting drives.\n"
     "pdcache - the write cache policy of the drives.\n"
     "pi - enables protection information on the virtual drive.\n"
     "GlowDial(gw) - the power-saving policy of the virtual drive.\n"
     "WT|WB|AWB - write through, write back, or always write back.\n"
     "nora|ra - no read ahead or read ahead.\n"
     "direct|cached - the I/O policy.\n"
     "cachevd - associates the new virtual drive with the SSD cache.\n"
     "unmap - enables SCSI unmap on the virtual drive.\n"
     "Strip - the strip size in KB.\n"
     "AfterVd - creates the virtual drive in the free space after the virtual drive X.\n"
     "EmulationType - 0 - default emulation, 1 - disable emulation, 2 - force emulation.\n"
     "Spares - dedicated hot spares of the new drive group.\n"
     "force - creates the virtual drive even on drives that hold an OS or file system.\n"
     "ExclusiveAccess - the virtual drive is accessible from one host only.\n"
     "Cbsize|Cbmode - the cache bypass size and mode of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_ADD_VD, 3, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_TAG_DETAILED}},
    // V8: /cx /vx add each {2;255}
    {"NAME: Add one virtual drive per drive\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx add vd each r0 [name=<VDNAME1>,..] [drives=e:s|e:s-x|e:s-x,y]\n"
     "\t[SED] [pdcache=on|off|default][pi][gw=default|auto|none|max|maxnocache]\n"
     "\t[WT|WB|AWB][nora|ra] [direct|cached] [EmulationType=0|1|2]\n"
     "\t[Strip=<8|16|32|64|128|256|512|1024>] [ExclusiveAccess] [cachevd][unmap]\n"
     "\n"
     "DESCRIPTION: Creates one RAID 0 virtual drive on each drive named by drives=,\n"
     "or on each unconfigured drive of the controller when no drive is named.\n"
     "\n"
     "OPTIONS:\n"
     "drives - the drives to use; all unconfigured drives when left out.\n"
     "name - the names of the virtual drives.\n"
     "SED - creates the virtual drives secured.\n"
     "pdcache - the write cache policy of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_ADD_VD, 255, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_EACH, TOKEN_TAG_DETAILED}},
    // V9: /cx /vx add each {2;2}
    {"NAME: Add one virtual drive per drive\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx add vd each r0 [name=<VDNAME1>,..] [drives=e:s|e:s-x|e:s-x,y]\n"
     "\t[SED] [pdcache=on|off|default][pi][gw=default|auto|none|max|maxnocache]\n"
     "\t[wt|wb|fwb][nora|ra] [direct|cached] [EmulationType=0|1|2]\n"
     "\t[Strip=<64|128|256|512|1024>] [ExclusiveAccess] [cachevd][unmap]\n"
     "\n"
     "DESCRIPTION: Creates one RAID 0 virtual drive on each drive named by drives=,\n"
     "or on each unconfigured drive of the controller when no drive is named.\n"
     "\n"
     "OPTIONS:\n"
     "drives - the drives to use; all unconfigured drives when left out.\n"
     "name - the names of the virtual drives.\n"
     "SED - creates the virtual drives secured.\n"
     "pdcache - the write cache policy of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_ADD_VD, 2, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_EACH, TOKEN_TAG_DETAILED}},
    // V10: /cx /vx add each {2;3}
    {"NAME: Add one virtual drive per drive\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx add vd each r0 [name=<VDNAME1>,..] [drives=e:s|e:s-x|e:s-x,y]\n"
     "\t[SED] [pdcache=on|off|default][pi] [WT|WB|AWB][nora|ra] [direct|cached]\n"
     "\t[Strip=<8|16|32|64|128|256|512|1024>] [ExclusiveAccess] [cachevd]\n"
     "\n"
     "DESCRIPTION: Creates one RAID 0 virtual drive on each drive named by drives=,\n"
     "or on each unconfigured drive of the controller when no drive is named.\n"
     "\n"
     "OPTIONS:\n"
     "drives - the drives to use; all unconfigured drives when left out.\n"
     "name - the names of the virtual drives.\n"
     "SED - creates the virtual drives secured.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_ADD_VD, 3, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_EACH, TOKEN_TAG_DETAILED}},
    // V11: /cx /vx add swiftkeep {2;255}
    {"NAME: Add SSD cache virtual drive\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx add vd swiftkeep r[0|1|5] [name=<VDNAME1>,..] drives=e:s|e:s-x|e:s-x,y\n"
     "\t[WT|WB] [assignvds=0,1,2]\n"
     "\n"
     "DESCRIPTION: Creates an SSD cache (swiftkeep) virtual drive on the given SSDs and associates\n"
     "the virtual drives listed by assignvds, or all of them, with the cache.\n"
     "\n"
     "OPTIONS:\n"
     "r[0|1|5] - the RAID level of the cache virtual drive.\n"
     "name - the name of the cache virtual drive.\n"
     "drives - the SSDs of the cache.\n"
     "WT|WB - write through or write back caching.\n"
     "assignvds - the virtual drives to be cached.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_ADD_VD, 255, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_SWIFTKEEP, TOKEN_TAG_DETAILED}},
    // V12: /cx /vx add swiftkeep {2;3}
    {"NAME: Add SSD cache virtual drive\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx add vd swiftkeep r[0|1] [name=<VDNAME1>,..] drives=e:s|e:s-x|e:s-x,y\n"
     "\t[assignvds=0,1,2]\n"
     "\n"
     "DESCRIPTION: Creates an SSD cache (swiftkeep) virtual drive on the given SSDs and associates\n"
     "the virtual drives listed by assignvds, or all of them, with the cache.\n"
     "\n"
     "OPTIONS:\n"
     "r[0|1|10] - the RAID level of the cache virtual drive.\n"
     "drives - the SSDs of the cache.\n"
     "assignvds - the virtual drives to be cached.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_ADD_VD, 3, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_SWIFTKEEP, TOKEN_TAG_DETAILED}},
    // V13: /ex show
    {"NAME: Show enclosure\n"
     "\n"
     "SYNTAX: %s /cx/ex show\n"
     "\n"
     "DESCRIPTION: Shows the summary of the enclosures: state, slots, drives and ports.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n",
     0, 0, 3, {TOKEN_TAG_ENCL, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V14: /ex show all
    {"NAME: Show enclosure details\n"
     "\n"
     "SYNTAX: %s /cx/ex show all\n"
     "\n"
     "DESCRIPTION: Shows the summary and the properties of the enclosures, with their inquiry data.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n",
     0, 0, 4, {TOKEN_TAG_ENCL, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_DETAILED}},
    // V15: /ex show status
    {"NAME: Show enclosure status\n"
     "\n"
     "SYNTAX: %s /cx/ex show status [extended]\n"
     "\n"
     "DESCRIPTION: Shows the status of the enclosure elements: slots, power supplies, fans,\n"
     "temperature sensors, alarms and enclosure services controllers.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n",
     0, 0, 4, {TOKEN_TAG_ENCL, TOKEN_TAG_SHOW, TOKEN_STATUS, TOKEN_TAG_DETAILED}},
    // V16: /ex show phyerrorcounters
    {"NAME: Show enclosure phy error counters\n"
     "\n"
     "SYNTAX: %s /cx/ex show phyerrorcounters\n"
     "\n"
     "DESCRIPTION: Shows the error counters of the expander phys of the enclosures: invalid dwords,\n"
     "running disparity errors, loss of dword synchronization and phy reset problems.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n",
     0, 0, 4, {TOKEN_TAG_ENCL, TOKEN_TAG_SHOW, TOKEN_PHY_ERROR_COUNTERS, TOKEN_TAG_DETAILED}},
    // V17: /px it show phyerrorcounters
    {"NAME: Show phy error counters\n"
     "\n"
     "SYNTAX: %s /cx/px show phyerrorcounters\n"
     "\n"
     "DESCRIPTION: Shows the error counters of the phys of an IT controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/px - specifies a phy where X is the phy index.\n"
     "Note: This command supports only IT Controllers\n",
     0, 0, 5, {TOKEN_TAG_PHY, TOKEN_TAG_IT, TOKEN_TAG_SHOW, TOKEN_PHY_ERROR_COUNTERS, TOKEN_TAG_DETAILED}},
    // V18: /px it set state
    {"NAME: Set phy state\n"
     "\n"
     "SYNTAX: %s /cx/px set state=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the phys of an IT controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/px - specifies a phy where X is the phy index.\n"
     "Note: This command supports only IT Controllers\n",
     0, 0, 5, {TOKEN_TAG_PHY, TOKEN_TAG_IT, TOKEN_TAG_SET, TOKEN_STATE, TOKEN_TAG_DETAILED}},
    // V19: /px it reset
    {"NAME: Reset phy\n"
     "\n"
     "SYNTAX: %s /cx/px reset [hard]\n"
     "\n"
     "DESCRIPTION: Resets the link of the phys of an IT controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/px - specifies a phy where X is the phy index.\n"
     "Note: This command supports only IT Controllers\n",
     0, 0, 4, {TOKEN_TAG_PHY, TOKEN_TAG_IT, TOKEN_TAG_RESET, TOKEN_TAG_DETAILED}},
    // V20: /sx show errorcounters
    {"NAME: Show drive error counters\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show errorcounters\n"
     "\n"
     "DESCRIPTION: Shows the drive error counters and the slot (cable) error counters of the drives;\n"
     "slots without drive show their slot counters.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_ERRORCOUNTERS, TOKEN_TAG_DETAILED}},
    // V21: /cx delete events
    {"NAME : Delete events\n"
     "\n"
     "SYNTAX: %s /cx delete events\n"
     "\n"
     "DESCRIPTION: Clears the event log of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_EVENTS, TOKEN_TAG_DETAILED}},
    // V22: /cx show events
    {"NAME : Show events\n"
     "\n"
     "SYNTAX:\n"
     "%s /cx show events [type= <sincereboot| sinceshutdown| includedeleted>] [filter=<info|warning|critical|fatal>] [file=<filepath>]\n"
     "%s /cx show events type=latest=x [filter=<info|warning|critical|fatal>] [file=<filepath>]\n"
     "%s /cx show events type=ccincon vd=<0,1,...> [file=<filepath>]\n"
     "\n"
     "DESCRIPTION: Shows the events of the controller event log.\n"
     "\n"
     "OPTIONS:\n"
     "type - sincereboot - events since the last reboot; sinceshutdown - events since the last shutdown;\n"
     "includedeleted - all events, the deleted ones too; latest=x - the x newest events;\n"
     "ccincon vd=<0,1,...> - consistency check inconsistencies of the given virtual drives.\n"
     "filter - the event classes to show: info, warning, critical, fatal.\n"
     "file - appends the events to the given file instead of showing them.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_EVENTS, TOKEN_TAG_DETAILED}},
    // V23: /cx show eventloginfo
    {"NAME : Show event log information\n"
     "\n"
     "SYNTAX: %s /cx show eventloginfo\n"
     "\n"
     "DESCRIPTION: Shows the sequence numbers of the event log: newest, oldest, clear, shutdown and reboot.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_EVENTLOG_INFO, TOKEN_TAG_DETAILED}},
    // V24: /cx delete securitykey
    {"NAME: Delete security key\n"
     "\n"
     "SYNTAX: %s /cx delete securitykey\n"
     "\n"
     "DESCRIPTION: Deletes the drive security key of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_SECURITYKEY, TOKEN_TAG_DETAILED}},
    // V25: /cx set securitykey
    {"NAME: Set security key\n"
     "\n"
     "SYNTAX: %s /cx set securitykey=xxxxxxxx [passphrase=xxxx] [keyid=xxx]\n"
     "\n"
     "DESCRIPTION: Creates the drive security key of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "securitykey - the key: 8 to 32 characters with at least one number, one lowercase letter,\n"
     "one uppercase letter and one non-alphanumeric character.\n"
     "passphrase - the pass phrase that the key is unlocked with at boot.\n"
     "keyid - the identifier of the key.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n"
     "Note: The key is never shown, logged or stored by this tool; keep it in a safe place.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SECURITYKEY, TOKEN_TAG_DETAILED}},
    // V26: /cx set sasaddress {55}
    {"NAME: Set SAS address\n"
     "\n"
     "SYNTAX: %s /cx set sasaddress=<sas address>\n"
     "\n"
     "DESCRIPTION: Sets the SAS address of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_SASADDRESS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SASADDRESS, TOKEN_TAG_DETAILED}},
    // V27: /cx start diag duration {57}
    {"NAME: Start diagnostics\n"
     "\n"
     "SYNTAX: %s /cx start diag duration=<val> [type=<val>]\n"
     "\n"
     "DESCRIPTION: Runs the built-in diagnostic test of the controller for the given duration.\n"
     "\n"
     "OPTIONS:\n"
     "duration - the duration of the test in seconds.\n"
     "type - 0 - the default diagnostic test; 1 - the phy loopback diagnostic test.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_START_DIAG, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_START, TOKEN_DIAG, TOKEN_DURATION, TOKEN_TAG_DETAILED}},
    // V28: /cx set keyid securitykey
    {"NAME: Set security key identifier\n"
     "\n"
     "SYNTAX: %s /cx set securitykey keyid=xxx\n"
     "\n"
     "DESCRIPTION: Sets the identifier of the drive security key without changing the key.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_KEYID, TOKEN_SECURITYKEY, TOKEN_TAG_DETAILED}},
    // V29: /cx comp-tag securitykey
    {"NAME: Compare security key\n"
     "\n"
     "SYNTAX: %s /cx compare securitykey=xxxxxxxx\n"
     "\n"
     "DESCRIPTION: Compares the given key with the drive security key of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_COMP, TOKEN_SECURITYKEY, TOKEN_TAG_DETAILED}},
    // V30: /cx set termlog {42;255}
    {"NAME : Set termlog\n"
     "\n"
     "SYNTAX: %s /cx set termlog=on|off|offthisboot\n"
     "\n"
     "DESCRIPTION: Sets whether the firmware terminal log is kept with the battery backup across a power loss.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_TRMLOG, 255, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_TERMLOG, TOKEN_TAG_DETAILED}},
    // V31: /cx set termlog {42;3}
    {"NAME : Set termlog\n"
     "\n"
     "SYNTAX: %s /cx set termlog=on|off\n"
     "\n"
     "DESCRIPTION: Sets whether the firmware terminal log is kept with the battery backup across a power loss.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_TRMLOG, 3, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_TERMLOG, TOKEN_TAG_DETAILED}},
    // V32: /cx show termlog
    {"NAME : Show termlog\n"
     "\n"
     "SYNTAX: %s /cx show termlog [type=config|contents] [logfile[=filename]]\n"
     "\n"
     "DESCRIPTION: Shows the battery backup setting of the firmware terminal log (type=config), or the\n"
     "terminal log itself (type=contents).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_TERMLOG, TOKEN_TAG_DETAILED}},
    // V33: /cx delete termlog
    {"NAME : Delete termlog\n"
     "\n"
     "SYNTAX: %s /cx delete termlog\n"
     "\n"
     "DESCRIPTION: Clears the firmware terminal log of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_TERMLOG, TOKEN_TAG_DETAILED}},
    // V34: /cx get factorysettings {63}
    {"NAME: Get factory settings\n"
     "\n"
     "SYNTAX: %s /cx get factorysettings file=<filepath>\n"
     "\n"
     "DESCRIPTION: Saves the factory settings of the controller into the file.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_GET_FACTORY_SETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_FACTORY_SETTINGS, TOKEN_TAG_DETAILED}},
    // V35: /cx set factorysettings {64}
    {"NAME: Set factory settings\n"
     "\n"
     "SYNTAX: %s /cx set factorysettings file=<filepath>\n"
     "\n"
     "DESCRIPTION: Writes the factory settings of the file to the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_SET_FACTORY_SETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_FACTORY_SETTINGS, TOKEN_TAG_DETAILED}},
    // V36: /cx compare factorysettings {65}
    {"NAME: Compare factory settings\n"
     "\n"
     "SYNTAX: %s /cx compare factorysettings file=<filepath>\n"
     "\n"
     "DESCRIPTION: Compares the factory settings of the controller with the settings saved in the file.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_COMPARE_FACTORY_SETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_COMPARE, TOKEN_FACTORY_SETTINGS, TOKEN_TAG_DETAILED}},
    // V37: /cx compare factorysettings {65}
    {"NAME: Compare factory settings\n"
     "\n"
     "SYNTAX: %s /cx compare factorysettings raw file=<filepath>\n"
     "\n"
     "DESCRIPTION: Compares the factory settings of the controller with the raw settings image in the file.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_CTRL_COMPARE_FACTORY_SETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_COMPARE, TOKEN_FACTORY_SETTINGS, TOKEN_TAG_DETAILED}},
    // V38: /cx set sesmonitoring
    {"NAME: Set SES monitoring\n"
     "\n"
     "SYNTAX: %s /cx set sesmonitoring=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the monitoring of the enclosure services (SES) by the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SESMONITORING, TOKEN_TAG_DETAILED}},
    // V39: /cx show sesmonitoring
    {"NAME: Show SES monitoring\n"
     "\n"
     "SYNTAX: %s /cx show sesmonitoring\n"
     "\n"
     "DESCRIPTION: Shows whether the controller monitors the enclosure services (SES).\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_SESMONITORING, TOKEN_TAG_DETAILED}},
    // V40: /cx set failpdonsmarterror
    {"NAME: Set fail drive on SMART error\n"
     "\n"
     "SYNTAX: %s /cx set failpdonsmarterror=<on|off>\n"
     "\n"
     "DESCRIPTION: Sets whether the controller fails a drive that reports a SMART error.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SMARTERROR, TOKEN_TAG_DETAILED}},
    // V41: /cx show failpdonsmarterror
    {"NAME: Show fail drive on SMART error\n"
     "\n"
     "SYNTAX: %s /cx show failpdonsmarterror\n"
     "\n"
     "DESCRIPTION: Shows whether the controller fails a drive that reports a SMART error.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_SMARTERROR, TOKEN_TAG_DETAILED}},
    // V42: /cx set securitykey oldsecuritykey
    {"NAME: Change security key\n"
     "\n"
     "SYNTAX: %s /cx set securitykey=xxxxxxxx oldsecuritykey=xxxxxxxx [passphrase=xxxx] [keyid=xxx]\n"
     "\n"
     "DESCRIPTION: Changes the drive security key of the controller; the old key must be given.\n"
     "\n"
     "OPTIONS:\n"
     "securitykey - the new key.\n"
     "oldsecuritykey - the current key.\n"
     "passphrase - the pass phrase that the key is unlocked with at boot.\n"
     "keyid - the identifier of the new key.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies a controller where X is the controller index.\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SECURITYKEY, TOKEN_OLDSECURITYKEY, TOKEN_TAG_DETAILED}},
    // V43: /vx delete swiftkeep discardcache {4}
    {"NAME: Delete virtual drives\n"
     "\n"
     "SYNTAX: %s /cx/vx del|delete [swiftkeep] [discardcache] [force]\n"
     "\n"
     "DESCRIPTION: Deletes the virtual drives. The command is refused for a virtual drive with an OS or file\n"
     "system, a boot drive or a cached drive unless the matching option is given.\n"
     "\n"
     "OPTIONS:\n"
     "swiftkeep - deletes the SSD cache virtual drive.\n"
     "discardcache - discards the cached data of the virtual drive.\n"
     "force - deletes the virtual drive even when it holds an OS or file system.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     TOKEN_CPID_DEL_VD, 0, 5, {TOKEN_TAG_VD, TOKEN_TAG_DEL, TOKEN_SWIFTKEEP, TOKEN_DISCARDCACHE, TOKEN_TAG_DETAILED}},
    // V44: /cx delete config {4}
    {"NAME: Delete configuration\n"
     "\n"
     "SYNTAX: %s /cx delete config [force]\n"
     "\n"
     "DESCRIPTION: Deletes every virtual drive and drive group of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "force - deletes the configuration even when a virtual drive holds an OS or file system.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_DEL_VD, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_CONFIG, TOKEN_TAG_DETAILED}},
    // V45: /dx show {3}
    {"NAME: Show drive group\n"
     "\n"
     "SYNTAX: %s /cx/dx show\n"
     "\n"
     "DESCRIPTION: Shows the topology of the drive groups and the hot spares.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/dx - specifies the drive group where X is the drive group index.\n",
     TOKEN_CPID_SHOW_DG, 0, 3, {TOKEN_TAG_DG, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V46: /dx /dall show swiftkeep {3}
    {"NAME: Show SSD cache drive groups\n"
     "\n"
     "SYNTAX: %s /cx/dall show swiftkeep\n"
     "\n"
     "DESCRIPTION: Shows the drive groups of the SSD cache (swiftkeep) virtual drives and the virtual drives\n"
     "they cache.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/dall - specifies all the drive groups of the controller.\n",
     TOKEN_CPID_SHOW_DG, 0, 5, {TOKEN_TAG_DG, TOKEN_DGALL, TOKEN_TAG_SHOW, TOKEN_SWIFTKEEP, TOKEN_TAG_DETAILED}},
    // V47: /dx /dall show mirror {3}
    {"NAME: Show mirror drive groups\n"
     "\n"
     "SYNTAX: %s /cx/dall show mirror\n"
     "\n"
     "DESCRIPTION: Shows the drive groups whose split mirror can be joined again.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/dall - specifies all the drive groups of the controller.\n",
     TOKEN_CPID_SHOW_DG, 0, 5, {TOKEN_TAG_DG, TOKEN_DGALL, TOKEN_TAG_SHOW, TOKEN_MIRROR, TOKEN_TAG_DETAILED}},
    // V48: /dx /dall split mirror {73}
    {"NAME: Split mirror\n"
     "\n"
     "SYNTAX: %s /cx/dall split mirror\n"
     "\n"
     "DESCRIPTION: Splits the mirror of the drive groups. A mirror can be split only offline.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/dall - specifies all the drive groups of the controller.\n",
     TOKEN_CPID_DG_MIRROR, 0, 5, {TOKEN_TAG_DG, TOKEN_DGALL, TOKEN_SPLIT, TOKEN_MIRROR, TOKEN_TAG_DETAILED}},
    // V49: /dx /dall add mirror {73}
    {"NAME: Join mirror\n"
     "\n"
     "SYNTAX: %s /cx/dall add mirror src=<val> [force]\n"
     "\n"
     "DESCRIPTION: Joins the split mirror of the drive groups again.\n"
     "\n"
     "OPTIONS:\n"
     "src - the drive group whose data is kept.\n"
     "force - joins even when the drive groups differ.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/dall - specifies all the drive groups of the controller.\n",
     TOKEN_CPID_DG_MIRROR, 0, 5, {TOKEN_TAG_DG, TOKEN_DGALL, TOKEN_TAG_ADD, TOKEN_MIRROR, TOKEN_TAG_DETAILED}},
    // V50: /dx show all {3}
    {"NAME: Show drive group details\n"
     "\n"
     "SYNTAX: %s /cx/dx show all\n"
     "\n"
     "DESCRIPTION: Shows the topology of the drive groups, then their virtual drives, their drives,\n"
     "the unconfigured drives and the free space.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/dx - specifies the drive group where X is the drive group index.\n",
     TOKEN_CPID_SHOW_DG, 0, 4, {TOKEN_TAG_DG, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_DETAILED}},
    // V51: /cx show freespace {5}
    {"NAME: Show free space\n"
     "\n"
     "SYNTAX: %s /cx show freespace\n"
     "\n"
     "DESCRIPTION: Shows the free space of the drive groups of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SHOW_FREESPACE, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_TAG_FREESPC, TOKEN_TAG_DETAILED}},
    // V52: /fall show {33}
    {"NAME: Show foreign configuration\n"
     "\n"
     "SYNTAX: %s /cx/fall show [all] [securitykey = xxx]\n"
     "\n"
     "DESCRIPTION: Shows the foreign configurations on the drives of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "all - shows the drive groups, virtual drives and drives of each foreign configuration.\n"
     "securitykey - the key of drives locked by another controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/fall - specifies all the foreign configurations of the controller.\n",
     TOKEN_CPID_FOREIGN, 0, 3, {TOKEN_FOREIGNALL, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V53: /fall delete {33}
    {"NAME: Delete foreign configuration\n"
     "\n"
     "SYNTAX: %s /cx/fall del|delete [securitykey = xxx]\n"
     "\n"
     "DESCRIPTION: Clears all the foreign configurations from the drives of the controller.\n"
     "\n"
     "OPTIONS:\n"
     "securitykey - the key of drives locked by another controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/fall - specifies all the foreign configurations of the controller.\n",
     TOKEN_CPID_FOREIGN, 0, 3, {TOKEN_FOREIGNALL, TOKEN_TAG_DEL, TOKEN_TAG_DETAILED}},
    // V54: /fall import preview {33}
    {"NAME: Import foreign configuration\n"
     "\n"
     "SYNTAX: %s /cx/fall import [preview] [securitykey = xxx]\n"
     "\n"
     "DESCRIPTION: Imports all the foreign configurations into the configuration of the controller,\n"
     "or shows what the import would give (preview).\n"
     "\n"
     "OPTIONS:\n"
     "preview - shows the result of the import without importing.\n"
     "securitykey - the key of drives locked by another controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/fall - specifies all the foreign configurations of the controller.\n",
     TOKEN_CPID_FOREIGN, 0, 4, {TOKEN_FOREIGNALL, TOKEN_TAG_IMPORT, TOKEN_TAG_PREVIEW, TOKEN_TAG_DETAILED}},
    // V55: /vx sk-tag ssdcaching set {36}
    {"NAME: Set SSD caching\n"
     "\n"
     "SYNTAX: %s /cx/vx set ssdcaching=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables the SSD caching (swiftkeep) of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     TOKEN_CPID_SET_VD_PROPERTY, 0, 5, {TOKEN_TAG_VD, TOKEN_TAG_CC, TOKEN_SSDCACHING, TOKEN_TAG_SET, TOKEN_TAG_DETAILED}},
    // V56: /vx hidden set
    {"NAME: Set hidden virtual drive\n"
     "\n"
     "SYNTAX: %s /cx/vx set hidden=<on|off>\n"
     "\n"
     "DESCRIPTION: Hides the virtual drive from the host, or shows it again.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_HIDE, TOKEN_TAG_SET, TOKEN_TAG_DETAILED}},
    // V57: /dx security set
    {"NAME: Secure drive group\n"
     "\n"
     "SYNTAX: %s /cx/dx set security=on\n"
     "\n"
     "DESCRIPTION: Secures the drive group with the drive security key of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/dx - specifies the drive group where X is the drive group index.\n",
     0, 0, 4, {TOKEN_TAG_DG, TOKEN_SECURITY, TOKEN_TAG_SET, TOKEN_TAG_DETAILED}},
    // V58: /dx hidden set
    {"NAME: Set hidden drive group\n"
     "\n"
     "SYNTAX: %s /cx/dx set hidden=<on|off>\n"
     "\n"
     "DESCRIPTION: Hides every virtual drive of the drive group from the host, or shows them again.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/dx - specifies the drive group where X is the drive group index.\n",
     0, 0, 4, {TOKEN_TAG_DG, TOKEN_HIDE, TOKEN_TAG_SET, TOKEN_TAG_DETAILED}},
    // V59: /vx expansion show
    {"NAME: Show expansion\n"
     "\n"
     "SYNTAX: %s /cx/vx show expansion\n"
     "\n"
     "DESCRIPTION: Shows whether the virtual drive can be expanded and by how much, using the free space\n"
     "of its drive group only or also the capacity of its drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_EXPANSION, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}},
    // V60: /vx expand size {45}
    {"NAME: Expand virtual drive\n"
     "\n"
     "SYNTAX: %s /cx/vx expand Size=<xx> [expandarray]\n"
     "\n"
     "DESCRIPTION: Expands the virtual drive by the given size (online capacity expansion).\n"
     "\n"
     "OPTIONS:\n"
     "Size - If the size format is not mentioned, given size will be processed in MB\n"
     "expandarray - also expands the drive group onto the capacity of its drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     TOKEN_CPID_VD_EXPANSION, 0, 4, {TOKEN_TAG_VD, TOKEN_EXPAND, TOKEN_SIZE, TOKEN_TAG_DETAILED}},
    // V61: /cx set vpd {84}
    {"NAME: Set VPD\n"
     "\n"
     "SYNTAX: %s /cx set vpd [region=<value>] file=<fileName>\n"
     "\n"
     "DESCRIPTION: Writes the vital product data (VPD) of the file to the controller.\n"
     "\n"
     "OPTIONS:\n"
     "region - 0 - the PCI VPD (default); 1 - the copy in the manufacturing area.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_VPD, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_VPD, TOKEN_TAG_DETAILED}},
    // V62: /cx get vpd {85}
    {"NAME: Get VPD\n"
     "\n"
     "SYNTAX: %s /cx get vpd file=<fileName>\n"
     "\n"
     "DESCRIPTION: Get the VPD data.Give the file name as input, data will populate in file.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_GET_VPD, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_VPD, TOKEN_TAG_DETAILED}},
    // V63: /cx set persistentpage {88}
    {"NAME: Set persistent page\n"
     "\n"
     "SYNTAX: %s /cx set persistentpage file=<filepath>\n"
     "\n"
     "DESCRIPTION: Writes the persistent configuration page of the file to the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n",
     TOKEN_CPID_SET_PERSISTENTPAGE, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PERSISTENTPAGE, TOKEN_TAG_DETAILED}},
    // V64: /sx show summary
    {"NAME: Show drive\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show\n"
     "\n"
     "DESCRIPTION: Shows the summary of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_TAG_SUMMARY, TOKEN_TAG_DETAILED}},
    // V65: /sx show all
    {"NAME: Show drive details\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show all\n"
     "\n"
     "DESCRIPTION: Shows the detailed information of the drives, and the hot spare properties of hot spares.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_DETAILED}},
    // V66: /sx start rebuild
    {"NAME: Start rebuild\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx start rebuild\n"
     "\n"
     "DESCRIPTION: Starts a rebuild on the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_START, TOKEN_REBUILD, TOKEN_TAG_DETAILED}},
    // V67: /sx stop rebuild
    {"NAME: Stop rebuild\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx stop rebuild\n"
     "\n"
     "DESCRIPTION: Stops the rebuild of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_STOP, TOKEN_REBUILD, TOKEN_TAG_DETAILED}},
    // V68: /sx pause rebuild
    {"NAME: Pause rebuild\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx pause rebuild\n"
     "\n"
     "DESCRIPTION: Pauses the rebuild of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_PAUSE, TOKEN_REBUILD, TOKEN_TAG_DETAILED}},
    // V69: /sx resume rebuild
    {"NAME: Resume rebuild\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx resume rebuild\n"
     "\n"
     "DESCRIPTION: Resumes the paused rebuild of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_RESUME, TOKEN_REBUILD, TOKEN_TAG_DETAILED}},
    // V70: /sx show rebuild
    {"NAME: Show rebuild\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show rebuild\n"
     "\n"
     "DESCRIPTION: Shows the progress of the rebuild of the drives, with the estimated time left.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_REBUILD, TOKEN_TAG_DETAILED}},
    // V71: /sx show poh {15}
    {"NAME: Show power on hours\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show poh [ignoreselftest]\n"
     "\n"
     "DESCRIPTION: Shows the accumulated power-on hours of the drives.\n"
     "\n"
     "OPTIONS:\n"
     "ignoreselftest - shows the hours without waiting for a running self test.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     TOKEN_CPID_SHOW_DRIVE_INFO, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_POH, TOKEN_TAG_DETAILED}},
    // V72: /sx show smart {15}
    {"NAME: Show SMART data\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show smart\n"
     "\n"
     "DESCRIPTION: Shows the SMART data of the drives in hexadecimal.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     TOKEN_CPID_SHOW_DRIVE_INFO, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_SMART, TOKEN_TAG_DETAILED}},
    // V73: /sx show pr
    {"NAME: Show patrol read\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show patrolread\n"
     "\n"
     "DESCRIPTION: Shows the progress of the patrol read on the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_PATROLREAD, TOKEN_TAG_DETAILED}},
    // V74: /sx start copyback
    {"NAME: Start copyback\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx start copyback target=e:s\n"
     "\n"
     "DESCRIPTION: Starts a copyback from the drive to the target drive.\n"
     "\n"
     "OPTIONS:\n"
     "target - the drive that receives the data: enclosure:slot, or :slot for a drive in no enclosure.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_START, TOKEN_COPYBACK, TOKEN_TAG_DETAILED}},
    // V75: /sx stop copyback
    {"NAME: Stop copyback\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx stop copyback\n"
     "\n"
     "DESCRIPTION: Stops the copyback of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_STOP, TOKEN_COPYBACK, TOKEN_TAG_DETAILED}},
    // V76: /sx pause copyback
    {"NAME: Pause copyback\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx pause copyback\n"
     "\n"
     "DESCRIPTION: Pauses the copyback of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_PAUSE, TOKEN_COPYBACK, TOKEN_TAG_DETAILED}},
    // V77: /sx resume copyback
    {"NAME: Resume copyback\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx resume copyback\n"
     "\n"
     "DESCRIPTION: Resumes the paused copyback of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_RESUME, TOKEN_COPYBACK, TOKEN_TAG_DETAILED}},
    // V78: /sx reset phyerrorcounters
    {"NAME: Reset phy error counters\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx reset phyerrorcounters\n"
     "\n"
     "DESCRIPTION: Resets the phy error counters of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_RESET, TOKEN_PHY_ERROR_COUNTERS, TOKEN_TAG_DETAILED}},
    // V79: /sx reset errorcounters
    {"NAME: Reset error counters\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx reset errorcounters type=<1|2>\n"
     "\n"
     "DESCRIPTION: Resets the drive or slot (cable) error counters.\n"
     "\n"
     "OPTIONS:\n"
     "type - 1 - the drive error counters; 2 - the slot error counters, also of slots without drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_RESET, TOKEN_ERRORCOUNTERS, TOKEN_TAG_DETAILED}},
    // V80: /sx show copyback
    {"NAME: Show copyback\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show copyback\n"
     "\n"
     "DESCRIPTION: Shows the progress of the copyback of the drives, with the estimated time left.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_COPYBACK, TOKEN_TAG_DETAILED}},
    // V81: /sx show phyerrorcounters
    {"NAME: Show phy error counters\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show phyerrorcounters\n"
     "\n"
     "DESCRIPTION: Shows the phy error counters of SAS drives and the phy event counters of SATA drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_PHY_ERROR_COUNTERS, TOKEN_TAG_DETAILED}},
    // V82: /sx start initialization
    {"NAME: Start initialization\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx start initialization\n"
     "\n"
     "DESCRIPTION: Starts the initialization (clear) of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_START, TOKEN_INITIALIZATION, TOKEN_TAG_DETAILED}},
    // V83: /sx stop initialization
    {"NAME: Stop initialization\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx stop initialization\n"
     "\n"
     "DESCRIPTION: Stops the initialization of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_STOP, TOKEN_INITIALIZATION, TOKEN_TAG_DETAILED}},
    // V84: /sx show initialization
    {"NAME: Show initialization\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show initialization\n"
     "\n"
     "DESCRIPTION: Shows the progress of the initialization of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_INITIALIZATION, TOKEN_TAG_DETAILED}},
    // V85: /sx start locate
    {"NAME: Start locate\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx start locate\n"
     "\n"
     "DESCRIPTION: Turns the locate indication of the drives on.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_START, TOKEN_LOCATE, TOKEN_TAG_DETAILED}},
    // V86: /sx stop locate
    {"NAME: Stop locate\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx stop locate\n"
     "\n"
     "DESCRIPTION: Turns the locate indication of the drives off.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_STOP, TOKEN_LOCATE, TOKEN_TAG_DETAILED}},
    // V87: /sx show keyid
    {"NAME: Show security key identifier\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show securitykey keyid\n"
     "\n"
     "DESCRIPTION: Shows the security key identifier of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_KEYID, TOKEN_TAG_DETAILED}},
    // V88: /sx add hotsparedrive
    {"NAME: Add hot spare\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx add hotsparedrive [DGs=<N|0,1,2...>] [enclaffinity] [nonrevertible]\n"
     "\n"
     "DESCRIPTION: Makes the drives global hot spares, or hot spares dedicated to the given drive groups.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n"
     "\n"
     "OPTIONS:\n"
     "DGs - the drive groups the hot spare is dedicated to.\n"
     "enclaffinity - the hot spare replaces drives of its own enclosure first.\n"
     "nonrevertible - the data stays on the hot spare after the failed drive is replaced.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_ADD, TOKEN_HOTSPARE_DRIVE, TOKEN_TAG_DETAILED}},
    // V89: /sx delete hotsparedrive
    {"NAME: Delete hot spare\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx delete hotsparedrive\n"
     "\n"
     "DESCRIPTION: Makes the hot spares unconfigured drives again.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_DEL, TOKEN_HOTSPARE_DRIVE, TOKEN_TAG_DETAILED}},
    // V90: /sx spinup
    {"NAME: Spin up drive\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx spinup\n"
     "\n"
     "DESCRIPTION: Spins the drives up again after a spin down.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 3, {TOKEN_TAG_SLOT, TOKEN_TAG_SPINUP, TOKEN_TAG_DETAILED}},
    // V91: /sx spindown
    {"NAME: Spin down drive\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx spindown\n"
     "\n"
     "DESCRIPTION: Spins the drives down to prepare them for removal.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 3, {TOKEN_TAG_SLOT, TOKEN_TAG_SPINDOWN, TOKEN_TAG_DETAILED}},
    // V92: /sx set online
    {"NAME: Set drive online\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx set online\n"
     "\n"
     "DESCRIPTION: Sets the state of the drives to online.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SET, TOKEN_ONLINE, TOKEN_TAG_DETAILED}},
    // V93: /sx set offline
    {"NAME: Set drive offline\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx set offline\n"
     "\n"
     "DESCRIPTION: Sets the state of the drives to offline.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SET, TOKEN_OFFLINE, TOKEN_TAG_DETAILED}},
    // V94: /sx set missing
    {"NAME: Set drive missing\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx set missing\n"
     "\n"
     "DESCRIPTION: Marks the drives as missing.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SET, TOKEN_MISSING, TOKEN_TAG_DETAILED}},
    // V95: /sx set jbod
    {"NAME: Set drive JBOD\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx set jbod\n"
     "\n"
     "DESCRIPTION: Makes the drives JBOD drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SET, TOKEN_JBOD, TOKEN_TAG_DETAILED}},
    // V96: /sx set security
    {"NAME: Secure JBOD\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx set security=on\n"
     "\n"
     "DESCRIPTION: Secures the JBOD drives with the drive security key of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SET, TOKEN_SECURITY, TOKEN_TAG_DETAILED}},
    // V97: /sx set good
    {"NAME: Set drive good\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx set good [force]\n"
     "\n"
     "DESCRIPTION: Sets the state of the drives to unconfigured good.\n"
     "\n"
     "OPTIONS:\n"
     "force - sets the state even when the drive holds an OS or file system.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SET, TOKEN_GOOD, TOKEN_TAG_DETAILED}},
    // V98: /sx show scnvram {99;3}
    {"NAME: Show SC NVRAM\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx show scnvram\n"
     "\n"
     "DESCRIPTION: Shows the secure NVRAM data of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     TOKEN_CPID_SC_NVRAM, 3, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_SCNVRAM, TOKEN_TAG_DETAILED}},
    // V99: /sx clear scnvram {99;3}
    {"NAME: Clear SC NVRAM\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx clear scnvram\n"
     "\n"
     "DESCRIPTION: Clears the secure NVRAM data of the drives.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n",
     TOKEN_CPID_SC_NVRAM, 3, 4, {TOKEN_TAG_SLOT, TOKEN_CLEAR, TOKEN_SCNVRAM, TOKEN_TAG_DETAILED}},
    // V100: /cx set challengeval {101;3}
    {"NAME: Set challenge value\n"
     "\n"
     "SYNTAX: %s /cx set challengeval\n"
     "\n"
     "DESCRIPTION: Sets the drive authentication challenge value of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index",
     TOKEN_CPID_SC_DRIVE_AUTH, 3, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_CHALLENGEVAL, TOKEN_TAG_DETAILED}},
    // V101: /cx verify challengeval {101;3}
    {"NAME: Verify challenge value\n"
     "\n"
     "SYNTAX: %s /cx verify challengeval\n"
     "\n"
     "DESCRIPTION: Verifies the drive authentication challenge value of the controller.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index",
     TOKEN_CPID_SC_DRIVE_AUTH, 3, 4, {TOKEN_TAG_CTRL, TOKEN_VERIFY, TOKEN_CHALLENGEVAL, TOKEN_TAG_DETAILED}},
    // V102: /sx insert
    {"NAME: Insert drive\n"
     "\n"
     "SYNTAX: %s /cx[/ex]/sx insert dg=A array=B row=C\n"
     "\n"
     "DESCRIPTION: Puts the drive into the place of a missing drive; the controller then rebuilds onto it.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/ex - specifies an enclosure where X is the enclosure device ID.\n"
     "/sx - specifies a physical drive where X is the slot number.\n"
     "\n"
     "OPTIONS:\n"
     "dg - the drive group.\n"
     "array - the array of the drive group.\n"
     "row - the row of the missing drive in the array.\n",
     0, 0, 3, {TOKEN_TAG_SLOT, TOKEN_TAG_INSERT, TOKEN_TAG_DETAILED}},
    // V103: /vx set emulationtype
    {"NAME: Set emulation type\n"
     "\n"
     "SYNTAX: %s /cx/vx set emulationtype=<0|1|2>\n"
     "\n"
     "DESCRIPTION: Sets the sector emulation type of the virtual drive: 0 - default emulation,\n"
     "1 - disables emulation, 2 - forces emulation.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_EMULATION_TYPE, TOKEN_TAG_DETAILED}},
    // V104: /vx set unmap
    {"NAME: Set unmap\n"
     "\n"
     "SYNTAX: %s /cx/vx set unmap=<on|off>\n"
     "\n"
     "DESCRIPTION: Enables or disables SCSI unmap on the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_UNMAP, TOKEN_TAG_DETAILED}},
    // V105: /vx show unmap
    {"NAME: Show unmap\n"
     "\n"
     "SYNTAX: %s /cx/vx show unmap\n"
     "\n"
     "DESCRIPTION: Shows the SCSI unmap setting of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_UNMAP, TOKEN_TAG_DETAILED}},
    // V106: /vx set cbsize
    {"NAME: Set cache bypass\n"
     "\n"
     "SYNTAX: %s /cx/vx set cbsize=<0|1|2> cbmode=<0|1|2|3|4|7>\n"
     "\n"
     "DESCRIPTION: Sets the cache bypass size and mode of the virtual drive.\n"
     "\n"
     "OPTIONS:\n"
     "cbsize - the cache bypass size: 0, 1 or 2.\n"
     "cbmode - the cache bypass mode.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_CACHEBYPASSSIZE, TOKEN_TAG_DETAILED}},
    // V107: /vx set wrcache {36;255}
    {"NAME: Set write cache policy\n"
     "\n"
     "SYNTAX: %s /cx/vx set wrcache=<WT|WB|AWB>\n"
     "\n"
     "DESCRIPTION: Sets the write cache policy of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     TOKEN_CPID_SET_VD_PROPERTY, 255, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_WRITE_CACHE, TOKEN_TAG_DETAILED}},
    // V108: /vx set wrcache {36;2}
    {"NAME: Set write cache policy\n"
     "\n"
     "SYNTAX: %s /cx/vx set wrcache=<wt|wb|fwb>\n"
     "\n"
     "DESCRIPTION: Sets the write cache policy of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     TOKEN_CPID_SET_VD_PROPERTY, 2, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_WRITE_CACHE, TOKEN_TAG_DETAILED}},
    // V109: /vx set wrcache {36;3}
    {"NAME: Set write cache policy\n"
     "\n"
     "SYNTAX: %s /cx/vx set wrcache=<WT|WB>\n"
     "\n"
     "DESCRIPTION: Sets the write cache policy of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     TOKEN_CPID_SET_VD_PROPERTY, 3, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_WRITE_CACHE, TOKEN_TAG_DETAILED}},
    // V110: /vx set rdcache
    {"NAME: Set read cache policy\n"
     "\n"
     "SYNTAX: %s /cx/vx set rdcache=<ra|nora>\n"
     "\n"
     "DESCRIPTION: Sets the read cache policy of the virtual drive.\n"
     "\n"
     "CONVENTION:\n"
     "/cx - specifies the controller where X is the controller index\n"
     "/vx - specifies the virtual drive where X is the vd ID\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_RC, TOKEN_TAG_DETAILED}},
};

}  // namespace

// The count comes from the array itself, so a row added to kRows is picked up without another
// edit. The block holds only a pointer and a count; HelpTable in help_cp.cpp walks it once and
// makes a HelpEntry of each row, so the position in kRows is also the printing order. A const
// object at namespace scope is normally local to its source file. The extern declaration in
// help_entry.h is what makes this one visible to the linker, so that include has to stay.
const HelpRowBlock kHelpDetailedRows1 = {kRows, sizeof kRows / sizeof kRows[0]};

// Rows of the help catalogue: the syntax rows and the closing row.
// Plain data, in table order; each row holds its text, its gates (required command-processor
// id, build vendor code) and its keyword ids.
#include "cli/token_ids.h"
#include "help/help_entry.h"

namespace {

const HelpRow kRows[] = {
    // S1: it
    {"%s -v \n"
     "%s [verbose] -h| -help| ? \n",
     0, 0, 2, {TOKEN_TAG_IT, TOKEN_TAG_CMDSYTX}},
    // S2: sysinfo it show
    {"%s show\n",
     0, 0, 4, {TOKEN_SYSINFO, TOKEN_TAG_IT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S3: sysinfo it show all
    {"%s show all\n",
     0, 0, 5, {TOKEN_SYSINFO, TOKEN_TAG_IT, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX}},
    // S4: ctrlcount it show
    {"%s show ctrlcount\n",
     0, 0, 4, {TOKEN_CTRL_CNT, TOKEN_TAG_IT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S5: file it show
    {"%s show file=<filepath>\n",
     0, 0, 4, {TOKEN_FILEPATH, TOKEN_TAG_IT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S6: get rttdump {97}
    {"%s get rttdump\n",
     TOKEN_CPID_SYSTEM_GET, 0, 3, {TOKEN_TAG_GET, TOKEN_RTTDUMP, TOKEN_TAG_CMDSYTX}},
    // S7: /cx /vx add {2;255}
    {"%s /cx add vd r[0|1|5|6|00|10|50|60]\n"
     "\t[Size=<VD1_Sz>,<VD2_Sz>,..|all] [name=<VDNAME1>,..] \n"
     "\tdrives=e:s|e:s-x|e:s-x,y,e:s-x,y,z [PDperArray=x][SED]\n"
     "\t[pdcache=on|off|default][pi][GlowDial(gw)=default|automatic(auto)|\n"
     "\tnone|maximum(max)|MaximumWithoutCaching(maxnocache)][WT|WB|AWB][nora|ra]\n"
     "\t[direct|cached] [cachevd][unmap] [Strip=<8|16|32|64|128|256|512|1024>]\n"
     "\t[AfterVd=X] [EmulationType=0|1|2] [Spares = [e:]s|[e:]s-x|[e:]s-x,y]\n"
     "\t[force][ExclusiveAccess] [Cbsize=0|1|2 Cbmode=0|1|2|3|4|7] \n",
     TOKEN_CPID_ADD_VD, 255, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_TAG_CMDSYTX}},
    // S8: /cx /vx add {2;2}
    {"%s /cx add vd r[0|1|5|6|10|50|60]\n"
     "\t[Size=<VD1_Sz>,<VD2_Sz>,..|all] [name=<VDNAME1>,..] \n"
     "\tdrives=e:s|e:s-x|e:s-x,y,e:s-x,y,z [PDperArray=x][SED]\n"
     "\t[pdcache=on|off|default][pi][GlowDial(gw)=default|automatic(auto)|\n"
     "\tnone|maximum(max)|MaximumWithoutCaching(maxnocache)][wt|wb|fwb][nora|ra]\n"
     "\t[direct|cached] [cachevd][unmap]\n"
     "\t[Strip=<64|128|256|512|1024>] [AfterVd=X] [EmulationType=0|1|2]\n"
     "\t[Spares = [e:]s|[e:]s-x|[e:]s-x,y] [force][ExclusiveAccess]\n"
     "   [Cbsize=0|1|2 Cbmode=0|1|2|3|4|5|6|7] \n",
     TOKEN_CPID_ADD_VD, 2, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_TAG_CMDSYTX}},
    // S9: /cx /vx add {2;3}
    {"%s /cx add vd r[0|1|5|6|10|50|60]\n"
     "\t[Size=<VD1_Sz>,<VD2_Sz>,..|all] [name=<VDNAME1>,..] \n"
     "\tdrives=e:s|e:s-x|e:s-x,y,e:s-x,y,z [PDperArray=x][SED]\n"
     "\t[pdcache=on|off|default][pi][GlowDial(gw)=default|automatic(auto)|\n"
     "\tnone|maximum(max)|MaximumWithoutCaching(maxnocache)][WT|WB|AWB][nora|ra]\n"
     "\t[direct|cached] [cachevd][unmap] [Strip=<8|16|32|64|128|256|512|1024>]\n"
     "\t[AfterVd=X] [EmulationType=0|1|2] [Spares = [e:]s|[e:]s-x|[e:]s-x,y]\n"
     "\t[force][ExclusiveAccess] [Cbsize=0|1|2 Cbmode=0|1|2|3|4|7] \n",
     TOKEN_CPID_ADD_VD, 3, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_TAG_CMDSYTX}},
    // S10: /cx /vx add each {2;255}
    {"%s /cx add vd each r0 [name=<VDNAME1>,..] [drives=e:s|e:s-x|e:s-x,y]\n"
     "\t[SED] [pdcache=on|off|default][pi][gw=default|auto|none|max|maxnocache]\n"
     "\t[WT|WB|AWB][nora|ra] [direct|cached] [EmulationType=0|1|2]\n"
     "\t[Strip=<8|16|32|64|128|256|512|1024>] [ExclusiveAccess] [cachevd][unmap]\n",
     TOKEN_CPID_ADD_VD, 255, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_EACH, TOKEN_TAG_CMDSYTX}},
    // S11: /cx /vx add each {2;2}
    {"%s /cx add vd each r0 [name=<VDNAME1>,..] [drives=e:s|e:s-x|e:s-x,y]\n"
     "\t[SED] [pdcache=on|off|default][pi][gw=default|auto|none|max|maxnocache]\n"
     "\t[wt|wb|fwb][nora|ra] [direct|cached] [EmulationType=0|1|2]\n"
     "\t[Strip=<64|128|256|512|1024>] [ExclusiveAccess] [cachevd][unmap]\n",
     TOKEN_CPID_ADD_VD, 2, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_EACH, TOKEN_TAG_CMDSYTX}},
    // S12: /cx /vx add each {2;3}
    {"%s /cx add vd each r0 [name=<VDNAME1>,..] [drives=e:s|e:s-x|e:s-x,y]\n"
     "\t[SED] [pdcache=on|off|default][pi] [WT|WB|AWB][nora|ra] [direct|cached]\n"
     "\t[Strip=<8|16|32|64|128|256|512|1024>] [ExclusiveAccess] [cachevd]\n",
     TOKEN_CPID_ADD_VD, 3, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_EACH, TOKEN_TAG_CMDSYTX}},
    // S13: /cx /vx add sk-tag {2}
    {"%s /cx add vd swiftkeep r[0|1|5] [name=<VDNAME1>,..] drives=e:s|e:s-x|e:s-x,y\n"
     "\t[WT|WB] [assignvds=0,1,2]\n",
     TOKEN_CPID_ADD_VD, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_VD, TOKEN_TAG_ADD, TOKEN_TAG_CC, TOKEN_TAG_CMDSYTX}},
    // S14: /ex it show
    {"%s /cx/ex show\n",
     0, 0, 4, {TOKEN_TAG_ENCL, TOKEN_TAG_IT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S15: /ex show all
    {"%s /cx/ex show all\n",
     0, 0, 4, {TOKEN_TAG_ENCL, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX}},
    // S16: /ex show status
    {"%s /cx/ex show status [extended]\n",
     0, 0, 4, {TOKEN_TAG_ENCL, TOKEN_TAG_SHOW, TOKEN_STATUS, TOKEN_TAG_CMDSYTX}},
    // S17: /ex show phyerrorcounters
    {"%s /cx/ex show phyerrorcounters\n",
     0, 0, 4, {TOKEN_TAG_ENCL, TOKEN_TAG_SHOW, TOKEN_PHY_ERROR_COUNTERS, TOKEN_TAG_CMDSYTX}},
    // S18: /vx delete swiftkeep discardcache {4}
    {"%s /cx/vx del|delete [swiftkeep] [discardcache] [force]\n",
     TOKEN_CPID_DEL_VD, 0, 5, {TOKEN_TAG_VD, TOKEN_TAG_DEL, TOKEN_SWIFTKEEP, TOKEN_DISCARDCACHE, TOKEN_TAG_CMDSYTX}},
    // S19: /cx delete config {4}
    {"%s /cx delete config [force]\n",
     TOKEN_CPID_DEL_VD, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_CONFIG, TOKEN_TAG_CMDSYTX}},
    // S20: /cx delete events
    {"%s /cx delete events\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_EVENTS, TOKEN_TAG_CMDSYTX}},
    // S21: /cx show events
    {"%s /cx show events [type= <sincereboot| sinceshutdown| includedeleted>] [filter=<info|warning|critical|fatal>] [file=<filepath>]\n"
     "%s /cx show events type=latest=x [filter=<info|warning|critical|fatal>] [file=<filepath>]\n"
     "%s /cx show events type=ccincon vd=<0,1,...> [file=<filepath>]\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_EVENTS, TOKEN_TAG_CMDSYTX}},
    // S22: /cx show eventloginfo
    {"%s /cx show eventloginfo\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_EVENTLOG_INFO, TOKEN_TAG_CMDSYTX}},
    // S23: /cx delete securitykey
    {"%s /cx delete securitykey\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_SECURITYKEY, TOKEN_TAG_CMDSYTX}},
    // S24: /cx set securitykey
    {"%s /cx set securitykey=xxxxxxxx [passphrase=xxxx] [keyid=xxx]\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SECURITYKEY, TOKEN_TAG_CMDSYTX}},
    // S25: /cx set sasaddress {55}
    {"%s /cx set sasaddress=<sas address>\n",
     TOKEN_CPID_SET_SASADDRESS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SASADDRESS, TOKEN_TAG_CMDSYTX}},
    // S26: /cx set keyid securitykey
    {"%s /cx set securitykey keyid=xxx\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_KEYID, TOKEN_SECURITYKEY, TOKEN_TAG_CMDSYTX}},
    // S27: /cx comp-tag securitykey
    {"%s /cx compare securitykey=xxxxxxxx\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_COMP, TOKEN_SECURITYKEY, TOKEN_TAG_CMDSYTX}},
    // S28: /cx set termlog {42;255}
    {"%s /cx set termlog=on|off|offthisboot\n",
     TOKEN_CPID_CTRL_TRMLOG, 255, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_TERMLOG, TOKEN_TAG_CMDSYTX}},
    // S29: /cx set termlog {42;3}
    {"%s /cx set termlog=on|off\n",
     TOKEN_CPID_CTRL_TRMLOG, 3, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_TERMLOG, TOKEN_TAG_CMDSYTX}},
    // S30: /cx show termlog
    {"%s /cx show termlog [type=config|contents] [logfile[=filename]]\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_TERMLOG, TOKEN_TAG_CMDSYTX}},
    // S31: /cx delete termlog
    {"%s /cx delete termlog\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_TERMLOG, TOKEN_TAG_CMDSYTX}},
    // S32: /cx get factorysettings {63}
    {"%s /cx get factorysettings file=<filepath>\n",
     TOKEN_CPID_CTRL_GET_FACTORY_SETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_FACTORY_SETTINGS, TOKEN_TAG_CMDSYTX}},
    // S33: /cx set factorysettings {64}
    {"%s /cx set factorysettings file=<filepath>\n",
     TOKEN_CPID_CTRL_SET_FACTORY_SETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_FACTORY_SETTINGS, TOKEN_TAG_CMDSYTX}},
    // S34: /cx compare factorysettings {65}
    {"%s /cx compare factorysettings file=<filepath>\n",
     TOKEN_CPID_CTRL_COMPARE_FACTORY_SETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_COMPARE, TOKEN_FACTORY_SETTINGS, TOKEN_TAG_CMDSYTX}},
    // S35: /cx compare factorysettings {65}
    {"%s /cx compare factorysettings raw file=<filepath>\n",
     TOKEN_CPID_CTRL_COMPARE_FACTORY_SETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_COMPARE, TOKEN_FACTORY_SETTINGS, TOKEN_TAG_CMDSYTX}},
    // S36: /cx set securitykey oldsecuritykey
    {"%s /cx set securitykey=xxxxxxxx oldsecuritykey=xxxxxxxx [passphrase=xxxx] [keyid=xxx]\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SECURITYKEY, TOKEN_OLDSECURITYKEY, TOKEN_TAG_CMDSYTX}},
    // S37: /cx set sesmonitoring
    {"%s /cx set sesmonitoring=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SESMONITORING, TOKEN_TAG_CMDSYTX}},
    // S38: /cx show sesmonitoring
    {"%s /cx show sesmonitoring\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_SESMONITORING, TOKEN_TAG_CMDSYTX}},
    // S39: /cx set failpdonsmarterror
    {"%s /cx set failpdonsmarterror=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SMARTERROR, TOKEN_TAG_CMDSYTX}},
    // S40: /cx show failpdonsmarterror
    {"%s /cx show failpdonsmarterror\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_SMARTERROR, TOKEN_TAG_CMDSYTX}},
    // S41: /dx show {3}
    {"%s /cx/dx show\n",
     TOKEN_CPID_SHOW_DG, 0, 3, {TOKEN_TAG_DG, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S42: /dx /dall show swiftkeep {3}
    {"%s /cx/dall show swiftkeep\n",
     TOKEN_CPID_SHOW_DG, 0, 5, {TOKEN_TAG_DG, TOKEN_DGALL, TOKEN_TAG_SHOW, TOKEN_SWIFTKEEP, TOKEN_TAG_CMDSYTX}},
    // S43: /dx show all {3}
    {"%s /cx/dx show all\n",
     TOKEN_CPID_SHOW_DG, 0, 4, {TOKEN_TAG_DG, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX}},
    // S44: /dx /dall show mirror {3}
    {"%s /cx/dall show mirror\n",
     TOKEN_CPID_SHOW_DG, 0, 5, {TOKEN_TAG_DG, TOKEN_DGALL, TOKEN_TAG_SHOW, TOKEN_MIRROR, TOKEN_TAG_CMDSYTX}},
    // S45: /dx /dall split mirror {73}
    {"%s /cx/dall split mirror\n",
     TOKEN_CPID_DG_MIRROR, 0, 5, {TOKEN_TAG_DG, TOKEN_DGALL, TOKEN_SPLIT, TOKEN_MIRROR, TOKEN_TAG_CMDSYTX}},
    // S46: /dx /dall add mirror {73}
    {"%s /cx/dall add mirror src=<val> [force]\n",
     TOKEN_CPID_DG_MIRROR, 0, 5, {TOKEN_TAG_DG, TOKEN_DGALL, TOKEN_TAG_ADD, TOKEN_MIRROR, TOKEN_TAG_CMDSYTX}},
    // S47: /cx show freespace {5}
    {"%s /cx show freespace\n",
     TOKEN_CPID_SHOW_FREESPACE, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_TAG_FREESPC, TOKEN_TAG_CMDSYTX}},
    // S48: /fall show {33}
    {"%s /cx/fall show [all] [securitykey = xxx]\n",
     TOKEN_CPID_FOREIGN, 0, 3, {TOKEN_FOREIGNALL, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S49: /fall delete {33}
    {"%s /cx/fall del|delete [securitykey = xxx]\n",
     TOKEN_CPID_FOREIGN, 0, 3, {TOKEN_FOREIGNALL, TOKEN_TAG_DEL, TOKEN_TAG_CMDSYTX}},
    // S50: /fall import preview {33}
    {"%s /cx/fall import [preview] [securitykey = xxx]\n",
     TOKEN_CPID_FOREIGN, 0, 4, {TOKEN_FOREIGNALL, TOKEN_TAG_IMPORT, TOKEN_TAG_PREVIEW, TOKEN_TAG_CMDSYTX}},
    // S51: /vx sk-tag ssdcaching set {36}
    {"%s /cx/vx set ssdcaching=<on|off>\n",
     TOKEN_CPID_SET_VD_PROPERTY, 0, 5, {TOKEN_TAG_VD, TOKEN_TAG_CC, TOKEN_SSDCACHING, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S52: /vx hidden set
    {"%s /cx/vx set hidden=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_HIDE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S53: /dx hidden set
    {"%s /cx/dx set hidden=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_DG, TOKEN_HIDE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S54: /dx security set
    {"%s /cx/dx set security=on\n",
     0, 0, 4, {TOKEN_TAG_DG, TOKEN_SECURITY, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S55: /vx expansion show
    {"%s /cx/vx show expansion\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_EXPANSION, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S56: /vx expand size {45}
    {"%s /cx/vx expand Size=<xx> [expandarray]\n",
     TOKEN_CPID_VD_EXPANSION, 0, 4, {TOKEN_TAG_VD, TOKEN_EXPAND, TOKEN_SIZE, TOKEN_TAG_CMDSYTX}},
    // S57: /cx set vpd {84}
    {"%s /cx set vpd [region=<value>] file=<fileName>\n",
     TOKEN_CPID_SET_VPD, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_VPD, TOKEN_TAG_CMDSYTX}},
    // S58: /cx get vpd {85}
    {"%s /cx get vpd file=<fileName>\n",
     TOKEN_CPID_GET_VPD, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_VPD, TOKEN_TAG_CMDSYTX}},
    // S59: /cx set persistentpage {88}
    {"%s /cx set persistentpage file=<filepath>\n",
     TOKEN_CPID_SET_PERSISTENTPAGE, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PERSISTENTPAGE, TOKEN_TAG_CMDSYTX}},
    // S60: /sx show summary
    {"%s /cx[/ex]/sx show\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_TAG_SUMMARY, TOKEN_TAG_CMDSYTX}},
    // S61: /sx show all
    {"%s /cx[/ex]/sx show all\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX}},
    // S62: /sx start rebuild
    {"%s /cx[/ex]/sx start rebuild\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_START, TOKEN_REBUILD, TOKEN_TAG_CMDSYTX}},
    // S63: /cx start diag duration {57}
    {"%s /cx start diag duration=<val> [type=<val>]\n",
     TOKEN_CPID_CTRL_START_DIAG, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_START, TOKEN_DIAG, TOKEN_DURATION, TOKEN_TAG_CMDSYTX}},
    // S64: /sx stop rebuild
    {"%s /cx[/ex]/sx stop rebuild\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_STOP, TOKEN_REBUILD, TOKEN_TAG_CMDSYTX}},
    // S65: /sx pause rebuild
    {"%s /cx[/ex]/sx pause rebuild\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_PAUSE, TOKEN_REBUILD, TOKEN_TAG_CMDSYTX}},
    // S66: /sx resume rebuild
    {"%s /cx[/ex]/sx resume rebuild\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_RESUME, TOKEN_REBUILD, TOKEN_TAG_CMDSYTX}},
    // S67: /sx show rebuild
    {"%s /cx[/ex]/sx show rebuild\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_REBUILD, TOKEN_TAG_CMDSYTX}},
    // S68: /sx show poh {15}
    {"%s /cx[/ex]/sx show poh [ignoreselftest]\n",
     TOKEN_CPID_SHOW_DRIVE_INFO, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_POH, TOKEN_TAG_CMDSYTX}},
    // S69: /sx show smart {18}
    {"%s /cx[/ex]/sx show smart\n",
     TOKEN_CPID_SHOW_DRV_OPER_STAT, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_SMART, TOKEN_TAG_CMDSYTX}},
    // S70: /sx start copyback
    {"%s /cx[/ex]/sx start copyback target=e:s\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_START, TOKEN_COPYBACK, TOKEN_TAG_CMDSYTX}},
    // S71: /sx stop copyback
    {"%s /cx[/ex]/sx stop copyback\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_STOP, TOKEN_COPYBACK, TOKEN_TAG_CMDSYTX}},
    // S72: /sx pause copyback
    {"%s /cx[/ex]/sx pause copyback\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_PAUSE, TOKEN_COPYBACK, TOKEN_TAG_CMDSYTX}},
    // S73: /sx resume copyback
    {"%s /cx[/ex]/sx resume copyback\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_RESUME, TOKEN_COPYBACK, TOKEN_TAG_CMDSYTX}},
    // S74: /sx reset phyerrorcounters
    {"%s /cx[/ex]/sx reset phyerrorcounters\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_RESET, TOKEN_PHY_ERROR_COUNTERS, TOKEN_TAG_CMDSYTX}},
    // S75: /sx reset errorcounters
    {"%s /cx[/ex]/sx reset errorcounters type=<1|2>\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_RESET, TOKEN_ERRORCOUNTERS, TOKEN_TAG_CMDSYTX}},
    // S76: /sx show copyback
    {"%s /cx[/ex]/sx show copyback\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_COPYBACK, TOKEN_TAG_CMDSYTX}},
    // S77: /sx show pr
    {"%s /cx[/ex]/sx show patrolread\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_PATROLREAD, TOKEN_TAG_CMDSYTX}},
    // S78: /sx show phyerrorcounters
    {"%s /cx[/ex]/sx show phyerrorcounters\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_PHY_ERROR_COUNTERS, TOKEN_TAG_CMDSYTX}},
    // S79: /sx show errorcounters
    {"%s /cx[/ex]/sx show errorcounters\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_ERRORCOUNTERS, TOKEN_TAG_CMDSYTX}},
    // S80: /sx start initialization
    {"%s /cx[/ex]/sx start initialization\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_START, TOKEN_INITIALIZATION, TOKEN_TAG_CMDSYTX}},
    // S81: /sx stop initialization
    {"%s /cx[/ex]/sx stop initialization\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_STOP, TOKEN_INITIALIZATION, TOKEN_TAG_CMDSYTX}},
    // S82: /sx show initialization
    {"%s /cx[/ex]/sx show initialization\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_INITIALIZATION, TOKEN_TAG_CMDSYTX}},
    // S83: /sx it start locate
    {"%s /cx[/ex]/sx start locate\n",
     0, 0, 5, {TOKEN_TAG_SLOT, TOKEN_TAG_IT, TOKEN_TAG_START, TOKEN_LOCATE, TOKEN_TAG_CMDSYTX}},
    // S84: /sx it stop locate
    {"%s /cx[/ex]/sx stop locate\n",
     0, 0, 5, {TOKEN_TAG_SLOT, TOKEN_TAG_IT, TOKEN_TAG_STOP, TOKEN_LOCATE, TOKEN_TAG_CMDSYTX}},
    // S85: /sx show keyid
    {"%s /cx[/ex]/sx show securitykey keyid\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_KEYID, TOKEN_TAG_CMDSYTX}},
    // S86: /sx add hotsparedrive
    {"%s /cx[/ex]/sx add hotsparedrive [DGs=<N|0,1,2...>] [enclaffinity] [nonrevertible]\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_ADD, TOKEN_HOTSPARE_DRIVE, TOKEN_TAG_CMDSYTX}},
    // S87: /sx delete hotsparedrive
    {"%s /cx[/ex]/sx delete hotsparedrive\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_DEL, TOKEN_HOTSPARE_DRIVE, TOKEN_TAG_CMDSYTX}},
    // S88: /sx spinup
    {"%s /cx[/ex]/sx spinup\n",
     0, 0, 3, {TOKEN_TAG_SLOT, TOKEN_TAG_SPINUP, TOKEN_TAG_CMDSYTX}},
    // S89: /sx spindown
    {"%s /cx[/ex]/sx spindown\n",
     0, 0, 3, {TOKEN_TAG_SLOT, TOKEN_TAG_SPINDOWN, TOKEN_TAG_CMDSYTX}},
    // S90: /sx set online
    {"%s /cx[/ex]/sx set online\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SET, TOKEN_ONLINE, TOKEN_TAG_CMDSYTX}},
    // S91: /sx set offline
    {"%s /cx[/ex]/sx set offline\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SET, TOKEN_OFFLINE, TOKEN_TAG_CMDSYTX}},
    // S92: /sx set missing
    {"%s /cx[/ex]/sx set missing\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SET, TOKEN_MISSING, TOKEN_TAG_CMDSYTX}},
    // S93: /sx set jbod
    {"%s /cx[/ex]/sx set jbod\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SET, TOKEN_JBOD, TOKEN_TAG_CMDSYTX}},
    // S94: /sx set security
    {"%s /cx[/ex]/sx set security=on\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SET, TOKEN_SECURITY, TOKEN_TAG_CMDSYTX}},
    // S95: /sx set good
    {"%s /cx[/ex]/sx set good [force]\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SET, TOKEN_GOOD, TOKEN_TAG_CMDSYTX}},
    // S96: /sx show scnvram {99;3}
    {"%s /cx[/ex]/sx show scnvram\n",
     TOKEN_CPID_SC_NVRAM, 3, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_SCNVRAM, TOKEN_TAG_CMDSYTX}},
    // S97: /sx clear scnvram {99;3}
    {"%s /cx[/ex]/sx clear scnvram\n",
     TOKEN_CPID_SC_NVRAM, 3, 4, {TOKEN_TAG_SLOT, TOKEN_CLEAR, TOKEN_SCNVRAM, TOKEN_TAG_CMDSYTX}},
    // S98: /cx set challengeval {101;3}
    {"%s /cx set challengeval\n",
     TOKEN_CPID_SC_DRIVE_AUTH, 3, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_CHALLENGEVAL, TOKEN_TAG_CMDSYTX}},
    // S99: /cx verify challengeval {101;3}
    {"%s /cx verify challengeval\n",
     TOKEN_CPID_SC_DRIVE_AUTH, 3, 4, {TOKEN_TAG_CTRL, TOKEN_VERIFY, TOKEN_CHALLENGEVAL, TOKEN_TAG_CMDSYTX}},
    // S100: /sx insert
    {"%s /cx[/ex]/sx insert dg=A array=B row=C\n",
     0, 0, 3, {TOKEN_TAG_SLOT, TOKEN_TAG_INSERT, TOKEN_TAG_CMDSYTX}},
    // S101: /vx set emulationtype
    {"%s /cx/vx set emulationtype=<0|1|2>\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_EMULATION_TYPE, TOKEN_TAG_CMDSYTX}},
    // S102: /vx set unmap
    {"%s /cx/vx set unmap=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_UNMAP, TOKEN_TAG_CMDSYTX}},
    // S103: /vx show unmap
    {"%s /cx/vx show unmap\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_UNMAP, TOKEN_TAG_CMDSYTX}},
    // S104: /vx set cbsize
    {"%s /cx/vx set cbsize=<0|1|2> cbmode=<0|1|2|3|4|7>\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_CACHEBYPASSSIZE, TOKEN_TAG_CMDSYTX}},
    // S105: /vx set wrcache {36;255}
    {"%s /cx/vx set wrcache=<WT|WB|AWB>\n",
     TOKEN_CPID_SET_VD_PROPERTY, 255, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_WRITE_CACHE, TOKEN_TAG_CMDSYTX}},
    // S106: /vx set wrcache {36;2}
    {"%s /cx/vx set wrcache=<wt|wb|fwb>\n",
     TOKEN_CPID_SET_VD_PROPERTY, 2, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_WRITE_CACHE, TOKEN_TAG_CMDSYTX}},
    // S107: /vx set wrcache {36;3}
    {"%s /cx/vx set wrcache=<WT|WB>\n",
     TOKEN_CPID_SET_VD_PROPERTY, 3, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_WRITE_CACHE, TOKEN_TAG_CMDSYTX}},
    // S108: /vx set rdcache
    {"%s /cx/vx set rdcache=<ra|nora>\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_RC, TOKEN_TAG_CMDSYTX}},
    // S109: /vx set iopolicy
    {"%s /cx/vx set iopolicy=<cached|direct>\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_IOPOLICY, TOKEN_TAG_CMDSYTX}},
    // S110: /vx set accesspolicy
    {"%s /cx/vx set accesspolicy=<rw|ro|blocked|rmvblkd>\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_ACCPOLICY, TOKEN_TAG_CMDSYTX}},
    // S111: /vx set pdcache
    {"%s /cx/vx set pdcache=<on|off|default>\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_PDCACHE, TOKEN_TAG_CMDSYTX}},
    // S112: /vx set name
    {"%s /cx/vx set name=<namestring>\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_NAME, TOKEN_TAG_CMDSYTX}},
    // S113: /vx set hostaccess
    {"%s /cx/vx set hostaccess=<exclusiveaccess|sharedaccess>\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_HOSTACCESS, TOKEN_TAG_CMDSYTX}},
    // S114: /vx set gw {36;255}
    {"%s /cx/vx set gw=<default|auto|none|max|maxnocache>\n",
     TOKEN_CPID_SET_VD_PROPERTY, 255, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_GW, TOKEN_TAG_CMDSYTX}},
    // S115: /vx set gw {36;3}
    {"%s /cx/vx set gw=<default|auto|none|max>\n",
     TOKEN_CPID_SET_VD_PROPERTY, 3, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_GW, TOKEN_TAG_CMDSYTX}},
    // S116: /vx set autobgi
    {"%s /cx/vx set autobgi=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_AUTOBGI, TOKEN_TAG_CMDSYTX}},
    // S117: /vx set pi
    {"%s /cx/vx set pi=off\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_PI, TOKEN_TAG_CMDSYTX}},
    // S118: /vx show
    {"%s /cx/vx show\n",
     0, 0, 3, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S119: /vx show all
    {"%s /cx/vx show all\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX}},
    // S120: /vx show init
    {"%s /cx/vx show init\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_INIT, TOKEN_TAG_CMDSYTX}},
    // S121: /vx show cc
    {"%s /cx/vx show cc\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_CC, TOKEN_TAG_CMDSYTX}},
    // S122: /vx show erase
    {"%s /cx/vx show erase\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_ERASE, TOKEN_TAG_CMDSYTX}},
    // S123: /vx show migrate
    {"%s /cx/vx show migrate\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_MIGRATE, TOKEN_TAG_CMDSYTX}},
    // S124: /vx show bgi
    {"%s /cx/vx show bgi\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_BGI, TOKEN_TAG_CMDSYTX}},
    // S125: /vx show autobgi
    {"%s /cx/vx show autobgi\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_AUTOBGI, TOKEN_TAG_CMDSYTX}},
    // S126: /cx set cc
    {"%s /cx set consistencycheck|cc=[off|seq|conc] [delay=<value>]\n"
     "\t[starttime=yyyy/mm/dd hh] [excludevd=x-y,z|none]\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_CC, TOKEN_TAG_CMDSYTX}},
    // S127: /cx show cc
    {"%s /cx show cc\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_CC, TOKEN_TAG_CMDSYTX}},
    // S128: /cx show ocr
    {"%s /cx show ocr\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_OCR, TOKEN_TAG_CMDSYTX}},
    // S129: /cx set ocr
    {"%s /cx set ocr=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_OCR, TOKEN_TAG_CMDSYTX}},
    // S130: /cx show sesmultipathcfg
    {"%s /cx show sesmultipathcfg\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_SESMULTIPATHCFG, TOKEN_TAG_CMDSYTX}},
    // S131: /cx set sesmultipathcfg
    {"%s /cx set sesmultipathcfg=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SESMULTIPATHCFG, TOKEN_TAG_CMDSYTX}},
    // S132: /vx start init
    {"%s /cx/vx start init [full] [force]\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_START, TOKEN_INIT, TOKEN_TAG_CMDSYTX}},
    // S133: /vx start erase
    {"%s /cx/vx start erase simple [patternA=<val>|patternB=<val>] [force]\n"
     "%s /cx/vx start erase normal|thorough [patternA=<val>] [patternB=<val>] [force]\n"
     "%s /cx/vx start erase standard [force]\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_START, TOKEN_ERASE, TOKEN_TAG_CMDSYTX}},
    // S134: /vx start cc
    {"%s /cx/vx start cc [force]\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_START, TOKEN_CC, TOKEN_TAG_CMDSYTX}},
    // S135: /vx start migrate
    {"%s /cx/vx start migrate type=raidx [option=add|remove\n"
     "\tdrives=[e:]s|[e:]s-x|[e:]s-x,y] [force]\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_START, TOKEN_MIGRATE, TOKEN_TAG_CMDSYTX}},
    // S136: /vx stop init
    {"%s /cx/vx stop init\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_STOP, TOKEN_INIT, TOKEN_TAG_CMDSYTX}},
    // S137: /vx stop erase
    {"%s /cx/vx stop erase\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_STOP, TOKEN_ERASE, TOKEN_TAG_CMDSYTX}},
    // S138: /vx stop cc
    {"%s /cx/vx stop cc\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_STOP, TOKEN_CC, TOKEN_TAG_CMDSYTX}},
    // S139: /vx stop bgi
    {"%s /cx/vx stop bgi\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_STOP, TOKEN_BGI, TOKEN_TAG_CMDSYTX}},
    // S140: /vx pause cc
    {"%s /cx/vx pause cc\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_PAUSE, TOKEN_CC, TOKEN_TAG_CMDSYTX}},
    // S141: /vx pause bgi
    {"%s /cx/vx pause bgi\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_PAUSE, TOKEN_BGI, TOKEN_TAG_CMDSYTX}},
    // S142: /vx resume cc
    {"%s /cx/vx resume cc\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_RESUME, TOKEN_CC, TOKEN_TAG_CMDSYTX}},
    // S143: /vx resume bgi
    {"%s /cx/vx resume bgi\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_RESUME, TOKEN_BGI, TOKEN_TAG_CMDSYTX}},
    // S144: /cx it show
    {"%s /cx show\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S145: /cx show all
    {"%s /cx show all\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX}},
    // S146: /cx show preservedcache
    {"%s /cx show preservedcache\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_PRESERVED_CACHE, TOKEN_TAG_CMDSYTX}},
    // S147: /vx delete preservedcache {47}
    {"%s /cx/vx delete preservedcache [force]\n",
     TOKEN_CPID_PRESERVED_CACHE, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_DEL, TOKEN_PRESERVED_CACHE, TOKEN_TAG_CMDSYTX}},
    // S148: /sx download it
    {"%s /cx[/ex]/sx download src=<filepath> [satabridge] [mode= 5|7] [parallel] [force]\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_DOWNLOAD, TOKEN_TAG_IT, TOKEN_TAG_CMDSYTX}},
    // S149: /sx download status
    {"%s /cx[/ex]/sx download status\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_DOWNLOAD, TOKEN_STATUS, TOKEN_TAG_CMDSYTX}},
    // S150: /ex download
    {"%s /cx/ex download src=<filepath> [forceactivate]\n",
     0, 0, 3, {TOKEN_TAG_ENCL, TOKEN_DOWNLOAD, TOKEN_TAG_CMDSYTX}},
    // S151: /sx download it
    {"%s /cx[/ex]/sx download src=<filepath> mode= E offline [activatenow] [delay=<val>]\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_DOWNLOAD, TOKEN_TAG_IT, TOKEN_TAG_CMDSYTX}},
    // S152: /sx download it
    {"%s /cx[/ex]/sx download  mode= F offline [delay=<val>]\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_DOWNLOAD, TOKEN_TAG_IT, TOKEN_TAG_CMDSYTX}},
    // S153: /sx secureerase
    {"%s /cx[/ex]/sx secureerase [force]\n",
     0, 0, 3, {TOKEN_TAG_SLOT, TOKEN_SECUREERASE, TOKEN_TAG_CMDSYTX}},
    // S154: /sx start erase
    {"%s /cx[/ex]/sx start erase simple [patternA=<val>|patternB=<val>]\n"
     "%s /cx[/ex]/sx start erase normal|thorough|crypto [patternA=<val>] [patternB=<val>]\n"
     "%s /cx[/ex]/sx start erase standard|threepass\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_START, TOKEN_ERASE, TOKEN_TAG_CMDSYTX}},
    // S155: /sx start sanitize {19;3}
    {"%s /cx[/ex]/sx start sanitize <cryptoerase|overwrite|blockerase> [ause]\n",
     TOKEN_CPID_START_DRV_OPERATION, 3, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_START, TOKEN_SANITIZE, TOKEN_TAG_CMDSYTX}},
    // S156: /sx stop erase
    {"%s /cx[/ex]/sx stop erase\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_STOP, TOKEN_ERASE, TOKEN_TAG_CMDSYTX}},
    // S157: /sx show erase
    {"%s /cx[/ex]/sx show erase\n",
     0, 0, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_ERASE, TOKEN_TAG_CMDSYTX}},
    // S158: /sx show sanitize {18;3}
    {"%s /cx[/ex]/sx show sanitize\n",
     TOKEN_CPID_SHOW_DRV_OPER_STAT, 3, 4, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_SANITIZE, TOKEN_TAG_CMDSYTX}},
    // S159: /sx show jbod summary
    {"%s /cx[/ex]/sx show jbod\n",
     0, 0, 5, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_JBOD, TOKEN_TAG_SUMMARY, TOKEN_TAG_CMDSYTX}},
    // S160: /sx show jbod all
    {"%s /cx[/ex]/sx show jbod all\n",
     0, 0, 5, {TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_JBOD, TOKEN_ALL, TOKEN_TAG_CMDSYTX}},
    // S161: /sx delete jbod force
    {"%s /cx[/ex]/sx delete jbod [force]\n",
     0, 0, 5, {TOKEN_TAG_SLOT, TOKEN_TAG_DEL, TOKEN_JBOD, TOKEN_FORCE, TOKEN_TAG_CMDSYTX}},
    // S162: /sx it set bootdrive
    {"%s /cx[/ex]/sx set bootdrive=<on|off> \n",
     0, 0, 5, {TOKEN_TAG_SLOT, TOKEN_TAG_IT, TOKEN_TAG_SET, TOKEN_BOOTDRIVE, TOKEN_TAG_CMDSYTX}},
    // S163: /vx set bootdrive
    {"%s /cx/vx set bootdrive=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_BOOTDRIVE, TOKEN_TAG_CMDSYTX}},
    // S164: /cx show bootdrive
    {"%s /cx show bootdrive\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_BOOTDRIVE, TOKEN_TAG_CMDSYTX}},
    // S165: /cx bootwithpinnedcache show
    {"%s /cx show bootwithpinnedcache\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ALLOWBOOTWITHPINNEDCACHE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S166: /cx set bootwithpinnedcache
    {"%s /cx set bootwithpinnedcache=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_ALLOWBOOTWITHPINNEDCACHE, TOKEN_TAG_CMDSYTX}},
    // S167: /cx activityforlocate show
    {"%s /cx show activityforlocate\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ACTIVITYFORLOCATE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S168: /cx activityforlocate set
    {"%s /cx set activityforlocate=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ACTIVITYFORLOCATE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S169: /cx copyback show
    {"%s /cx show copyback\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_COPYBACK, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S170: /cx copyback set
    {"%s /cx set copyback=<on|off> type=<ctrl|smartssd|smarthdd|all>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_COPYBACK, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S171: /cx jbod show {12}
    {"%s /cx show jbod\n",
     TOKEN_CPID_CTRL_INFO, 0, 4, {TOKEN_TAG_CTRL, TOKEN_JBOD, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S172: /cx jbod set {27}
    {"%s /cx set jbod=<on|off> [force]\n",
     TOKEN_CPID_SET_CTRL_PROPS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_JBOD, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S173: /cx autorebuild set
    {"%s /cx set autorebuild=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOREBUILD, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S174: /cx ldlimit set
    {"%s /cx set ldlimit=<default|max>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_LDRESTRICT, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S175: /cx autorebuild show
    {"%s /cx show autorebuild\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOREBUILD, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S176: /cx autoconfig set {27;255}
    {"%s /cx set autoconfig [= < none | R0 [immediate] | JBOD > ]  \n"
     "                      [[sesmgmt=on|off]  [securesed=on|off] \n"
     "                      [multipath=on|off] [multiinit=on|off] \n"
     "\t\t\t\t\t   [discardpinnedcache=<Val>] [failPDOnReadME=on|off] \n"
     "\t\t\t\t\t   [Lowlatency=low|off]]\n",
     TOKEN_CPID_SET_CTRL_PROPS, 255, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOCONFIG, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S177: /cx autoconfig set {27;2}
    {"%s /cx set autoconfig [= < none | R0 [immediate] | JBOD > ]  \n"
     "                      [[sesmgmt=on/off]  [securesed=on/off] \n"
     "                      [multipath=on/off] [multiinit=on/off] \n"
     "\t\t\t\t\t   [discardpinnedcache=<Val>] [failPDOnReadME=on/off] \n"
     "\t\t\t\t\t   [Lowlatency=low/off]]\n",
     TOKEN_CPID_SET_CTRL_PROPS, 2, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOCONFIG, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S178: /cx autoconfig set {27;3}
    {"%s /cx set autoconfig [= < none | R0 [immediate] | JBOD > ]  \n"
     "                      [[sesmgmt=on|off]  [multipath=on|off] \n"
     "\t\t\t\t\t   [discardpinnedcache=<Val>] [failPDOnReadME=on|off]]\n",
     TOKEN_CPID_SET_CTRL_PROPS, 3, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOCONFIG, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S179: /cx autoconfig show
    {"%s /cx show autoconfig\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOCONFIG, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S180: /cx cachebypass show
    {"%s /cx show cachebypass\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CACHEBYPASS, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S181: /cx cachebypass set
    {"%s /cx set cachebypass=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CACHEBYPASS, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S182: /cx usefdeonlyencrypt show
    {"%s /cx show usefdeonlyencrypt\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_USEFDEONLYENCRYPT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S183: /cx usefdeonlyencrypt set
    {"%s /cx set usefdeonlyencrypt=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_USEFDEONLYENCRYPT, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S184: /cx prcorrectunconfiguredareas show
    {"%s /cx show prcorrectunconfiguredareas\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PRCORRECTCONFGUREDAREAS, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S185: /cx prcorrectunconfiguredareas set
    {"%s /cx set prcorrectunconfiguredareas=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PRCORRECTCONFGUREDAREAS, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S186: /cx batterywarning show
    {"%s /cx show batterywarning\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_BATTERYWARNING, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S187: /cx batterywarning set
    {"%s /cx set batterywarning=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_BATTERYWARNING, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S188: /cx abortcconerror show
    {"%s /cx show abortcconerror\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ABORTCCONERROR, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S189: /cx abortcconerror set
    {"%s /cx set abortcconerror=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ABORTCCONERROR, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S190: /cx ncq show
    {"%s /cx show ncq\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MNCQ, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S191: /cx configautobalance show
    {"%s /cx show configautobalance\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CONFIGAUTOBALANCE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S192: /cx ncq set
    {"%s /cx set ncq=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MNCQ, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S193: /cx configautobalance set
    {"%s /cx set configautobalance=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CONFIGAUTOBALANCE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S194: /cx maintainpdfailhistory show
    {"%s /cx show maintainpdfailhistory\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MAINTAINPDFAILHISTORY, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S195: /cx maintainpdfailhistory set
    {"%s /cx set maintainpdfailhistory=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MAINTAINPDFAILHISTORY, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S196: /cx restorehotspare show
    {"%s /cx show restorehotspare\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_RESTOREHOTSPAREONINSERTION, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S197: /cx restorehotspare set
    {"%s /cx set restorehotspare=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_RESTOREHOTSPAREONINSERTION, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S198: /cx bios set
    {"%s /cx set bios [state=<on|off>] [mode=<SOE|PE|IE|SME>] [abs=<on|off>]\n"
     "%s /cx set bios [state=<on|off>] deviceexposure=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_BIOS, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S199: /cx bios show
    {"%s /cx show bios\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_BIOS, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S200: /cx alarm show
    {"%s /cx show alarm\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CTRL_ALARM, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S201: /cx alarm set
    {"%s /cx set alarm=<on|off|silence>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CTRL_ALARM, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S202: /cx deviceorderbyfirmware show
    {"%s /cx show deviceorderbyfirmware\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_FIRMWAREDEVICEORDER, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S203: /cx deviceorderbyfirmware set
    {"%s /cx set deviceorderbyfirmware=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_FIRMWAREDEVICEORDER, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S204: /cx foreignautoimport show
    {"%s /cx show foreignautoimport\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_FOREIGNAUTOIMPORT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S205: /cx foreignautoimport set
    {"%s /cx set foreignautoimport=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_FOREIGNAUTOIMPORT, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S206: /cx directpdmapping show
    {"%s /cx show directpdmapping\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_DIRECTPDMAPPING, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S207: /cx directpdmapping set
    {"%s /cx set directpdmapping=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_DIRECTPDMAPPING, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S208: /cx rebuildrate show
    {"%s /cx show rebuildrate\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_REBUILDRATE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S209: /cx rebuildrate set
    {"%s /cx set rebuildrate=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_REBUILDRATE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S210: /cx loadbalancemode show
    {"%s /cx show loadbalancemode\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_LOADBALANCE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S211: /cx loadbalancemode set
    {"%s /cx set loadbalancemode=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_LOADBALANCE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S212: /cx eghs show
    {"%s /cx show eghs\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ENBL_GHSP, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S213: /cx eghs set
    {"%s /cx set eghs [state=<on|off>] [smarter=<on|off>] [eug=<on|off>]\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ENBL_GHSP, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S214: /cx cacheflushint show
    {"%s /cx show cacheflushint\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CACHEFLUSH_INTERVAL, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S215: /cx cacheflushint set
    {"%s /cx set cacheflushint=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CACHEFLUSH_INTERVAL, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S216: /cx prrate show
    {"%s /cx show prrate\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PATROLREADRATE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S217: /cx prrate set
    {"%s /cx set prrate=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PATROLREADRATE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S218: /cx ccrate show
    {"%s /cx show ccrate\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CCRATE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S219: /cx ccrate set
    {"%s /cx set ccrate=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_CCRATE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S220: /cx bgirate show
    {"%s /cx show bgirate\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_BGIRATE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S221: /cx bgirate set
    {"%s /cx set bgirate=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_BGIRATE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S222: /cx dpm show
    {"%s /cx show dpm\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_DPM, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S223: /cx dpm set
    {"%s /cx set dpm=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_DPM, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S224: /cx sgpioforce show
    {"%s /cx show sgpioforce\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SGPIOFORCE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S225: /cx sgpioforce set
    {"%s /cx set sgpioforce=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SGPIOFORCE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S226: /cx supportssdpatrolread set
    {"%s /cx set supportssdpatrolread=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SUPPORTSSDPATROLREAD, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S227: /cx reconrate show
    {"%s /cx show reconrate|migraterate\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_RECONRATE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S228: /cx reconrate set
    {"%s /cx set reconrate|migraterate=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_RECONRATE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S229: /cx spinupdrivecount show
    {"%s /cx show spinupdrivecount\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SPINUPDRVCNT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S230: /cx wbsupport show
    {"%s /cx show wbsupport\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_WBSUPPORT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S231: /cx spinupdrivecount set
    {"%s /cx set spinupdrivecount=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SPINUPDRVCNT, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S232: /cx spinupdelay show
    {"%s /cx show spinupdelay\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SPINUPDELAY, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S233: /cx spinupdelay set
    {"%s /cx set spinupdelay=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SPINUPDELAY, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S234: /cx coercion show
    {"%s /cx show coercion\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MCOERCIONMODE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S235: /cx coercion set
    {"%s /cx set coercion=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MCOERCIONMODE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S236: /cx limitmaxratesata show
    {"%s /cx show limitmaxratesata\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_LIMIT_SATA_3G, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S237: /cx limitmaxratesata set
    {"%s /cx set limitmaxratesata=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_LIMIT_SATA_3G, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S238: /cx hddthermalpollinterval show
    {"%s /cx show hddthermalpollinterval\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_HDDTHERMALPOLLINT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S239: /cx hddthermalpollinterval set
    {"%s /cx set hddthermalpollinterval=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_HDDTHERMALPOLLINT, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S240: /cx ssdthermalpollinterval show
    {"%s /cx show ssdthermalpollinterval\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SSDTHERMALPOLLINT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S241: /cx ssdthermalpollinterval set
    {"%s /cx set ssdthermalpollinterval=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SSDTHERMALPOLLINT, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S242: /cx smartpollinterval show
    {"%s /cx show smartpollinterval\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SMARTPOLLINTERVAL, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S243: /cx smartpollinterval set
    {"%s /cx set smartpollinterval=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SMARTPOLLINTERVAL, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S244: /cx eccbucketsize show
    {"%s /cx show eccbucketsize\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ECCBUCKETSIZE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S245: /cx eccbucketsize set
    {"%s /cx set eccbucketsize=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ECCBUCKETSIZE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S246: /cx eccbucketleakrate show
    {"%s /cx show eccbucketleakrate\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ECCBUCKETLEAKRATE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S247: /cx eccbucketleakrate set
    {"%s /cx set eccbucketleakrate=<value>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ECCBUCKETLEAKRATE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S248: /cx backplane show
    {"%s /cx show backplane\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOBACKPLANE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S249: /cx backplane set
    {"%s /cx set backplane [mode=<0|1|2|3>] [expose=<on|off>]\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_AUTOBACKPLANE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S250: /cx perfmode show
    {"%s /cx show perfmode\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PERFMODE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S251: /cx perfmode set
    {"%s /cx set perfmode=<0|1> [maxflushlines=<val>] [numiostoorder=<val>]\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PERFMODE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S252: /cx perfmodevalues show
    {"%s /cx show perfmodevalues\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PERFMODEVALUES, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S253: /cx pi show
    {"%s /cx show pi\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PI, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S254: /cx pi set
    {"%s /cx set pi [state=<on|off>] [import=<on|off>]\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PI, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S255: /cx time show
    {"%s /cx show time\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TIME, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S256: /cx time set
    {"%s /cx set time=<yyyymmdd hh:mm:ss|systemtime>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TIME, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S257: /cx gw show
    {"%s /cx show gw\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_GW, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S258: /cx gw set {27;255}
    {"%s /cx set gw=<on type=<1|2|3|4>|off type=<1|2|3|4>>\n"
     "      [defaultldtype=<auto|none|max|maxnocache>] [disableldps=hh:mm interval=<val>]\n"
     "      [spindowntime=<val>] [spinupencdrvcnt=<val>] [spinupencdelay=<val>]\n",
     TOKEN_CPID_SET_CTRL_PROPS, 255, 4, {TOKEN_TAG_CTRL, TOKEN_GW, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S259: /cx gw set {27;3}
    {"%s /cx set gw=<on type=<1|2|3|4>|off type=<1|2|3|4>>\n"
     "      [defaultldtype=<auto|none|max>] [spindowntime=<val>]\n",
     TOKEN_CPID_SET_CTRL_PROPS, 3, 4, {TOKEN_TAG_CTRL, TOKEN_GW, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S260: /cx gw set {27;2}
    {"%s /cx set gw=<on type=<1|2|3|4>|off type=<1|2|3|4>>\n"
     "      [defaultldtype=<auto|none|max|maxnocache>] [disableldps=hh:mm interval=<val>]\n"
     "      [spindowntime=<val>]\n",
     TOKEN_CPID_SET_CTRL_PROPS, 2, 4, {TOKEN_TAG_CTRL, TOKEN_GW, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S261: /cx pci show
    {"%s /cx show pci\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PCI, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S262: /cx set factory defaults {61}
    {"%s /cx set factory defaults\n",
     TOKEN_CPID_SET_FACTORY_DEFAULTS, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_FACTORY, TOKEN_DEFAULTS, TOKEN_TAG_CMDSYTX}},
    // S263: /cx set factory {62}
    {"%s /cx set factory file=<filepath>\n"
     "%s /cx set factory pcidata|mfgdata|mfcdata|sasaddress file=<filepath>\n",
     TOKEN_CPID_SET_FACTORY_SETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_FACTORY, TOKEN_TAG_CMDSYTX}},
    // S264: /cx compare factory {62}
    {"%s /cx compare factory file=<filepath>\n",
     TOKEN_CPID_SET_FACTORY_SETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_COMPARE, TOKEN_FACTORY, TOKEN_TAG_CMDSYTX}},
    // S265: /cx download it
    {"%s /cx download file=<filepath> [noverchk] [noreset] [forcehcb]\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_DOWNLOAD, TOKEN_TAG_IT, TOKEN_TAG_CMDSYTX}},
    // S266: /cx download {103;255}
    {"%s /cx download file=<filepath> [fwtype=<value>] [resetnow] [nosigchk] [noverchk] [force]\n",
     TOKEN_CPID_CTRL_FWFLASH, 255, 3, {TOKEN_TAG_CTRL, TOKEN_DOWNLOAD, TOKEN_TAG_CMDSYTX}},
    // S267: /cx download {103;2}
    {"%s /cx download file=<filepath> [fwtype=<0|1|2>] [resetnow] [nosigchk] [noverchk] [force]\n",
     TOKEN_CPID_CTRL_FWFLASH, 2, 3, {TOKEN_TAG_CTRL, TOKEN_DOWNLOAD, TOKEN_TAG_CMDSYTX}},
    // S268: /cx download {103;3}
    {"%s /cx download file=<filepath> [locale=<dual|active|backup>] [fwtype=<value>] [resetnow] [noverchk] [force]\n",
     TOKEN_CPID_CTRL_FWFLASH, 3, 3, {TOKEN_TAG_CTRL, TOKEN_DOWNLOAD, TOKEN_TAG_CMDSYTX}},
    // S269: /cx it download completeflash {104}
    {"%s /cx download completeflash fileone=<filepath> filetwo=<filepath> [forcehcb]\n",
     TOKEN_CPID_COMPLETE_CTRL_FWFLASH, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_COMPLETEFLASH, TOKEN_TAG_CMDSYTX}},
    // S270: /cx it download component {89}
    {"%s /cx download component fileone=<filepath> filetwo=<filepath>\n",
     TOKEN_CPID_COMPONENT_CTRL_FWFLASH, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_COMPONENT, TOKEN_TAG_CMDSYTX}},
    // S271: /cx get flash {98}
    {"%s /cx get flash fileone=<filepath> filetwo=<filepath>\n",
     TOKEN_CPID_GET_NON_OP_IMAGE, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_FLASH, TOKEN_TAG_CMDSYTX}},
    // S272: /cx download package {105}
    {"%s /cx download file=<filepath> package\n",
     TOKEN_CPID_CTRL_FWPAKFLASH, 0, 4, {TOKEN_TAG_CTRL, TOKEN_DOWNLOAD, TOKEN_PACKAGE, TOKEN_TAG_CMDSYTX}},
    // S273: /cx flushcache
    {"%s /cx flushcache\n",
     0, 0, 3, {TOKEN_TAG_CTRL, TOKEN_TAG_FLUSH, TOKEN_TAG_CMDSYTX}},
    // S274: /cx set pcilinkspeed {69}
    {"%s /cx set pcilinkspeed=<value>\n",
     TOKEN_CPID_FACTORY_SET_PCILINKSPPED, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PCI_SET_LINKSPEED, TOKEN_TAG_CMDSYTX}},
    // S275: /cx it set sbr
    {"%s /cx set sbr\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_SET, TOKEN_SBR, TOKEN_TAG_CMDSYTX}},
    // S276: /px phy it show
    {"%s /cx/px show\n",
     0, 0, 5, {TOKEN_TAG_PHY, TOKEN_PHY, TOKEN_TAG_IT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S277: /px phy it show phyerrorcounters
    {"%s /cx/px show phyerrorcounters\n",
     0, 0, 6, {TOKEN_TAG_PHY, TOKEN_PHY, TOKEN_TAG_IT, TOKEN_TAG_SHOW, TOKEN_PHY_ERROR_COUNTERS, TOKEN_TAG_CMDSYTX}},
    // S278: /px phy show all
    {"%s /cx/px show all\n",
     0, 0, 5, {TOKEN_TAG_PHY, TOKEN_PHY, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX}},
    // S279: /lnx lane show
    {"%s /cx/lnx show\n",
     0, 0, 4, {TOKEN_TAG_LANE, TOKEN_LANE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S280: /cx show linkconfig
    {"%s /cx show linkconfig\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_LINK_INFO, TOKEN_TAG_CMDSYTX}},
    // S281: /cx set linkconfig
    {"%s /cx set linkconfig [conname=cx,cy] configid=<val>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_LINK_INFO, TOKEN_TAG_CMDSYTX}},
    // S282: /px phy linkspeed set
    {"%s /cx/px set linkspeed=<0|1.5|3|6|12>\n",
     0, 0, 5, {TOKEN_TAG_PHY, TOKEN_PHY, TOKEN_PHY_LINK_SPEED, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S283: /cx energypack show {100;3}
    {"%s /cx show energypack\n",
     TOKEN_CPID_CTRL_MCINFO, 3, 4, {TOKEN_TAG_CTRL, TOKEN_ENERGYPACK, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S284: /px phy it set state
    {"%s /cx/px set state=<on|off>\n",
     0, 0, 6, {TOKEN_TAG_PHY, TOKEN_PHY, TOKEN_TAG_IT, TOKEN_TAG_SET, TOKEN_STATE, TOKEN_TAG_CMDSYTX}},
    // S285: /px phy it reset
    {"%s /cx/px reset [hard]\n",
     0, 0, 5, {TOKEN_TAG_PHY, TOKEN_PHY, TOKEN_TAG_IT, TOKEN_TAG_RESET, TOKEN_TAG_CMDSYTX}},
    // S286: /lnx lane set
    {"%s /cx/lnx set lanespeed=<0|2.5|5|8|16>\n",
     0, 0, 4, {TOKEN_TAG_LANE, TOKEN_LANE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S287: /bbu show
    {"%s /cx/bbu show\n",
     0, 0, 3, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S288: /bbu show all
    {"%s /cx/bbu show all\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX}},
    // S289: /bbu show status
    {"%s /cx/bbu show status\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_STATUS, TOKEN_TAG_CMDSYTX}},
    // S290: /bbu show properties
    {"%s /cx/bbu show properties\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_BBU_PROP, TOKEN_TAG_CMDSYTX}},
    // S291: /bbu show learn
    {"%s /cx/bbu show learn\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_LEARNJOB, TOKEN_TAG_CMDSYTX}},
    // S292: /bbu show gasgauge
    {"%s /cx/bbu show gasgauge offset=<hex value> numbytes=<n>\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_BBU_GASGAUGEGEEPDATA, TOKEN_TAG_CMDSYTX}},
    // S293: /bbu start retentiontest {66}
    {"%s /cx/bbu start retentiontest\n",
     TOKEN_CPID_BBU_RETENTIONTEST, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_START, TOKEN_RETENTIONTEST, TOKEN_TAG_CMDSYTX}},
    // S294: /bbu start learn
    {"%s /cx/bbu start learn\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_START, TOKEN_LEARNJOB, TOKEN_TAG_CMDSYTX}},
    // S295: /bbu show modes
    {"%s /cx/bbu show modes\n",
     0, 0, 4, {TOKEN_TAG_BBU, TOKEN_TAG_SHOW, TOKEN_MODES, TOKEN_TAG_CMDSYTX}},
    // S296: /bbu set
    {"%s /cx/bbu set [learnDelayInterval=<val>] [bbuMode=<val>]\n"
     "\t[autolearnmode=<val>] [learnStartTime=<DDD HH|off>] [powermode=sleep]\n"
     "\t[writeaccess=sealed]\n",
     0, 0, 3, {TOKEN_TAG_BBU, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S297: /bbu set-cmd mfg {22}
    {"%s /cx/bbu set mfg file=<filepath>\n",
     TOKEN_CPID_CTRL_BBUMFG, 0, 4, {TOKEN_TAG_BBU, TOKEN_SET, TOKEN_MFG, TOKEN_TAG_CMDSYTX}},
    // S298: /cg show
    {"%s /cx/cg show\n",
     0, 0, 3, {TOKEN_OBJ_CG, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S299: /cg show all
    {"%s /cx/cg show all\n",
     0, 0, 4, {TOKEN_OBJ_CG, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX}},
    // S300: /cg show status
    {"%s /cx/cg show status\n",
     0, 0, 4, {TOKEN_OBJ_CG, TOKEN_TAG_SHOW, TOKEN_STATUS, TOKEN_TAG_CMDSYTX}},
    // S301: /cg show learn
    {"%s /cx/cg show learn\n",
     0, 0, 4, {TOKEN_OBJ_CG, TOKEN_TAG_SHOW, TOKEN_LEARNJOB, TOKEN_TAG_CMDSYTX}},
    // S302: /cg start learn
    {"%s /cx/cg start learn\n",
     0, 0, 4, {TOKEN_OBJ_CG, TOKEN_TAG_START, TOKEN_LEARNJOB, TOKEN_TAG_CMDSYTX}},
    // S303: /cg start retentiontest {66}
    {"%s /cx/cg start retentiontest\n",
     TOKEN_CPID_BBU_RETENTIONTEST, 0, 4, {TOKEN_OBJ_CG, TOKEN_TAG_START, TOKEN_RETENTIONTEST, TOKEN_TAG_CMDSYTX}},
    // S304: /cx show securitykey
    {"%s /cx show securitykey keyid\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_SECURITYKEY, TOKEN_TAG_CMDSYTX}},
    // S305: /cx start pr
    {"%s /cx start patrolread\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_START, TOKEN_PATROLREAD, TOKEN_TAG_CMDSYTX}},
    // S306: /cx stop pr
    {"%s /cx stop patrolread\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_STOP, TOKEN_PATROLREAD, TOKEN_TAG_CMDSYTX}},
    // S307: /cx pause pr
    {"%s /cx pause patrolread\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_PAUSE, TOKEN_PATROLREAD, TOKEN_TAG_CMDSYTX}},
    // S308: /cx resume pr
    {"%s /cx resume patrolread\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_RESUME, TOKEN_PATROLREAD, TOKEN_TAG_CMDSYTX}},
    // S309: /cx show pr
    {"%s /cx show patrolread\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_PATROLREAD, TOKEN_TAG_CMDSYTX}},
    // S310: /cx show powermonitoringinfo
    {"%s /cx show powermonitoringinfo\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_POWER_MONITORING, TOKEN_TAG_CMDSYTX}},
    // S311: /cx show ldlimit
    {"%s /cx show ldlimit\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_LDRESTRICT, TOKEN_TAG_CMDSYTX}},
    // S312: /cx set pr
    {"%s /cx set patrolread=on mode=<auto|manual> [starttime=yyyy/mm/dd hh] [maxconcurrentpd=<value>]\n"
     "\t[includessds=<on|off|onlymixed>] [uncfgareas=<on|off>] [excludevd=x-y,z|none] [delay=<value>]\n"
     "%s /cx set patrolread=off\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PATROLREAD, TOKEN_TAG_CMDSYTX}},
    // S313: /cx badblocks show
    {"%s /cx show badblocks\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_BADBLOCKS, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S314: /cx flasherase
    {"%s /cx flasherase\n",
     0, 0, 3, {TOKEN_TAG_CTRL, TOKEN_FLASHERASE, TOKEN_TAG_CMDSYTX}},
    // S315: /cx shutdown {56;2}
    {"%s /cx shutdown\n",
     TOKEN_CPID_CTRL_SHUTDOWN, 2, 3, {TOKEN_TAG_CTRL, TOKEN_SHUTDOWN, TOKEN_TAG_CMDSYTX}},
    // S316: /mx set mode {23}
    {"%s /cx/mx set mode=<internal|external|auto>\n",
     TOKEN_CPID_CTRL_CONNECTORMODE, 0, 4, {TOKEN_TAG_MX, TOKEN_TAG_SET, TOKEN_MODE, TOKEN_TAG_CMDSYTX}},
    // S317: /mx show-cmd {23}
    {"%s /cx/mx show\n",
     TOKEN_CPID_CTRL_CONNECTORMODE, 0, 3, {TOKEN_TAG_MX, TOKEN_SHOW, TOKEN_TAG_CMDSYTX}},
    // S318: /cx transform
    {"%s /cx transform iVX\n",
     0, 0, 3, {TOKEN_TAG_CTRL, TOKEN_TRANSFORM, TOKEN_TAG_CMDSYTX}},
    // S319: /cx it restart
    {"%s /cx restart\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_RESTART, TOKEN_TAG_CMDSYTX}},
    // S320: /cx suboemid show {60}
    {"%s /cx show suboemid\n",
     TOKEN_CPID_SUBOEMID, 0, 4, {TOKEN_TAG_CTRL, TOKEN_SUBOEMID, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S321: /cx set suboemid {60}
    {"%s /cx set suboemid=<value>\n",
     TOKEN_CPID_SUBOEMID, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SUBOEMID, TOKEN_TAG_CMDSYTX}},
    // S322: /cx show mfg {83}
    {"%s /cx show mfg\n",
     TOKEN_CPID_SHOW_MFG, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_MFG, TOKEN_TAG_CMDSYTX}},
    // S323: /cx set mfg {67}
    {"%s /cx set mfg file=<filepath>\n",
     TOKEN_CPID_MFGSETTINGS, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_MFG, TOKEN_TAG_CMDSYTX}},
    // S324: /vx show bbmt {70}
    {"%s /cx/vx show bbmt\n",
     TOKEN_CPID_BBMT, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_BBMT, TOKEN_TAG_CMDSYTX}},
    // S325: /vx delete bbmt {70}
    {"%s /cx/vx delete bbmt\n",
     TOKEN_CPID_BBMT, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_DEL, TOKEN_BBMT, TOKEN_TAG_CMDSYTX}},
    // S326: /cx delete nvram {71}
    {"%s /cx delete nvram\n",
     TOKEN_CPID_NVRAM, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_NVRAM, TOKEN_TAG_CMDSYTX}},
    // S327: /cx get hwdevice {59}
    {"%s /cx get hwdevice devicetype=<value> [bus=<value> slaveaddress=<value>]\n"
     "\t[offset=<value> [size=<value>]] file=<filepath>\n",
     TOKEN_CPID_FACTORY_HWDEVICE_PAGE, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_HW_DEVICE, TOKEN_TAG_CMDSYTX}},
    // S328: /cx set hwdevice {59}
    {"%s /cx set hwdevice devicetype=<value> [bus=<value> slaveaddress=<value>] [offset=<value> [size=<value>]] file=<filepath>\n",
     TOKEN_CPID_FACTORY_HWDEVICE_PAGE, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_HW_DEVICE, TOKEN_TAG_CMDSYTX}},
    // S329: /cx show dequeuelog
    {"%s /cx show dequeuelog file=<filepath>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_DEQUEUELOG, TOKEN_TAG_CMDSYTX}},
    // S330: /cx memscrubpattern set {72}
    {"%s /cx set memscrubpattern=<value> [force]\n",
     TOKEN_CPID_CTRL_MEM_SCRUB, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MEMSCRUBPATTERN, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S331: /cx memscrubpatterns show {72}
    {"%s /cx show memscrubpatterns\n",
     TOKEN_CPID_CTRL_MEM_SCRUB, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MEMSCRUBPATTERNS, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S332: /cx maintenance show
    {"%s /cx show maintenance\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MAINTENANCE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S333: /cx maintenance set
    {"%s /cx set maintenance mode=<normal|nodevices>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_MAINTENANCE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S334: /cx fwbootregion show {102;3}
    {"%s /cx show fwbootregion\n",
     TOKEN_CPID_FWREGION, 3, 4, {TOKEN_TAG_CTRL, TOKEN_FWBOOTREGION, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S335: /cx fwbootregion set {102;3}
    {"%s /cx set fwbootregion=<primary|secondary>\n",
     TOKEN_CPID_FWREGION, 3, 4, {TOKEN_TAG_CTRL, TOKEN_FWBOOTREGION, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S336: /cx personality show
    {"%s /cx show personality\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PERSONALITY, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S337: /cx personality set {27;255}
    {"%s /cx set personality=<RAID|HBA>\n",
     TOKEN_CPID_SET_CTRL_PROPS, 255, 4, {TOKEN_TAG_CTRL, TOKEN_PERSONALITY, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S338: /cx personality set {27;2}
    {"%s /cx set personality=<RAID|HBA|JBOD|eHBA>\n",
     TOKEN_CPID_SET_CTRL_PROPS, 2, 4, {TOKEN_TAG_CTRL, TOKEN_PERSONALITY, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S339: /cx personality set {27;3}
    {"%s /cx set personality=<RAID|JBOD>\n",
     TOKEN_CPID_SET_CTRL_PROPS, 3, 4, {TOKEN_TAG_CTRL, TOKEN_PERSONALITY, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S340: /cx profile show
    {"%s /cx show profile\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PROFILE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S341: /cx profile set
    {"%s /cx set profile profileid=<id>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_PROFILE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S342: /cx jbodwritecache show {12;255}
    {"%s /cx show jbodwritecache\n",
     TOKEN_CPID_CTRL_INFO, 255, 4, {TOKEN_TAG_CTRL, TOKEN_JBODWRITECACHE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S343: /cx jbodwritecache show {12;3}
    {"%s /cx show jbodwritecache\n",
     TOKEN_CPID_CTRL_INFO, 3, 4, {TOKEN_TAG_CTRL, TOKEN_JBODWRITECACHE, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S344: /cx jbodwritecache set {27;255}
    {"%s /cx set jbodwritecache=<on|off|default>\n",
     TOKEN_CPID_SET_CTRL_PROPS, 255, 4, {TOKEN_TAG_CTRL, TOKEN_JBODWRITECACHE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S345: /cx jbodwritecache set {27;3}
    {"%s /cx set jbodwritecache=<on|off>\n",
     TOKEN_CPID_SET_CTRL_PROPS, 3, 4, {TOKEN_TAG_CTRL, TOKEN_JBODWRITECACHE, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S346: /cx immediateio show
    {"%s /cx show immediateio\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_IMMEDIATE_IO, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S347: /cx driveactivityled show
    {"%s /cx show driveactivityled\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_DRIVEACTIVITY_LED, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S348: /cx set immediateio
    {"%s /cx set immediateio=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_IMMEDIATE_IO, TOKEN_TAG_CMDSYTX}},
    // S349: /cx largeiosupport show
    {"%s /cx show largeiosupport\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_LARGEIOSUPPORT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S350: /cx set largeiosupport
    {"%s /cx set largeiosupport=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_LARGEIOSUPPORT, TOKEN_TAG_CMDSYTX}},
    // S351: /cx unmap show
    {"%s /cx show unmap\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_UNMAP, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S352: /cx set unmap
    {"%s /cx set unmap=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_UNMAP, TOKEN_TAG_CMDSYTX}},
    // S353: /cx set driveactivityled
    {"%s /cx set driveactivityled=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_DRIVEACTIVITY_LED, TOKEN_TAG_CMDSYTX}},
    // S354: /cx show pdfailevents
    {"%s /cx show pdfailevents [lastoneday] [lastseqnum=<val>] [file=<filepath>]\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_PDFAILEVENTS, TOKEN_TAG_CMDSYTX}},
    // S355: /cx pdfaileventoptions show {12;255}
    {"%s /cx show pdfaileventoptions\n",
     TOKEN_CPID_CTRL_INFO, 255, 4, {TOKEN_TAG_CTRL, TOKEN_PDFAILEVENT_OPT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S356: /cx pdfaileventoptions show {12;3}
    {"%s /cx show pdfaileventoptions\n",
     TOKEN_CPID_CTRL_INFO, 3, 4, {TOKEN_TAG_CTRL, TOKEN_PDFAILEVENT_OPT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S357: /cx pdfaileventoptions set {27;255}
    {"%s /cx set pdfaileventoptions [detectiontype=<val>] [correctiveaction=<val>] [errorthreshold=<val>]\n",
     TOKEN_CPID_SET_CTRL_PROPS, 255, 4, {TOKEN_TAG_CTRL, TOKEN_PDFAILEVENT_OPT, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S358: /cx pdfaileventoptions set {27;3}
    {"%s /cx set pdfaileventoptions [detectiontype=<val>] [correctiveaction=<val>]\n",
     TOKEN_CPID_SET_CTRL_PROPS, 3, 4, {TOKEN_TAG_CTRL, TOKEN_PDFAILEVENT_OPT, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S359: /vx show vfmap {107}
    {"%s /cx/vx show vfmap\n",
     TOKEN_CPID_LD_VFMAP, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_VFMAP, TOKEN_TAG_CMDSYTX}},
    // S360: /vx set vfmap {107}
    {"%s /cx/vx set vfmap vf=<value> access=<rw|ro|blocked|hidden>\n",
     TOKEN_CPID_LD_VFMAP, 0, 4, {TOKEN_TAG_VD, TOKEN_TAG_SET, TOKEN_VFMAP, TOKEN_TAG_CMDSYTX}},
    // S361: /cx it set assemblynumber
    {"%s /cx set assemblynumber=<value>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_SET, TOKEN_ASSEMBLYNUMBER, TOKEN_TAG_CMDSYTX}},
    // S362: /cx show alilog
    {"%s /cx show alilog [logfile[=filename]]\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_VW_ALILOG, TOKEN_TAG_CMDSYTX}},
    // S363: /cx get config
    {"%s /cx get config file=<fileName>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_CONFIG, TOKEN_TAG_CMDSYTX}},
    // S364: /cx set config
    {"%s /cx set config file=<fileName>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_CONFIG, TOKEN_TAG_CMDSYTX}},
    // S365: /cx flushwriteverify show
    {"%s /cx show flushwriteverify\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_ENABLEFLUSHWRITEVERIFY, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S366: /cx set flushwriteverify
    {"%s /cx set flushwriteverify=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_ENABLEFLUSHWRITEVERIFY, TOKEN_TAG_CMDSYTX}},
    // S367: /dx transport set
    {"%s /cx/dx set transport=<on|off> [edhsp=<on|off>] [sdhsp=<on|off>]\n",
     0, 0, 4, {TOKEN_TAG_DG, TOKEN_TRANSPORT, TOKEN_TAG_SET, TOKEN_TAG_CMDSYTX}},
    // S368: /cx largeqd show
    {"%s /cx show largeqd\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_LARGEQDEPTH, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S369: /cx set largeqd
    {"%s /cx set largeqd=<on|off>\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_LARGEQDEPTH, TOKEN_TAG_CMDSYTX}},
    // S370: /cx set debug
    {"%s /cx set debug type=<value> option=<value> [level=<value in hex>]\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_DEBUG, TOKEN_TAG_CMDSYTX}},
    // S371: /cx set debug
    {"%s /cx set debug reset all\n",
     0, 0, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_DEBUG, TOKEN_TAG_CMDSYTX}},
    // S372: /cx it assemblynumber show
    {"%s /cx show assemblynumber\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ASSEMBLYNUMBER, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S373: /cx it set tracernumber
    {"%s /cx set tracernumber=<value>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_SET, TOKEN_TRACERNUMBER, TOKEN_TAG_CMDSYTX}},
    // S374: /cx it tracernumber show
    {"%s /cx show tracernumber\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TRACERNUMBER, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S375: /cx it boardname show
    {"%s /cx show boardname\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_BOARDNAME, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S376: /cx it set sasadd
    {"%s /cx set sasadd=<address> [devicename|methodport]\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_SET, TOKEN_SASADD, TOKEN_TAG_CMDSYTX}},
    // S377: /cx it set sasaddhi
    {"%s /cx set sasaddhi=<high address> sasaddlow=<low address> [devicename|methodport]\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_SET, TOKEN_SASADDHI, TOKEN_TAG_CMDSYTX}},
    // S378: /cx it sasadd show
    {"%s /cx show sasadd\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_SASADD, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S379: /px it compare linkspeed
    {"%s /cx/px compare linkspeed=<0-7>\n",
     0, 0, 5, {TOKEN_TAG_PHY, TOKEN_TAG_IT, TOKEN_TAG_COMPARE, TOKEN_PHY_LINK_SPEED, TOKEN_TAG_CMDSYTX}},
    // S380: /cx it set updatevpd
    {"%s /cx set updatevpd file=<filepath>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_SET, TOKEN_UPDATE_VPD, TOKEN_TAG_CMDSYTX}},
    // S381: /cx show it vpd
    {"%s /cx show vpd\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_TAG_IT, TOKEN_VPD, TOKEN_TAG_CMDSYTX}},
    // S382: /cx it erase nvsram {77}
    {"%s /cx erase nvsram\n",
     TOKEN_CPID_CTRL_ERASE, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ERASE, TOKEN_NVSRAM, TOKEN_TAG_CMDSYTX}},
    // S383: /cx it erase fwbackup {77}
    {"%s /cx erase fwbackup\n",
     TOKEN_CPID_CTRL_ERASE, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ERASE, TOKEN_FWBACKUP, TOKEN_TAG_CMDSYTX}},
    // S384: /cx it erase bootservices {77}
    {"%s /cx erase bootservices\n",
     TOKEN_CPID_CTRL_ERASE, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ERASE, TOKEN_BOOTSERVICES, TOKEN_TAG_CMDSYTX}},
    // S385: /cx it erase all excludemfg {95}
    {"%s /cx erase all [excludemfg] [file=<filename>]\n",
     TOKEN_CPID_VX_CTRL_ERASE, 0, 6, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ERASE, TOKEN_ALL, TOKEN_EXCLUDEMFG, TOKEN_TAG_CMDSYTX}},
    // S386: /cx it erase perconfpage
    {"%s /cx erase perconfpage\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ERASE, TOKEN_PERCONFPAGE, TOKEN_TAG_CMDSYTX}},
    // S387: /cx it erase mpb {77}
    {"%s /cx erase mpb\n",
     TOKEN_CPID_CTRL_ERASE, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_ERASE, TOKEN_MPB, TOKEN_TAG_CMDSYTX}},
    // S388: /cx it download efibios
    {"%s /cx download efibios file=<filepath>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_EFIBIOS, TOKEN_TAG_CMDSYTX}},
    // S389: /cx it download cpld
    {"%s /cx download cpld file=<filepath>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_CPLD, TOKEN_TAG_CMDSYTX}},
    // S390: /cx it download psoc {103}
    {"%s /cx download psoc file=<filepath>\n",
     TOKEN_CPID_CTRL_FWFLASH, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_PSOC, TOKEN_TAG_CMDSYTX}},
    // S391: /cx it download bios
    {"%s /cx download bios file=<filepath>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_BIOS, TOKEN_TAG_CMDSYTX}},
    // S392: /cx it download fcode
    {"%s /cx download fcode file=<filepath>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_DOWNLOAD, TOKEN_FCODE, TOKEN_TAG_CMDSYTX}},
    // S393: /cx it compare bios
    {"%s /cx compare bios ver =<bios version>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_COMPARE, TOKEN_BIOS, TOKEN_TAG_CMDSYTX}},
    // S394: /cx it compare fwprodid
    {"%s /cx compare fwprodid ver =<fw product id version>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_COMPARE, TOKEN_FWPRODID, TOKEN_TAG_CMDSYTX}},
    // S395: /cx it compare ssid
    {"%s /cx compare ssid ver =<ssid version>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_COMPARE, TOKEN_SSID, TOKEN_TAG_CMDSYTX}},
    // S396: /cx it compare firmware
    {"%s /cx compare firmware ver =<firmware version>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_COMPARE, TOKEN_FIRMWARE, TOKEN_TAG_CMDSYTX}},
    // S397: /cx it get bios
    {"%s /cx get bios file=<filename>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_GET, TOKEN_BIOS, TOKEN_TAG_CMDSYTX}},
    // S398: /cx it get firmware
    {"%s /cx get firmware file=<filename>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_GET, TOKEN_FIRMWARE, TOKEN_TAG_CMDSYTX}},
    // S399: /cx it get mpb
    {"%s /cx get mpb file=<filename>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_GET, TOKEN_MPB, TOKEN_TAG_CMDSYTX}},
    // S400: /cx it get fwbackup
    {"%s /cx get fwbackup file=<filename>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_GET, TOKEN_FWBACKUP, TOKEN_TAG_CMDSYTX}},
    // S401: /cx get it nvdata
    {"%s /cx get nvdata file=<filename>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_TAG_IT, TOKEN_NVDATA, TOKEN_TAG_CMDSYTX}},
    // S402: /cx it get flash
    {"%s /cx get flash file=<filename>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_GET, TOKEN_FLASH, TOKEN_TAG_CMDSYTX}},
    // S403: /cx it set oob mode maxpayloadsize maxpacketsize {96}
    {"%s /cx set oob mode=<pcie|i2c> maxpayloadsize=<value> maxpacketsize=<value>\n",
     TOKEN_CPID_OOBINFO, 0, 8, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_SET, TOKEN_OOB, TOKEN_MODE, TOKEN_PAYLOAD, TOKEN_PACKET, TOKEN_TAG_CMDSYTX}},
    // S404: /cx it show oob {96}
    {"%s /cx show oob\n",
     TOKEN_CPID_OOBINFO, 0, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_IT, TOKEN_TAG_SHOW, TOKEN_OOB, TOKEN_TAG_CMDSYTX}},
    // S405: /cx snapdump show {110;255}
    {"%s /cx show snapdump\n",
     TOKEN_CPID_SNAPDUMP, 255, 4, {TOKEN_TAG_CTRL, TOKEN_SNAPDUMP, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S406: /cx snapdump show {110;2}
    {"%s /cx show snapdump\n",
     TOKEN_CPID_SNAPDUMP, 2, 4, {TOKEN_TAG_CTRL, TOKEN_SNAPDUMP, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S407: /cx set snapdump state {110;255}
    {"%s /cx set snapdump state=on|off\n",
     TOKEN_CPID_SNAPDUMP, 255, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SNAPDUMP, TOKEN_STATE, TOKEN_TAG_CMDSYTX}},
    // S408: /cx set snapdump state {110;2}
    {"%s /cx set snapdump state=on|off\n",
     TOKEN_CPID_SNAPDUMP, 2, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SNAPDUMP, TOKEN_STATE, TOKEN_TAG_CMDSYTX}},
    // S409: /cx set snapdump savecount delayocr {110;255}
    {"%s /cx set snapdump [ savecount=<value> | delayocr=<value> ]\n",
     TOKEN_CPID_SNAPDUMP, 255, 6, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SNAPDUMP, TOKEN_SAVECOUNT, TOKEN_DELAYOCR, TOKEN_TAG_CMDSYTX}},
    // S410: /cx set snapdump savecount delayocr {110;2}
    {"%s /cx set snapdump [ savecount=<value> | delayocr=<value> ]\n",
     TOKEN_CPID_SNAPDUMP, 2, 6, {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_SNAPDUMP, TOKEN_SAVECOUNT, TOKEN_DELAYOCR, TOKEN_TAG_CMDSYTX}},
    // S411: /cx get snapdump norttdump {110;255}
    {"%s /cx get snapdump [id=[ all | <value> file=<fileName> ] ] [norttdump]\n",
     TOKEN_CPID_SNAPDUMP, 255, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_SNAPDUMP, TOKEN_NORTTDUMP, TOKEN_TAG_CMDSYTX}},
    // S412: /cx get snapdump norttdump {110;2}
    {"%s /cx get snapdump [id=[ all | <value> file=<fileName> ] ] [norttdump]\n",
     TOKEN_CPID_SNAPDUMP, 2, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_SNAPDUMP, TOKEN_NORTTDUMP, TOKEN_TAG_CMDSYTX}},
    // S413: /cx get snapdump norttdump {110;3}
    {"%s /cx get snapdump [id=[ all | <value> file=<fileName> ] ]\n",
     TOKEN_CPID_SNAPDUMP, 3, 5, {TOKEN_TAG_CTRL, TOKEN_TAG_GET, TOKEN_SNAPDUMP, TOKEN_NORTTDUMP, TOKEN_TAG_CMDSYTX}},
    // S414: /cx delete snapdump {110;255}
    {"%s /cx delete snapdump [force]\n",
     TOKEN_CPID_SNAPDUMP, 255, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_SNAPDUMP, TOKEN_TAG_CMDSYTX}},
    // S415: /cx delete snapdump {110;2}
    {"%s /cx delete snapdump [force]\n",
     TOKEN_CPID_SNAPDUMP, 2, 4, {TOKEN_TAG_CTRL, TOKEN_TAG_DEL, TOKEN_SNAPDUMP, TOKEN_TAG_CMDSYTX}},
    // S416: /cx colinfo show {80}
    {"%s /cx show colinfo\n",
     TOKEN_CPID_COLINFO, 0, 4, {TOKEN_TAG_CTRL, TOKEN_COLINFO, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}},
    // S417: /cx colinfo delete {80}
    {"%s /cx delete colinfo\n",
     TOKEN_CPID_COLINFO, 0, 4, {TOKEN_TAG_CTRL, TOKEN_COLINFO, TOKEN_TAG_DEL, TOKEN_TAG_CMDSYTX}},
    // S418: /cx htbparams show it
    {"%s /cx show htbparams\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_HTB, TOKEN_TAG_SHOW, TOKEN_TAG_IT, TOKEN_TAG_CMDSYTX}},
    // S419: /cx htbparams set it
    {"%s /cx set htbparams=off\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_HTB, TOKEN_TAG_SET, TOKEN_TAG_IT, TOKEN_TAG_CMDSYTX}},
    // S420: /cx htbparams set it
    {"%s /cx set htbparams[=on] maxsize=<KB> minsize=<KB> decrementsize=<KB>\n",
     0, 0, 5, {TOKEN_TAG_CTRL, TOKEN_HTB, TOKEN_TAG_SET, TOKEN_TAG_IT, TOKEN_TAG_CMDSYTX}},
};

}  // namespace

const HelpRowBlock kHelpSyntaxRows = {kRows, sizeof kRows / sizeof kRows[0]};

namespace {

const HelpRow kClosing[] = {
    // closing row: help ? h S V
    {"\n"
     "\n"
     "Note:Use 'page[=x]'as the last option in all the commands to set the page break.\n"
     "      X=lines per page. E.g. '%s help page=10'\n"
     "\n",
     0, 0, 5, {TOKEN_HELP, TOKEN_Q_MARK, TOKEN_HELP_SHT, TOKEN_TAG_CMDSYTX, TOKEN_TAG_DETAILED}},
};

}  // namespace

const HelpRowBlock kHelpClosingRow = {kClosing, 1};

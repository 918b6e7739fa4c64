// Process-wide flags that carry what one stage of a run learnt to the stages after it. The
// data objects and the RAID model only read them.
#pragma once

// Alternate terminology: set once a controller reports OEM type 3 (in discovery or when its
// command starts), never cleared during the run. It picks the second wording of object words,
// labels and legends, IEC size units and the alternate firmware status texts.
extern bool altTerminology;

// Set when a controller answered busy: during discovery when the driver's probe answers 170,
// or when a controller's OEM query ends busy. The command-layer controller manager clears it
// when it is constructed and ends the run on it with "At least one controller is busy, try
// after sometime"; nothing else clears it.
extern bool controllerBusy;

// Set by discovery when a port could not be opened for a reason other than "no such device"
// (the machine could not be read, access refused): the controllers found are not all there
// are, so a command over all of them fails instead of reporting what it saw. Each discovery
// sets it anew.
extern bool discoveryIncomplete;

// Every flag back to clear; for tests.
void resetRunFlags();

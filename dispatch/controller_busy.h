#pragma once

// Set when a controller answered busy: during discovery when the driver's probe answers 170,
// or when a controller's OEM query ends busy. The command-layer controller manager clears it
// when it is constructed and ends the run on it with "At least one controller is busy, try
// after sometime"; nothing else clears it.
extern bool controllerBusy;

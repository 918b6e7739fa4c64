// What command dispatch asks of the in-house library's two copies (IT and IR3): whether an
// adapter of a copy is one this build serves, and the shut-down of both copies at the end of
// a run.
#pragma once

#include <cstdint>
#include <string>

class Controller;

// The OEM code of a library adapter: 2 when the subsystem vendor id of its controller
// information is the build's OEM PCI vendor id, else 0. False when the adapter's library copy
// has no data provider, which ends the discovery of the run.
bool getLibraryAdapterOem(Controller *adapter, uint8_t *oem);

// Not 0 for an adapter its library copy could not bring up: the status the copy answers it
// with. Such an adapter keeps its place among the controllers; every command addressed to it
// fails with that status and downText's description.
uint32_t libraryAdapterDown(Controller *adapter);
std::string libraryAdapterDownText(uint32_t status);

// Shuts down every copy that is ready, the IT copy first, each asked even when the other
// failed: 0, or the status of the first copy that failed, whose message
// ("Failed to Exit From TarnLib IT Library.\n", "... IR3 ...") is printed.
uint32_t exitLibraries();

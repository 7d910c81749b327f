// The message pump on Qt's event loop: PumpMessages and WaitAndPumpMessages (platform/Clock.h)
// run Qt's pending events once this is installed, as the window system starts.
#pragma once

// Installs the pump; it does nothing while there is no application object.
void InstallEventPump();

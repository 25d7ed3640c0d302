#pragma once

// The most memory the process has held at once, in MiB.
long PeakRssMib();
